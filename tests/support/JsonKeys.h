#pragma once

#include <juce_core/juce_core.h>

namespace mireltest
{
// The keys of a JSON object in their order; none for anything else.
inline juce::StringArray jsonKeys (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* o = object.getDynamicObject())
        for (const auto& property : o->getProperties())
            keys.add (property.name.toString());
    return keys;
}
} // namespace mireltest
