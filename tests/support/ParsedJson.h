#pragma once

#include "services/JsonFields.h"

#include <gtest/gtest.h>

namespace mireltest
{
// A JSON text of a test's own, read by the program's reader; a text it refuses fails the test.
// The empty text gives void.
inline juce::var parsedJson (const juce::String& text)
{
    juce::var value;
    if (text.isNotEmpty())
    {
        EXPECT_TRUE (parseJsonSafely (text, value).wasOk()) << text;
    }
    return value;
}

// The member names of a JSON object in their order; none for anything else.
inline juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* o = object.getDynamicObject())
        for (const auto& p : o->getProperties())
            keys.add (p.name.toString());
    return keys;
}
} // namespace mireltest
