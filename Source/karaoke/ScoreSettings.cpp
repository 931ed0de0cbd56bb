/*
 * Turns the scoring options into a JSON object and back, and keeps that text in a PropertiesFile.
 * Writing runs from toVar through writeJson to setValue; reading goes the other way, through
 * parseJsonSafely and fromVar. Text that fails to parse, or parses to something other than an
 * object, ends in a default-constructed record. The key strings in toVar and fromVar have to be
 * kept equal by hand, since no shared table links them.
 */
#include "karaoke/ScoreSettings.h"
#include "platform/NumberText.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"

#include <cmath>

namespace
{
// Integer conversion that cannot overflow: numbers and numeric text go through double,
// then are clamped before the cast.
int clampedInt (const juce::var& v, int lo, int hi)
{
    // Stays 0 for null, arrays and objects, and 0 is then clamped like a number: a present
    // "overlayPort" of null becomes 1024, not the default 17890.
    double d = 0.0;
    if (v.isString())
        d = mirel::platform::doubleFromText (v.toString());
    else if (v.isInt() || v.isInt64() || v.isDouble() || v.isBool())
        d = (double) v;

    // NaN fails both comparisons in jlimit and would reach the cast, whose result is then
    // undefined.
    if (std::isnan (d))
        d = 0.0;
    d = std::trunc (d);
    // Clamping happens on the double, so 1e300 becomes hi before it is narrowed to int.
    return (int) juce::jlimit ((double) lo, (double) hi, d);
}
} // namespace

juce::var ScoreSettings::toVar() const
{
    // The object is reference counted; the var built at the end takes hold of it.
    auto* obj = new juce::DynamicObject();
    obj->setProperty ("enabled", enabled);
    obj->setProperty ("style", style);
    obj->setProperty ("strictness", strictness);
    obj->setProperty ("waitForClose", waitForClose);
    obj->setProperty ("showName", showName);
    obj->setProperty ("overlayOn", overlayOn);
    obj->setProperty ("overlayTheme", overlayTheme);
    obj->setProperty ("overlayPort", overlayPort);
    obj->setProperty ("overlayWindowGreen", overlayWindowGreen);
    obj->setProperty ("floatX", floatX);
    obj->setProperty ("floatY", floatY);
    return juce::var (obj);
}

ScoreSettings ScoreSettings::fromVar (const juce::var& value)
{
    ScoreSettings s;
    auto* obj = value.getDynamicObject();
    if (obj == nullptr || value.isArray())
        return s;

    auto readBool = [obj] (const char* key, bool& field)
    {
        // An absent key leaves the default from the constructor, so settings saved without a newer
        // key still load.
        if (obj->hasProperty (key))
            field = (bool) obj->getProperty (key);
    };
    auto readInt = [obj] (const char* key, int& field, int lo, int hi)
    {
        if (obj->hasProperty (key))
            field = clampedInt (obj->getProperty (key), lo, hi);
    };
    auto readText = [obj] (const char* key, juce::String& field, int maxLength)
    {
        if (obj->hasProperty (key))
            field = obj->getProperty (key).toString().substring (0, maxLength);
    };

    readBool ("enabled", s.enabled);
    readText ("style", s.style, maxStyleLength);
    readInt ("strictness", s.strictness, 0, 2);
    readBool ("waitForClose", s.waitForClose);
    readBool ("showName", s.showName);
    readBool ("overlayOn", s.overlayOn);
    readText ("overlayTheme", s.overlayTheme, maxThemeLength);
    readInt ("overlayPort", s.overlayPort, 1024, 65000);
    readBool ("overlayWindowGreen", s.overlayWindowGreen);
    // The lower bound keeps the -1 marker intact; anything further below, such as -500, also turns
    // into -1.
    readInt ("floatX", s.floatX, -1, 20000);
    readInt ("floatY", s.floatY, -1, 20000);
    return s;
}

juce::String ScoreSettings::toJsonText() const
{
    return writeJson (toVar(), JsonLayout::oneLine);
}

ScoreSettings ScoreSettings::fromJsonText (const juce::String& text)
{
    juce::var parsed;
    if (parseJsonSafely (text, parsed).failed())
        return {};
    return fromVar (parsed);
}

bool ScoreSettings::operator== (const ScoreSettings& o) const
{
    // A new field must be added here as well as in toVar and fromVar, or two differing records
    // compare equal; operator!= follows from this result.
    return enabled == o.enabled && style == o.style && strictness == o.strictness && waitForClose == o.waitForClose
           && showName == o.showName && overlayOn == o.overlayOn && overlayTheme == o.overlayTheme
           && overlayPort == o.overlayPort && overlayWindowGreen == o.overlayWindowGreen && floatX == o.floatX
           && floatY == o.floatY;
}

ScoreSettings readScoreSettings (const juce::PropertiesFile& settings)
{
    return ScoreSettings::fromJsonText (settings.getValue (scoreSettingsKey));
}

void writeScoreSettings (juce::PropertiesFile& settings, const ScoreSettings& scoreSettings)
{
    settings.setValue (scoreSettingsKey, scoreSettings.toJsonText());
}
