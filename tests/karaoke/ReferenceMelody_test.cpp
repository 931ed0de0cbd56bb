/*
 * Checks reading, writing and storing of reference melodies, whose notes are kept as
 * "start,length,pitch;" text inside a small JSON object. The first test feeds hand-written text to
 * melodyFromJson, and the others go through saveMelody and loadMelody on real files. Those file
 * tests share the Melodies folder under the app data folder, so each empties it before and after
 * its work. Failure is reported as a melody without notes when reading and as false when saving.
 */
#include "karaoke/ReferenceMelody.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The version goes in unquoted, so a caller can pass 1.0 or a quoted "1" to test its JSON type as
// well as its value.
juce::String fileText (const char* notes, const char* version = "1")
{
    return juce::String (R"({"v":)") + version + R"(,"total":88.5,"singer":"Lan","at":1700000000000,"notes":")" + notes + "\"}";
}

// Notes get more than two decimals so that writing has to round them. The singer holds quotes, a
// line break and non-ASCII letters, which the JSON must escape or keep.
ReferenceMelody melodyOf (int count)
{
    ReferenceMelody m;
    m.total = 91.25f;
    m.singer = juce::String (juce::CharPointer_UTF8 ("Ngọc \"Lan\"\n"));
    m.at = 1700000000123;
    for (int i = 0; i < count; ++i)
        m.notes.push_back ({ 1.234f * (float) i, 0.456f + 0.01f * (float) i, 50.0f + 0.333f * (float) i });
    return m;
}

juce::File melodiesFolder() { return mirel::platform::appDataFolder().getChildFile ("Melodies"); }

float twoDecimals (float v) { return (float) (std::round ((double) v * 100.0) / 100.0); }
} // namespace

