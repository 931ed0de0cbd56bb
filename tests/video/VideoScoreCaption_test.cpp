// The score caption of a take named after a karaoke song: its latest score's grade and points, read
// from the library file without writing it.

#include "karaoke/KaraokeLibrary.h"
#include "support/TempFolder.h"
#include "video/VideoScoreCaption.h"

#include <gtest/gtest.h>

namespace
{
// The entries go in by position. The last value is the time, and since just the order of times
// counts here, small numbers such as 100 and 300 will do.
KaraokeSong::ScoreEntry score (float total, int grade, juce::int64 at) { return { "", "Lan", total, grade, at }; }

// Edits the entry through the reference that songFor returns, so the caller has to call save()
// afterwards for the file to hold these scores.
void addSong (KaraokeLibrary& library, const char* id, const juce::String& title, std::vector<KaraokeSong::ScoreEntry> scores)
{
    auto& song = library.songFor ({ id, title, "Channel", 200.0 });
    song.title = title;
    song.saved = true;
    song.scores = std::move (scores);
}

juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
} // namespace

TEST (VideoScoreCaption, TheLatestScoreOfTheTakesSong)
{
    mireltest::ScopedTempFolder tmp ("mirel-video-caption");
    const auto file = tmp.folder.getChildFile ("KaraokeLibrary.json");
    {
        // The library object lives in its own block, so it is gone before the captions are asked
        // for and they come from the file alone.
        KaraokeLibrary library (file);
        // This pair pins ties to the even number: 87.5 gives 88, while 86.5 gives 86 and not 87.
        addSong (library, "aaaaaaaaaaa", "Half up", { score (87.5f, 2, 100) });
        addSong (library, "bbbbbbbbbbb", "Half down", { score (86.5f, 3, 100) });
        // Grades beyond either end are held to the scale: 9 reads as SSS and -1 as C.
        addSong (library, "ccccccccccc", "Top grade", { score (99.0f, 9, 100) });
        addSong (library, "ddddddddddd", "Low grade", { score (10.2f, -1, 100) });
        // The entry at time 300 must win, though it is neither the last in the list nor the
        // highest total.
        addSong (library, "eeeeeeeeeee", "Many", { score (50.0f, 0, 100), score (70.4f, 1, 300), score (90.0f, 4, 200) });
        // With equal times the earlier entry in the list stays, so 61 is expected and not 95.
        addSong (library, "fffffffffff", "Same time", { score (61.0f, 1, 300), score (95.0f, 5, 300) });
        addSong (library, "ggggggggggg", "Never sung", {});
        // A folder name cannot carry this colon and question mark everywhere, so the take "Hạ
        // Trắng live" has to match without them.
        addSong (library, "hhhhhhhhhhh", juce::String::fromUTF8 ("Hạ Trắng: live?"), { score (77.0f, 3, 5) });
        ASSERT_TRUE (library.save());
    }
    const auto before = file.loadFileAsString();

    // Only the names of these take folders matter, as none is created. A trailing "(2)" still
    // finds its song, and an unsung or unknown one gives an empty caption.
    const struct
    {
        const char* take;
        juce::String caption;
    } rows[] = {
        { "Half up", utf8 ("Hạng A · 88 điểm") },
        { "Half down", utf8 ("Hạng S · 86 điểm") },
        { "Top grade", utf8 ("Hạng SSS · 99 điểm") },
        { "Low grade", utf8 ("Hạng C · 10 điểm") },
        { "Many", utf8 ("Hạng B · 70 điểm") },
        { "Same time", utf8 ("Hạng B · 61 điểm") },
        { "Half up (2)", utf8 ("Hạng A · 88 điểm") },
        { "Hạ Trắng live", utf8 ("Hạng S · 77 điểm") },
        { "Never sung", "" },
        { "Take 2025-01-02 10-11-12", "" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (scoreCaptionForTake (tmp.folder.getChildFile (utf8 (row.take)), file), row.caption) << row.take;
    EXPECT_EQ (file.loadFileAsString(), before);

    EXPECT_EQ (scoreCaptionForTake (tmp.folder.getChildFile ("Half up"), tmp.folder.getChildFile ("missing.json")), "");
    EXPECT_EQ (scoreCaptionForTake (tmp.folder.getChildFile ("Half up"), tmp.folder), "");
    EXPECT_EQ (scoreCaptionForTake (tmp.folder.getChildFile ("Half up"), juce::File()), "");

    // A broken library reads as empty and stays as it is.
    ASSERT_TRUE (file.replaceWithText ("{ broken"));
    EXPECT_EQ (scoreCaptionForTake (tmp.folder.getChildFile ("Half up"), file), "");
    EXPECT_EQ (file.loadFileAsString(), "{ broken");
    // The one child is the library file itself, so reading left no backup or temporary file beside
    // it.
    EXPECT_EQ (tmp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}
