// The output window's position file text: what is taken and how it is written; the committed fuzz
// seeds replayed through the fuzz target's entry point.
#include "../fuzz/OutputWindowPosition_fuzz.cpp"
#include "FuzzSeeds.h"

#include <gtest/gtest.h>

TEST (OutputWindowPosition, TakesTwoNumbersJoinedByOneSpaceOnly)
{
    struct Row
    {
        const char* text;
        std::optional<juce::Point<int>> expected;
    };
    const Row rows[] = {
        { "100 200", juce::Point<int> (100, 200) },
        { "100 200\n", juce::Point<int> (100, 200) },
        { " \t-1800 60\r\n", juce::Point<int> (-1800, 60) },
        { "1-2 --5", juce::Point<int> (1, 0) }, // reading stops where the number does
        { "99999999999 -99999999999", juce::Point<int> (1000000000, -1000000000) },
        { "100,200", std::nullopt },
        { "100  200", std::nullopt },
        { "100\t200", std::nullopt },
        { "1 2 3", std::nullopt },
        { "100", std::nullopt },
        { "", std::nullopt },
        { "1e3 5", std::nullopt },
        { "+5 5", std::nullopt },
    };
    for (const auto& row : rows)
        EXPECT_EQ (mrcam::parseOutputWindowPosition (row.text), row.expected) << '"' << row.text << '"';
    EXPECT_EQ (mrcam::outputWindowPositionText ({ -1800, 60 }), "-1800 60");

    // The file's bytes: ASCII or nothing (a character cut at the end, or hidden behind a NUL,
    // once had JUCE's string copies write past their allocation).
    const struct
    {
        std::string bytes;
        std::optional<juce::Point<int>> expected;
    } files[] = {
        { "100 200", juce::Point<int> (100, 200) },
        { std::string ("100 200\0", 8), juce::Point<int> (100, 200) },
        { "100 200\n\xdf", std::nullopt },
        { std::string ("100 200\0\xdf", 9), std::nullopt },
        { "1 2\xf8\x88\x80\x80\x80", std::nullopt },
        { "1 2\xed\xa0\x80", std::nullopt },
        { "\xc2\xa0" "1 2", std::nullopt },
    };
    for (const auto& file : files)
        EXPECT_EQ (mrcam::parseOutputWindowPosition (file.bytes.data(), file.bytes.size()), file.expected)
            << juce::String::toHexString (file.bytes.data(), (int) file.bytes.size());
}

TEST (OutputWindowPosition, EverySeedPassesTheFuzzChecks)
{
    EXPECT_GE (mireltest::replayFuzzSeeds ({ "outputwindow" }, LLVMFuzzerTestOneInput), 11);
}
