// The main window's shared rules: balance advice, tracks presets, key and preset names.
#include "ui/main/EffectChoices.h"
#include "ui/main/MainWindowFunctions.h"
#include "I18n.h"
#include "PluginProcessor.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

TEST (MainWindowFunctions, BalanceAdvice)
{
    // The target is 6 LU, and the correction is limited to 6 dB, a factor of about 2. In the first
    // row the voice is 6 dB short: the mic would go from 100 to 200 but stops at 150, and the
    // missing factor of 150 / 200 comes off the music, 80 to 60. To bring the voice down, the
    // music rises first, up to 100, and the mic takes what is left.
    struct Case { float lu, music, mic; int wantMusic, wantMic; };
    const Case cases[] = {
        { 0.0f, 80.0f, 100.0f, 60, 150 },   // voice up 6 dB: mic to its top, the rest off the music
        { 12.0f, 100.0f, 100.0f, 100, 50 }, // voice down 6 dB: music cannot rise, mic comes down
        { 6.0f, 70.0f, 90.0f, 70, 90 },     // on target
        { -20.0f, 50.0f, 150.0f, 25, 150 }, // correction limited to 6 dB, all off the music
        { 30.0f, 20.0f, 40.0f, 40, 40 },    // music rises 6 dB and the mic stays
        { 30.0f, 100.0f, 12.0f, 100, 10 },  // mic never below 10
        { 3.0f, 0.0f, 100.0f, 0, 100 },     // music 0: unchanged
        { 3.0f, 50.0f, -1.0f, 50, -1 },     // mic below 0: unchanged
        { -6.0f, 1.0f, 150.0f, 1, 150 },    // music already at its bottom clamp
    };
    for (const auto& c : cases)
    {
        const auto a = mainwindow::balanceAdvice (c.lu, c.music, c.mic);
        EXPECT_EQ (a.music, c.wantMusic) << c.lu << " " << c.music << " " << c.mic;
        EXPECT_EQ (a.mic, c.wantMic) << c.lu << " " << c.music << " " << c.mic;
    }
}

TEST (MainWindowFunctions, BalanceStateBorders)
{
    // State 0 covers 3 LU to either side of the target of 6, both borders included. Below it the
    // state is 2, above it 1.
    EXPECT_EQ (mainwindow::balanceState (3.0f), 0);
    EXPECT_EQ (mainwindow::balanceState (9.0f), 0);
    EXPECT_EQ (mainwindow::balanceState (2.99f), 2);
    EXPECT_EQ (mainwindow::balanceState (9.01f), 1);
}

TEST (MainWindowFunctions, StemPresetsAndFileCounts)
{
    // The expected values read the mask as if bit 0 were set and bits above 3 absent: 0 counts as
    // 1, 2 as 3, 14 as 15 and 31 as 15. Masks that match no preset, such as 5 and 9, give 0.
    const std::pair<int, int> presets[] = { { 1, 1 }, { 3, 2 }, { 11, 3 }, { 15, 4 }, { 9, 0 }, { 14, 4 },
                                            { 2, 2 }, { 0, 1 }, { 31, 4 }, { 5, 0 } };
    for (auto [mask, want] : presets)
        EXPECT_EQ (mainwindow::stemPresetIndex (mask), want) << mask;
    // Counts the set bits: 9 is 1001 in binary, hence two files.
    EXPECT_EQ (mainwindow::stemFileCount (1), 1);
    EXPECT_EQ (mainwindow::stemFileCount (15), 4);
    EXPECT_EQ (mainwindow::stemFileCount (9), 2);
}

TEST (MainWindowFunctions, KeyAndScaleNames)
{
    // The key wraps around the twelve notes in both directions: -3 becomes 9 (A), 12 becomes 0 (C)
    // and -13 becomes 11 (B).
    EXPECT_EQ (effectchoices::keyName (-3, 0), "A Major");
    EXPECT_EQ (effectchoices::keyName (9, 1), "A Minor");
    EXPECT_EQ (effectchoices::keyName (12, 6), "C Harmonic Minor");
    EXPECT_EQ (effectchoices::keyName (12, 9), "C Custom");
    EXPECT_EQ (effectchoices::keyName (-13, 2), "B Chromatic");
    // Index 5 is named Custom itself, and indices outside the list fall back to the same name.
    EXPECT_EQ (effectchoices::scaleName (-1), "Custom");
    EXPECT_EQ (effectchoices::scaleName (5), "Custom");
}

