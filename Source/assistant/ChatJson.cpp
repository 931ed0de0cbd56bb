#include "assistant/ChatJson.h"

#include "services/JsonFields.h"
#include "services/JsonWriter.h"

namespace assistant
{
juce::var asObject (const juce::var& value)
{
    if (isJsonObject (value))
        return value;
    if (value.isString())
    {
        juce::var parsed;
        if (parseJsonSafely (value.toString(), parsed).wasOk() && isJsonObject (parsed))
            return parsed;
    }
    return {};
}

juce::String contentText (const juce::var& value)
{
    if (value.isString())
        return value.toString();
    juce::String text;
    if (const auto* parts = value.getArray())
        for (const auto& part : *parts)
        {
            if (part.isString())
                text += part.toString();
            else if (isJsonObject (part) && textOf (part, "type") == "text")
                text += textOf (part, "text");
        }
    return text;
}

juce::var copyExcept (const juce::var& source, std::initializer_list<const char*> names)
{
    auto* from = source.getDynamicObject();
    if (from == nullptr)
        return {};
    auto copy = newObject();
    for (const auto& property : from->getProperties())
    {
        bool excluded = false;
        for (const auto* name : names)
            excluded = excluded || property.name.toString() == name;
        if (! excluded)
            copy.getDynamicObject()->setProperty (property.name, property.value);
    }
    if (copy.getDynamicObject()->getProperties().isEmpty())
        return {};
    return copy;
}

void mergeProperties (juce::var& target, const juce::var& source)
{
    auto* to = target.getDynamicObject();
    auto* from = source.getDynamicObject();
    if (to == nullptr || from == nullptr || to == from)
        return;
    for (const auto& property : from->getProperties())
        to->setProperty (property.name, property.value);
}

juce::String textOf (const juce::var& object, const char* name)
{
    return jsonString (object, name, {});
}

juce::String chatJsonText (const juce::var& value)
{
    return writeJson (value, JsonLayout::oneLine, 15);
}

juce::var newObject()
{
    return juce::var (new juce::DynamicObject());
}

juce::var objectOrEmpty (const juce::var& value)
{
    return isJsonObject (value) ? value : newObject();
}
} // namespace assistant
