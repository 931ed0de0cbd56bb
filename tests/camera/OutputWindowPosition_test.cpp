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

    // The file's bytes: valid UTF-8 or nothing (a character cut at the end once read past it).
    const char good[] = "100 200";
    EXPECT_EQ (mrcam::parseOutputWindowPosition (good, sizeof good - 1), juce::Point<int> (100, 200));
    const char cut[] = "100 200\n\xdf";
    EXPECT_EQ (mrcam::parseOutputWindowPosition (cut, sizeof cut - 1), std::nullopt);
}

TEST (OutputWindowPosition, EverySeedPassesTheFuzzChecks)
{
    EXPECT_GE (mireltest::replayFuzzSeeds ({ "outputwindow" }, LLVMFuzzerTestOneInput), 11);
}
