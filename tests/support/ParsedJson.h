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
} // namespace mireltest
