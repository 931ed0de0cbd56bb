#include "services/JsonFields.h"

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
} // namespace

juce::String jsonString (const juce::var& object, const juce::Identifier& name, const juce::String& fallback)
{
    const auto* value = member (object, name);
    return value != nullptr ? value->toString() : fallback;
}

int jsonInt (const juce::var& object, const juce::Identifier& name, int fallback)
{
    const auto* value = member (object, name);
    return value != nullptr ? static_cast<int> (*value) : fallback;
}

juce::int64 jsonInt64 (const juce::var& object, const juce::Identifier& name, juce::int64 fallback)
{
    const auto* value = member (object, name);
    return value != nullptr ? static_cast<juce::int64> (*value) : fallback;
}

bool jsonBool (const juce::var& object, const juce::Identifier& name, bool fallback)
{
    const auto* value = member (object, name);
    return value != nullptr ? static_cast<bool> (*value) : fallback;
}

juce::Result parseJsonSafely (const juce::String& text, juce::var& result, int maxDepth)
{
    result = juce::var();
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char* p = text.toRawUTF8(); *p != 0; ++p)
    {
        const char c = *p;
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
