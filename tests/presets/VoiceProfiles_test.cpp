/*
 * Checks that the singers' voice profiles are read from JSON with invalid entries left out, and
 * are written back in a stable form. Most tests write a file by hand, load it and look at what is
 * left, and the save tests also load the result again. The last test covers note names, which are
 * computed from MIDI numbers without any file.
 */
#include "presets/VoiceProfiles.h"
#include "StoreFiles.h"

#include <gtest/gtest.h>

namespace
{
// JUCE expects plain ASCII in a bare char pointer, so texts with other letters have to be marked
// as UTF-8.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }
} // namespace

TEST (VoiceProfiles, LoadKeepsOnlyValidSingers)
{
    const auto file = mireltest::freshStoreFolder ("vp-load").getChildFile ("voice_profiles.json");
    // Three of the eight entries survive: the first a1, e5 and f6. The others fail by a repeated
    // id, a range with equal ends, a missing comfort range, a blank name and an empty id.
    ASSERT_TRUE (file.replaceWithText (utf8 (R"({"version": 1, "main": "zz", "singers": [
        {"id": "a1", "name": "Anna\t  Lee", "range": {"low": 50, "high": 70}, "comfort": {"low": 55, "high": 65}, "measured": 1700000000000},
        {"id": "a1", "name": "Copy", "range": {"low": 50, "high": 70}, "comfort": {"low": 55, "high": 65}},
        {"id": "b2", "name": "Flat", "range": {"low": 60, "high": 60}, "comfort": {"low": 55, "high": 65}},
        {"id": "c3", "name": "No comfort", "range": {"low": 50, "high": 70}},
        {"id": "d4", "name": "   ", "range": {"low": 50, "high": 70}, "comfort": {"low": 55, "high": 65}},
        {"id": "", "name": "No id", "range": {"low": 50, "high": 70}, "comfort": {"low": 55, "high": 65}},
        {"id": "e5", "name": "abcdefghijklmnopqrstuvwxyz0123", "range": {"low": "50", "high": 70}, "comfort": {"low": 55, "high": 65}, "measured": 1e300},
        {"id": "f6", "name": "Ngọc", "range": {"low": 45.678, "high": 70}, "comfort": {"low": 55, "high": 65}, "measured": "x"}
    ]})")));
    const auto store = loadVoiceProfiles (file);
    ASSERT_EQ (store.singers.size(), 3u);
    EXPECT_EQ (store.singers[0].name, "Anna Lee");
    EXPECT_EQ (store.singers[0].measured, 1700000000000);
    EXPECT_EQ (store.singers[1].id, "e5");
    // 30 characters are cut to 24, which ends at x.
    EXPECT_EQ (store.singers[1].name, "abcdefghijklmnopqrstuvwx");
    EXPECT_EQ (store.singers[1].range.low, 0.0f) << "a text is no number";
    // Neither 1e300, which fits no 64-bit integer, nor a text is a usable time, so both read as 0
    // and the singer is kept.
    EXPECT_EQ (store.singers[1].measured, 0);
    EXPECT_EQ (store.singers[2].measured, 0);
    EXPECT_EQ (store.main, "a1") << "a main naming nobody becomes the first singer";

    // Names are matched trimmed and in any case, accented letters included, but ids must match
    // exactly.
    EXPECT_NE (store.findByName (" anna lee "), nullptr);
    EXPECT_NE (store.findByName (utf8 ("NGỌC")), nullptr);
    EXPECT_EQ (store.findById ("A1"), nullptr);

    // The last text is valid JSON with a main singer but an empty list, so main has to be emptied
    // too.
    for (const char* bad : { "", "{", R"({"singers": {}})", R"({"main": "a1", "singers": []})" })
    {
        ASSERT_TRUE (file.replaceWithText (bad));
        const auto empty = loadVoiceProfiles (file);
        EXPECT_TRUE (empty.singers.empty()) << bad;
        EXPECT_TRUE (empty.main.isEmpty()) << bad;
    }
}