TEST (ReferenceMelody, NotesTexts)
{
    struct Case
    {
        const char* name;
        juce::String text;
        size_t notes; // 0: the empty melody
    };
    // One bad note empties the whole melody, even after a good one, while empty pieces between
    // semicolons are skipped. Accepted ranges include both ends for start (0 to 21600) and pitch
    // (12 to 120); a length must be above 0 and 60.01 is too long.
    const std::vector<Case> cases {
        { "two notes", fileText ("1.00,0.50,60.00;2.00,0.75,62.00;"), 2 },
        { "a length of 0", fileText ("1.00,0.50,60.00;2.00,0.00,62.00;"), 0 },
        { "no final semicolon", fileText ("1.00,0.50,60.00;2.00,0.50,61.00;3.00,0.50,62.00"), 3 },
        { "two numbers", fileText ("1,2;"), 0 },
        { "four numbers", fileText ("1,2,60,4;"), 0 },
        { "empty pieces", fileText (";;1,0.5,60;;"), 1 },
        { "limits", fileText ("0,60,12;21600,0.01,120;"), 2 },
        { "start too late", fileText ("21600.01,1,60;"), 0 },
        { "pitch too high", fileText ("1,1,120.5;"), 0 },
        { "pitch too low", fileText ("1,1,11.99;"), 0 },
        { "too long", fileText ("1,60.01,60;"), 0 },
        { "negative start", fileText ("-1,1,60;"), 0 },
        { "text reads as 0: a start of 0", fileText ("x,1,60;"), 1 },
        { "text reads as 0: a length of 0", fileText ("1,x,60;"), 0 },
        { "huge number", fileText ("1e39,1,60;"), 0 },
        { "version 2", fileText ("1,1,60;", "2"), 0 },
        { "version 1.0", fileText ("1,1,60;", "1.0"), 0 },
        { "version as text", fileText ("1,1,60;", "\"1\""), 0 },
        { "not JSON", "{\"v\":1,", 0 },
        { "an array", "[1]", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto m = melodyFromJson (c.text);
        EXPECT_EQ (m.notes.size(), c.notes);
        // A refused text must also leave the other fields at their defaults, not half filled from
        // the JSON.
        if (c.notes == 0)
        {
            EXPECT_EQ (m.total, 0.0f);
            EXPECT_EQ (m.singer, "");
            EXPECT_EQ (m.at, 0);
        }
        else
        {
            EXPECT_EQ (m.total, 88.5f);
            EXPECT_EQ (m.singer, "Lan");
            EXPECT_EQ (m.at, 1700000000000);
        }
    }

    const auto two = melodyFromJson (fileText ("1.00,0.50,60.00;2.00,0.75,62.25;"));
    ASSERT_EQ (two.notes.size(), 2u);
    EXPECT_EQ (two.notes[1].start, 2.0f);
    EXPECT_EQ (two.notes[1].duration, 0.75f);
    EXPECT_EQ (two.notes[1].pitch, 62.25f);

    // Out-of-range values beside the notes are clamped instead of refused: the total to 100, the
    // singer from 70 to 60 characters, the time to the lowest 64-bit integer.
    const auto clamped = melodyFromJson (R"({"v":1,"total":1e300,"singer":")" + juce::String::repeatedString ("s", 70) + R"(","at":-1e30,"notes":"1,1,60"})");
    EXPECT_EQ (clamped.total, 100.0f);
    EXPECT_EQ (clamped.singer.length(), 60);
    EXPECT_EQ (clamped.at, std::numeric_limits<juce::int64>::min());

    // Exactly 20,000 notes are read; one more gives an empty melody, not a shortened one.
    // Identical notes are allowed.
    juce::String many;
    for (int i = 0; i < 20000; ++i)
        many << "1,1,60;";
    EXPECT_EQ (melodyFromJson (fileText (many.toRawUTF8())).notes.size(), 20000u);
    many << "1,1,60;";
    EXPECT_TRUE (melodyFromJson (fileText (many.toRawUTF8())).notes.empty()) << "more than 20,000 notes";
}

TEST (ReferenceMelody, FileNamesAndSaving)
{
    melodiesFolder().deleteRecursively();
    EXPECT_EQ (melodyFileFor ("dQw4w9WgXcQ"), melodiesFolder().getChildFile ("dQw4w9WgXcQ.json"));
    // An id becomes a file name, so dots, slashes, an empty id and one of 33 characters map to the
    // empty File, and saving under them fails.
    for (const juce::String id : { "a.b", "a/b", "..", "", "abcdefghijklmnopqrstuvwxyz0123456" })
    {
        EXPECT_EQ (melodyFileFor (id), juce::File()) << id;
        EXPECT_FALSE (saveMelody (id, melodyOf (20))) << id;
    }
    // Refused saves must not even create the folder.
    EXPECT_FALSE (melodiesFolder().exists());

    // A save needs at least 20 writable notes; 19 are refused here and 20 accepted below.
    EXPECT_FALSE (saveMelody ("song1", melodyOf (19)));
    // Notes that would not read back from their two decimals are left out, and do not count.
    auto withBadNotes = melodyOf (19);
    // A length of 0.004 is above 0 but would be written as 0.00, which reading refuses.
    withBadNotes.notes.push_back ({ 1.0f, 0.004f, 60.0f });
    withBadNotes.notes.push_back ({ NAN, 1.0f, 60.0f });
    // 11.996 would round to 12.00, inside the range, yet it is left out: the pitch has to fit
    // before rounding too.
    withBadNotes.notes.push_back ({ 1.0f, 1.0f, 11.996f });
    EXPECT_EQ (writtenNotes (withBadNotes).size(), 19u);
    EXPECT_FALSE (saveMelody ("song1", withBadNotes));
    withBadNotes.notes.push_back ({ 1.0f, 0.006f, 60.0f });
    EXPECT_EQ (melodyFromJson (melodyToJson (withBadNotes)).notes.size(), 20u) << "0.006 is written as 0.01";
    EXPECT_FALSE (melodyFileFor ("song1").exists());
    const auto melody = melodyOf (20);
    ASSERT_TRUE (saveMelody ("song1", melody));

    const auto text = melodyFileFor ("song1").loadFileAsString();
    EXPECT_FALSE (text.containsAnyOf ("\r\n")) << "one line";
    // Note 1 shows the rounding: 1.234, 0.466 and 50.333 become 1.23, 0.47 and 50.33.
    EXPECT_TRUE (text.startsWith (juce::String (juce::CharPointer_UTF8 (
        R"({"v": 1, "total": 91.25, "singer": "Ngọc \"Lan\"\n", "at": 1700000000123, "notes": "0.00,0.46,50.00;1.23,0.47,50.33;2.47,0.48,50.67;)"))))
        << text;
    // Visible and hidden entries are counted apart, so a leftover under a dot name is caught as
    // well.
    EXPECT_EQ (melodiesFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 1);
    EXPECT_EQ (melodiesFolder().findChildFiles (juce::File::findFilesAndDirectories, false, ".*").size(), 0) << "no temporary file";

    const auto back = loadMelody ("song1");
    EXPECT_EQ (back.total, 91.25f);
    EXPECT_EQ (back.singer, melody.singer);
    EXPECT_EQ (back.at, melody.at);
    ASSERT_EQ (back.notes.size(), 20u);
    for (size_t i = 0; i < 20; ++i)
    {
        // The file holds two decimals, so the loaded values are compared with the rounded
        // originals.
        EXPECT_FLOAT_EQ (back.notes[i].start, twoDecimals (melody.notes[i].start)) << i;
        EXPECT_FLOAT_EQ (back.notes[i].duration, twoDecimals (melody.notes[i].duration)) << i;
        EXPECT_FLOAT_EQ (back.notes[i].pitch, twoDecimals (melody.notes[i].pitch)) << i;
    }
    EXPECT_EQ (melodyToJson (back), melodyToJson (loadMelody ("song1"))) << "a read melody writes the same";

    EXPECT_TRUE (loadMelody ("missing").notes.empty());
    EXPECT_TRUE (loadMelody ("a/b").notes.empty());
    // A directory now has the name the melody file would use; loading must give no notes, and
    // saving must fail without replacing it.
    ASSERT_TRUE (melodyFileFor ("folder").createDirectory());
    EXPECT_TRUE (loadMelody ("folder").notes.empty());
    EXPECT_FALSE (saveMelody ("folder", melody)) << "a folder in the file's place";
    EXPECT_TRUE (melodyFileFor ("folder").isDirectory());
    melodiesFolder().deleteRecursively();
}

TEST (ReferenceMelody, FilesOfTwoMebibytesAreReadOneByteMoreIsNot)
{
    melodiesFolder().deleteRecursively();
    const auto start = fileText ("1.00,0.50,60.00;2.00,0.75,62.00;");
    // The limit is inclusive: 2 * 1024 * 1024 = 2097152 bytes are read, and one more byte gives no
    // notes.
    for (const auto& [size, notes] : std::vector<std::pair<size_t, size_t>> { { 2097152, 2 }, { 2097153, 0 } })
    {
        std::string bytes = start.toStdString();
        bytes.append (size - bytes.size(), ' '); // white space after the object is still JSON
        const auto file = melodyFileFor ("big");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // Written directly, because saveMelody could not produce a file of a chosen size.
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        EXPECT_EQ (file.getSize(), (juce::int64) size);
        EXPECT_EQ (loadMelody ("big").notes.size(), notes) << size;
    }
    melodiesFolder().deleteRecursively();
}