// The AI key chip follows the detector: its listening progress, then the key and confidence.
TEST (MainWindowFunctions, AiKeyStatusFollowsTheDetector)
{
    auto processor = ProcessorHarness::make(); // loads the language first
    i18n::applyTranslation (true);
    auto& k = processor->keyAnalysis;
    // Status 1 shows the progress and status 2 the key with its confidence. Both are cut off at
    // 100% and rounded: 0.374 gives 37 and 0.816 gives 82. With status 2 the progress of 1.2 does
    // not appear in the text.
    const struct { int status; float progress, confidence; int key, scale; const char* text; } cases[] = {
        { 1, 0.0f, 0.0f, 0, 0, "AI: listening... 0%" },
        { 1, 0.374f, 0.1f, 0, 0, "AI: listening... 37%" },
        { 1, 1.6f, 0.2f, 0, 0, "AI: listening... 100%" },
        { 2, 1.2f, 0.816f, 9, 1, "AI: A Minor  82%" },
        { 2, 1.0f, 1.3f, 4, 0, "AI: E Major  100%" },
    };
    for (const auto& c : cases)
    {
        // Every row writes all five fields, so nothing from the row before can show up in the
        // text.
        k.keyStatus = c.status;
        k.keyProgress = c.progress;
        k.keyConfidence = c.confidence;
        k.detectedKey = c.key;
        k.detectedScale = c.scale;
        EXPECT_EQ (mainwindow::aiKeyStatusText (*processor), c.text);
    }
}

TEST (MainWindowFunctions, BuiltInPresetNames)
{
    EXPECT_EQ (mainwindow::builtInPresetName (0), "Live Stream");
    EXPECT_EQ (mainwindow::builtInPresetName (10), "Rap / Hip-hop");
    // Written as UTF-8 bytes, so the result does not depend on the source file's encoding. They
    // need CharPointer_UTF8 below, because juce::String treats a plain char pointer as ASCII.
    const char* folk[] = { "D\xc3\xa2n ca tr\xe1\xbb\xaf t\xc3\xacnh", "Quan h\xe1\xbb\x8d & Ch\xc3\xa8o",
                           "Ca Hu\xe1\xba\xbf", "V\xc3\xad gi\xe1\xba\xb7m & H\xc3\xb2 Qu\xe1\xba\xa3ng",
                           "C\xe1\xba\xa3i l\xc6\xb0\xc6\xa1ng & V\xe1\xbb\x8dng c\xe1\xbb\x95",
                           "D\xc3\xa2n ca Nam B\xe1\xbb\x99 (L\xc3\xbd, H\xc3\xb2)" };
    // The array starts at preset 11, hence the shift: preset 16 is element 5.
    for (int i = 11; i <= 16; ++i)
        EXPECT_EQ (mainwindow::builtInPresetName (i), juce::String (juce::CharPointer_UTF8 (folk[i - 11]))) << i;
}

TEST (MainWindowFunctions, DescriptionsAndEqValues)
{
    // There are five tune modes, 0 to 4, so 5 is the first index past the end. Such an index gives
    // an empty text.
    EXPECT_EQ (effectchoices::tuneModeDescription (5), "");
    EXPECT_EQ (effectchoices::reverbTypeDescription (-1), "");
    EXPECT_EQ (effectchoices::tuneModeItems().size(), 5);
    std::array<float, 4> v {};
    // The return value says whether the preset has values of its own. The next call is an
    // assertion, so the array is compared only after it was filled.
    EXPECT_FALSE (effectchoices::eqPresetValues (1, v));
    ASSERT_TRUE (effectchoices::eqPresetValues (4, v));
    EXPECT_EQ (v, (std::array<float, 4> { -5.0f, -4.5f, 2.0f, 3.0f }));
}
