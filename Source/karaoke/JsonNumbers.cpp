/*
 * Turns doubles of any size into bounded ints and floats on reading, and floats and doubles into
 * short decimals on writing. Clamping is done in double before the cast, because converting an
 * out-of-range double to int is undefined. jsonText hands the value to writeJson, which calls
 * itself for array elements and object members.
 */
#include "karaoke/JsonNumbers.h"
#include "services/JsonFields.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace karaoke
{
int clampedWholeNumber (double value, int lo, int hi)
{
    // NaN and infinity count as 0, which is then moved into the range: with lo 240 the result is
    // 240.
    if (! std::isfinite (value))
        return juce::jlimit (lo, hi, 0);
    return (int) juce::jlimit ((double) lo, (double) hi, std::trunc (value));
}

int jsonClampedInt (const juce::var& object, const juce::Identifier& name, int fallback, int lo, int hi)
{
    return clampedWholeNumber (jsonDouble (object, name, (double) fallback), lo, hi);
}

float jsonFloatOf (const juce::var& object, const juce::Identifier& name, float fallback)
{
    constexpr double most = std::numeric_limits<float>::max();
    return (float) juce::jlimit (-most, most, jsonDouble (object, name, (double) fallback));
}

juce::var jsonFloat (float value)
{
    if (! std::isfinite (value))
        return juce::var();
    char text[32];
    // The digits are the shortest for the float, then read back as a double: 0.7f gives 0.7, where
    // a plain cast gives 0.699999988.
    const auto end = std::to_chars (text, text + sizeof (text), value).ptr;
    double d = 0.0;
    std::from_chars (text, end, d);
    return d;
}

namespace
{
void writeJson (juce::MemoryOutputStream& out, const juce::var& value)
{
    if (value.isDouble())
    {
        const double d = value;
        if (! std::isfinite (d))
        {
            out << "null";
            return;
        }
        char text[40];
        const auto end = std::to_chars (text, text + sizeof (text), d).ptr;
        const juce::String number (text, (size_t) (end - text));
        // The shortest form of 75.0 is 75, so .0 is added to keep it a double; 1e+30 already has
        // its e.
        out << number << (number.containsAnyOf (".en") ? "" : ".0");
    }
    else if (const auto* array = value.getArray())
    {
        out << "[";
        for (int i = 0; i < array->size(); ++i)
        {
            if (i > 0)
                out << ", ";
            writeJson (out, array->getReference (i));
        }
        out << "]";
    }
    else if (auto* object = value.getDynamicObject())
    {
        out << "{";
        bool first = true;
        for (const auto& property : object->getProperties())
        {
            if (! first)
                out << ", ";
            first = false;
            out << juce::JSON::toString (property.name.toString(), true) << ": ";
            writeJson (out, property.value);
        }
        out << "}";
    }
    else
    {
        out << juce::JSON::toString (value, true);
    }
}
} // namespace

juce::String jsonText (const juce::var& value)
{
    juce::MemoryOutputStream out;
    writeJson (out, value);
    return out.toUTF8();
}

juce::var jsonWholeNumber (double value)
{
    if (! std::isfinite (value))
        return juce::var();
    // Each bound lies inside the target type's range, so the casts cannot overflow; 3000000000
    // becomes an int64.
    if (std::abs (value) < 2147483647.0)
        return (int) value;
    if (std::abs (value) < 9.2e18)
        return (juce::int64) value;
    return value;
}
} // namespace karaoke
