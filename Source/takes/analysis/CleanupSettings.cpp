/*
 * Converts a take's clean-up options, and the results of a clean-up run, to and from juce::var.
 * Reading tolerates bad input: a wrong type, a missing key or a number that is not finite gives
 * the default. Settings are written sparsely, so with nothing on they become a void value that
 * reads back as the defaults, while stats are written with all their fields.
 */
#include "takes/analysis/CleanupSettings.h"

#include <cmath>
#include <limits>

namespace
{
// Strings and bools do not count, so "50" or true gives the fallback instead of being converted by
// juce::var.
bool isNumber (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble(); }

float clampedNumber (const juce::var& object, const char* key, float low, float high, float fallback)
{
    const auto v = object.getProperty (key, {});
    // Tested before the clamp, which would let a NaN through and turn an infinity into a limit.
    if (! isNumber (v) || ! std::isfinite ((double) v))
        return fallback;
    return (float) juce::jlimit ((double) low, (double) high, (double) v);
}

bool flag (const juce::var& object, const char* key)
{
    const auto v = object.getProperty (key, {});
    return v.isBool() || isNumber (v) ? (bool) v : false;
}
} // namespace

bool CleanupSettings::anyOn() const { return dereverb > 0.0f || denoise > 0.0f || breathDb < 0.0f || plosives || clicks; }

CleanupSettings CleanupSettings::fromVar (const juce::var& value)
{
    CleanupSettings s;
    if (! value.isObject() || value.getDynamicObject() == nullptr)
        return s;
    s.dereverb = clampedNumber (value, "dereverb", 0.0f, 100.0f, 0.0f);
    s.denoise = clampedNumber (value, "denoise", 0.0f, 100.0f, 0.0f);
    s.breathDb = clampedNumber (value, "breathDb", -20.0f, 0.0f, 0.0f);
    s.plosives = flag (value, "plosives");
    s.clicks = flag (value, "clicks");
    return s;
}

juce::var CleanupSettings::toVar() const
{
    if (! anyOn())
        return {};
    auto* object = new juce::DynamicObject();
    if (dereverb > 0.0f)
        object->setProperty ("dereverb", (double) dereverb);
    if (denoise > 0.0f)
        object->setProperty ("denoise", (double) denoise);
    if (breathDb < 0.0f)
        object->setProperty ("breathDb", (double) breathDb);
    if (plosives)
        object->setProperty ("plosives", true);
    if (clicks)
        object->setProperty ("clicks", true);
    return juce::var (object);
}

CleanupStats CleanupStats::fromVar (const juce::var& value)
{
    CleanupStats s;
    if (! value.isObject() || value.getDynamicObject() == nullptr)
        return s;
    const auto number = [&] (const char* key, double fallback) {
        const auto v = value.getProperty (key, {});
        return isNumber (v) && std::isfinite ((double) v) ? (double) v : fallback;
    };
    const auto count = [&] (const char* key) {
        // Limited as a double, because casting one outside int's range is undefined: 3e9 becomes
        // 2147483647, -4 becomes 0, and 2.7 is cut to 2.
        return (int) juce::jlimit (0.0, (double) std::numeric_limits<int>::max(), number (key, 0.0));
    };
    s.rt60 = (float) number ("rt60", -1.0);
    s.noiseDb = (float) number ("noiseDb", -200.0);
    s.breaths = count ("breaths");
    s.plosives = count ("plosives");
    s.clicks = count ("clicks");
    return s;
}

juce::var CleanupStats::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("rt60", (double) rt60);
    object->setProperty ("noiseDb", (double) noiseDb);
    object->setProperty ("breaths", breaths);
    object->setProperty ("plosives", plosives);
    object->setProperty ("clicks", clicks);
    return juce::var (object);
}