// A number no float holds reads as none (its singer's range is then not valid); one too large for
// hundredths is saved as it is: what a saved store reads, it saves again the same.
TEST (VoiceProfiles, NumbersPastAFloatReadAsNoneAndHugeOnesSaveAsRead)
{
    const auto file = mireltest::freshStoreFolder ("vp-reach").getChildFile ("voice_profiles.json");
    ASSERT_TRUE (file.replaceWithText (R"({"version": 1, "main": "b2", "singers": [
        {"id": "a1", "name": "Lan", "range": {"low": 50, "high": 1e60}, "comfort": {"low": 55, "high": 65}},
        {"id": "b2", "name": "Mi", "range": {"low": -1e300, "high": 72}, "comfort": {"low": 52, "high": 66}},
        {"id": "c3", "name": "Hoa", "range": {"low": 50, "high": 1e37}, "comfort": {"low": 55, "high": 65}}
    ]})"));
    const auto store = loadVoiceProfiles (file);
    // For Lan, 1e60 reads as 0, which puts the top below the low of 50, and she is dropped. For
    // Mi, -1e300 also reads as 0, but 0 to 72 is a valid range. Hoa's 1e37 still fits a float.
    ASSERT_EQ (store.singers.size(), 2u);
    EXPECT_EQ (store.singers[0].id, "b2");
    EXPECT_EQ (store.singers[0].range.low, 0.0f);
    EXPECT_EQ (store.singers[1].range.high, 1e37f);
    ASSERT_TRUE (store.save (file));
    const auto saved = file.loadFileAsString();
    const auto back = loadVoiceProfiles (file);
    ASSERT_EQ (back.singers.size(), 2u);
    EXPECT_EQ (back.singers[1].range.high, 1e37f);
    ASSERT_TRUE (back.save (file));
    // Loading and saving again must give the same text, or the file would drift with each save.
    EXPECT_EQ (file.loadFileAsString(), saved);
}

TEST (VoiceProfiles, SaveRoundsToHundredthsWithCrLfAndReadsBack)
{
    const auto folder = mireltest::freshStoreFolder ("vp-save");
    const auto file = folder.getChildFile ("voice_profiles.json");
    VoiceProfiles store;
    // 65.125 has an exact binary form, so it is a true half and shows the rounding to even: 65.12,
    // not 65.13.
    store.singers.push_back ({ "a1", utf8 ("Hương"), { 45.678f, 70.0f }, { 50.0f, 65.125f }, 0 });
    store.main = "a1";
    ASSERT_TRUE (store.save (file));
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("45.68")) << text;
    // A whole number is written without decimals. Either a comma or the carriage return of the
    // line end may follow it.
    EXPECT_TRUE (text.contains ("\"low\": 50,") || text.contains ("\"low\": 50\r")) << text;
    EXPECT_TRUE (text.contains ("65.12")) << "halves to even";
    EXPECT_TRUE (text.contains ("\"measured\": 0")) << text;
    mireltest::expectStrictJsonWithCrLf (file);

    const auto back = loadVoiceProfiles (file);
    ASSERT_EQ (back.singers.size(), 1u);
    EXPECT_EQ (back.singers[0].name, utf8 ("Hương"));
    EXPECT_FLOAT_EQ (back.singers[0].range.low, 45.68f);

    // Saving over an unreadable file first sets it aside under a new name with its content
    // unchanged, so nothing the user had is lost.
    ASSERT_TRUE (file.replaceWithText ("{\"singers\": [ broken"));
    ASSERT_TRUE (store.save (file));
    ASSERT_EQ (mireltest::brokenCopies (file).size(), 1);
    EXPECT_EQ (mireltest::brokenCopies (file)[0].loadFileAsString(), "{\"singers\": [ broken");
    EXPECT_FALSE (store.save (folder)) << "a folder in the way";
}

TEST (VoiceProfiles, NoteNames)
{
    struct Case { float note; const char* name; };
    // Halves round to the even note: 60.5 gives 60 and 61.5 gives 62. The octave is the note
    // divided by 12, rounded down, minus 1, so 60 is in octave 4. Rounding down matters below
    // zero: -1 gives -1 and so B-2, where cutting towards zero would give B-1.
    const Case cases[] = { { 60, "C4" }, { 69, "A4" }, { 0, "C-1" }, { 61, "C#4" }, { 60.5f, "C4" }, { 61.5f, "D4" },
                           { 59.6f, "C4" }, { -1, "B-2" }, { -12, "C-2" }, { -13, "B-3" }, { 127, "G9" } };
    for (auto& c : cases)
        EXPECT_EQ (midiNoteName (c.note), c.name) << c.note;
    EXPECT_EQ (voiceRangeText ({ 57, 69 }), utf8 ("A3 – A4"));
}
