#include "services/JsonFields.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const juce::var* member (const juce::var& object, const juce::Identifier& name)
{
    auto* dynamic = object.getDynamicObject();
    if (dynamic == nullptr)
        return nullptr;
    auto* value = dynamic->getProperties().getVarPointer (name);
    if (value == nullptr || value->isMethod())
        return nullptr;
    return value;
}

// A double outside the target type would make the plain cast undefined, and so would the
// framework's text reader on the most negative number: both go through a double, cut towards
// zero, then clamped.
template <typename Int>
Int wholeNumber (const juce::var& value)
{
    if (! value.isDouble() && ! value.isString())
        return static_cast<Int> (value);
    const double d = std::trunc (value.isString() ? value.toString().getDoubleValue() : (double) value);
    if (std::isnan (d))
        return 0;
    if (d >= (double) std::numeric_limits<Int>::max())
        return std::numeric_limits<Int>::max();
    if (d <= (double) std::numeric_limits<Int>::min())
        return std::numeric_limits<Int>::min();
    return static_cast<Int> (d);
}
} // namespace

juce::String jsonString (const juce::var& object, const juce::Identifier& name, const juce::String& fallback)
{
    const auto* value = member (object, name);
    return value != nullptr ? value->toString() : fallback;
}

int jsonInt (const juce::var& object, const juce::Identifier& name, int fallback)
{
    const auto* value = member (object, name);
    return value != nullptr ? wholeNumber<int> (*value) : fallback;
}

juce::int64 jsonInt64 (const juce::var& object, const juce::Identifier& name, juce::int64 fallback)
{
    const auto* value = member (object, name);
    return value != nullptr ? wholeNumber<juce::int64> (*value) : fallback;
}

bool jsonBool (const juce::var& object, const juce::Identifier& name, bool fallback)
{
    const auto* value = member (object, name);
    return value != nullptr ? static_cast<bool> (*value) : fallback;
}

juce::String textFromUtf8Bytes (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};
    juce::HeapBlock<char> copy (size + 4, true);
    std::memcpy (copy.get(), data, size);
    return juce::String::fromUTF8 (copy.get(), (int) size);
}

juce::Result parseJsonSafely (const juce::String& text, juce::var& result, int maxDepth)
{
    result = juce::var();
    int depth = 0;
    bool inString = false, escaped = false;
    // JUCE's parser gathers the whole-number part of a number in an int64 without a check, so a
    // longer run of digits there would overflow: such text is refused.
    int wholeDigits = 0;
    bool wholePart = false;
    char before = 0;
    for (const char* p = text.toRawUTF8(); *p != 0; before = *p, ++p)
    {
        const char c = *p;
        if (! inString && c >= '0' && c <= '9')
        {
            if (wholeDigits == 0)
                wholePart = before != '.' && before != 'e' && before != 'E' && before != '+'
                            && ! (before == '-' && p - text.toRawUTF8() >= 2 && (p[-2] == 'e' || p[-2] == 'E'));
            if (wholePart && ++wholeDigits > 18)
                return juce::Result::fail ("JSON number too long");
            continue;
        }
        wholeDigits = 0;
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return juce::Result::fail ("JSON nested too deeply");
        }
        else if (c == ']' || c == '}')
            --depth;
    }
    auto parsed = juce::JSON::parse (text, result);
    if (parsed.failed())
        return juce::Result::fail ("JSON not readable: " + parsed.getErrorMessage());
    return juce::Result::ok();
}
