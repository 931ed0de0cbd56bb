/*
 * Checks how clean-up settings and statistics go to JSON and back, and how a source file and its
 * settings become one key string. json() parses the literal text, fromVar turns it into a struct
 * and toVar writes it out again, so reading and writing are also checked against each other. The
 * key test uses a real file in a temporary folder, because size and time come from the disk.
 */
#include "takes/analysis/CleanupJob.h"
#include "takes/analysis/CleanupSettings.h"

#include "services/JsonFields.h"
#include "services/JsonWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
// A failed parse is reported with its text but doesn't stop the test.
juce::var json (const char* text)
{
    juce::var v;
    EXPECT_TRUE (parseJsonSafely (juce::String (text), v).wasOk()) << text;
    return v;
}

// Exact float comparison, so the round trip through toVar may not round a value.
bool operator== (const CleanupSettings& a, const CleanupSettings& b)
{
    return a.dereverb == b.dereverb && a.denoise == b.denoise && a.breathDb == b.breathDb && a.plosives == b.plosives && a.clicks == b.clicks;
}
} // namespace

TEST (CleanupSettings, ReadingClampsAndTurnsTheRestOff)
{
    struct Case
    {
        const char* text;
        float dereverb, denoise, breathDb;
        bool plosives, clicks;
    };
    // 150 is cut to 100 and -3 raised to 0, while breathDb stays within -20 to 0. A value of the
    // wrong type, such as the string "50", counts as off and isn't converted.
    const Case cases[] = {
        { R"({"dereverb": 150, "denoise": 40.5})", 100.0f, 40.5f, 0.0f, false, false },
        { R"({"dereverb": -3, "denoise": 1000})", 0.0f, 100.0f, 0.0f, false, false },
        { R"({"breathDb": -30})", 0.0f, 0.0f, -20.0f, false, false },
        { R"({"breathDb": 3})", 0.0f, 0.0f, 0.0f, false, false },
        { R"({"breathDb": -7.5, "plosives": true, "clicks": true})", 0.0f, 0.0f, -7.5f, true, true },
        { R"({"dereverb": "50", "plosives": "yes", "clicks": null})", 0.0f, 0.0f, 0.0f, false, false },
        { R"({})", 0.0f, 0.0f, 0.0f, false, false },
        { R"([{"dereverb": 50}])", 0.0f, 0.0f, 0.0f, false, false },
        { R"("dereverb")", 0.0f, 0.0f, 0.0f, false, false },
        { R"(12)", 0.0f, 0.0f, 0.0f, false, false },
    };
    for (const auto& c : cases)
    {
        const auto s = CleanupSettings::fromVar (json (c.text));
        EXPECT_EQ (s.dereverb, c.dereverb) << c.text;
        EXPECT_EQ (s.denoise, c.denoise) << c.text;
        EXPECT_EQ (s.breathDb, c.breathDb) << c.text;
        EXPECT_EQ (s.plosives, c.plosives) << c.text;
        EXPECT_EQ (s.clicks, c.clicks) << c.text;
        EXPECT_TRUE (CleanupSettings::fromVar (s.toVar()) == s) << c.text;
    }
    EXPECT_FALSE (CleanupSettings::fromVar (juce::var()).anyOn());
}

TEST (CleanupSettings, WritingKeepsOnlyWhatIsOnInItsOrder)
{
    EXPECT_TRUE (CleanupSettings().toVar().isVoid());
    CleanupSettings s;
    // Set in the reverse of the expected key order, which shows that toVar decides the order.
    s.clicks = true;
    s.breathDb = -6.0f;
    s.dereverb = 30.0f;
    EXPECT_EQ (writeJson (s.toVar(), JsonLayout::compact), R"({"dereverb":30,"breathDb":-6,"clicks":true})");
    s = {};
    s.denoise = 12.5f;
    s.plosives = true;
    EXPECT_EQ (writeJson (s.toVar(), JsonLayout::compact), R"({"denoise":12.5,"plosives":true})");
}

TEST (CleanupStats, AllFiveKeysGoOutAndMissingOnesReadAsDefaults)
{
    CleanupStats s;
    s.rt60 = 0.75f;
    s.noiseDb = -61.5f;
    s.breaths = 3;
    s.plosives = 2;
    s.clicks = 9;
    EXPECT_EQ (writeJson (s.toVar(), JsonLayout::compact), R"({"rt60":0.75,"noiseDb":-61.5,"breaths":3,"plosives":2,"clicks":9})");
    // Unlike the settings, statistics at their defaults are still written with all keys.
    EXPECT_EQ (writeJson (CleanupStats().toVar(), JsonLayout::compact), R"({"rt60":-1,"noiseDb":-200,"breaths":0,"plosives":0,"clicks":0})");

    const auto partial = CleanupStats::fromVar (json (R"({"clicks": 4, "rt60": "long"})"));
    EXPECT_EQ (partial.clicks, 4);
    EXPECT_EQ (partial.rt60, -1.0f);
    EXPECT_EQ (partial.noiseDb, -200.0f);
    EXPECT_EQ (partial.breaths, 0);
    const auto back = CleanupStats::fromVar (s.toVar());
    EXPECT_EQ (writeJson (back.toVar(), JsonLayout::compact), writeJson (s.toVar(), JsonLayout::compact));
}

TEST (CleanupKey, TheSourcesSizeTimeAndTheOptionsOnOneLine)
{
    mireltest::ScopedTempFolder root ("clean-key");
    const auto source = root.folder.getChildFile ("Vocal (dry).wav");
    ASSERT_TRUE (source.replaceWithText ("0123456789"));
    ASSERT_TRUE (source.setLastModificationTime (juce::Time (1700000000000)));
    CleanupSettings s;
    // The nearest float to a third, widened to double, prints as 0.333333343267441, so the key
    // holds the stored value.
    s.denoise = 1.0f / 3.0f;
    EXPECT_EQ (makeCleanKey (source, s), R"({"version": 1, "dry": 10, "dryTime": 1700000000000, "settings": {"denoise": 0.333333343267441}})");
    // A missing source gives size and time 0 instead of a failure.
    EXPECT_EQ (makeCleanKey (root.folder.getChildFile ("missing.wav"), s),
               R"({"version": 1, "dry": 0, "dryTime": 0, "settings": {"denoise": 0.333333343267441}})");
    const auto before = makeCleanKey (source, s);
    // One second later with the same ten bytes: the time alone must change the key.
    ASSERT_TRUE (source.setLastModificationTime (juce::Time (1700000001000)));
    EXPECT_NE (makeCleanKey (source, s), before);
}
