/*
 * Pins down the karaoke library's file format and the rules for its songs, scores, search history
 * and take names. Most file tests follow one path: a library is filled in memory or loaded from a
 * hand-made text, saved into a temporary folder, and then compared as text or read by a second
 * library. What goes wrong on that path, such as broken, oversized or unwritable files, is checked
 * by looking at what is left in the folder. The tests of songs and scores work in memory alone.
 * Two tests switch the process to the C locale and restore it at their end.
 */
#include "karaoke/KaraokeLibrary.h"
#include "karaoke/VideoId.h"
#include "presets/PresetNames.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"
#include "takes/TakeFolders.h"
#include "../support/TempFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <map>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// juce::String's plain const char* constructor is meant for ASCII, so text with Vietnamese letters
// goes through CharPointer_UTF8.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// LF-ended lines of the expectation as the CR LF text the library writes.
juce::String crlf (const juce::String& text) { return text.replace ("\n", "\r\n"); }

// Folders are listed too, so a leftover of either kind shows up. Sorting makes the result
// independent of the order in which the file system lists the entries.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

// A library loaded from the text (written as it is) in its own folder.
struct LoadedLibrary
{
    explicit LoadedLibrary (const juce::String& text) : library (home.folder.getChildFile ("KaraokeLibrary.json"))
    {
        library.file.replaceWithText (text);
        library.load();
    }
    // Has to stay above library: members are built in the order of their declaration, and the
    // library's path is taken from this folder.
    mireltest::ScopedTempFolder home { "karaoke-library" };
    KaraokeLibrary library;
};

// The "page" object as the library writes it (the four page flags at their defaults).
juce::String pageText (int listView, int sideWidth, bool timelineCollapsed)
{
    // The text ends with a comma and a line break because it always sits between "queue" and
    // "searchHistory". Its lines end in LF; crlf() converts the whole expectation afterwards.
    return juce::String (R"(  "page": {
    "hideMasthead": true,
    "hideRelated": true,
    "hideComments": true,
    "playerOnly": true,
    "sideHidden": false,
    "listView": )") + juce::String (listView) + ",\n    \"sideWidth\": " + juce::String (sideWidth)
           + ",\n    \"timelineCollapsed\": " + (timelineCollapsed ? "true" : "false") + "\n  },\n";
}

// What a library with nothing in it writes. It serves as the expectation for a new library, for a
// missing file and for a broken one.
const juce::String newLibraryText = juce::String ("{\n  \"version\": 2,\n  \"songs\": [],\n  \"queue\": [],\n")
                                    + pageText (1, 360, false) + "  \"searchHistory\": []\n}";
} // namespace

TEST (KaraokeLibraryFile, ANewOrMissingLibraryWritesTheDefaults)
{
    mireltest::ScopedTempFolder home ("karaoke-library");
    // Nothing creates "sub" beforehand, so save() has to make it.
    const auto file = home.folder.getChildFile ("sub").getChildFile ("KaraokeLibrary.json");

    KaraokeLibrary fresh (file);
    EXPECT_EQ (fresh.toJsonText(), crlf (newLibraryText));

    KaraokeLibrary missing (file);
    missing.load();
    ASSERT_TRUE (missing.save()) << "the parent folder is made";
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), crlf (newLibraryText)) << "no byte-order mark, CR LF";
    EXPECT_EQ (namesIn (file.getParentDirectory()), juce::StringArray ("KaraokeLibrary.json")) << "no temporary file left";
}

TEST (KaraokeLibraryFile, EveryOptionalBlockIsWrittenInOrderWithItsRoundings)
{
    // No file is needed, as this test compares toJsonText() and never saves.
    KaraokeLibrary library ({});
    library.queue.push_back ({ "q1", utf8 ("Mưa"), "Ch", 200.5 });
    library.listView = 2;
    library.sideWidth = 500;
    library.timelineCollapsed = true;
    library.searchHistory.add ("abc");

    auto& song = library.songFor ({ "abc_DEF-12", {}, {}, 0 });
    song.title = utf8 ("Bài \"hát\"");
    song.channel = "C";
    song.duration = 245.25;
    song.transpose = -3;
    song.originalKey = 9;
    song.originalScale = 1;
    song.saved = true;
    song.savedAt = 1700000000123;
    // Melody bounds are rounded to two decimals, so 55.555 is written as 55.56, and a whole value
    // such as 70 is written without a decimal point.
    song.melodyLow = 55.555f;
    song.melodyHigh = 70.0f;
    // Seconds are rounded to whole numbers with halves going to the even one: 41.5 here and 42.5
    // in the second song are both written as 42.
    song.melodySeconds = 41.5f;
    // The names go in as zed, Abe and come out as Abe, zed: the order is by key, with capitals
    // before small letters.
    song.singerTranspose["zed"] = 2;
    song.singerTranspose["Abe"] = -1;
    // Totals get one decimal, again with halves to the even digit: 87.25 becomes 87.2 and 87.75
    // becomes 87.8. Pushing the entries directly keeps them in this order and leaves addScore's
    // rules out of the test.
    song.scores.push_back ({ "Abe", "A", 87.25f, 3, 20 });
    song.scores.push_back ({ "", "", 87.75f, 4, 10 });
    // Added in the wrong order on purpose: the marker at 3 has to be written before the one at
    // 12.5.
    song.addMarker ({ 12.5, 0, 2.0f });
    song.addMarker ({ 3.0, 2, 0.7f });

    // A song without singer keys or scores. Those two blocks are left out of its text, while
    // "markers" is written even when empty. Its melody range alone keeps it in the file.
    auto& second = library.songFor ({ "s2", {}, {}, 0 });
    second.melodyLow = 40.0f;
    second.melodyHigh = 60.0f;
    second.melodySeconds = 42.5f;
    // A title does not make a song worth keeping, so this one must not appear in the text below.
    library.songFor ({ "onlyPlayed", {}, {}, 0 }).title = "Played";

    EXPECT_EQ (library.toJsonText(), crlf (utf8 (R"({
  "version": 2,
  "songs": [
    {
      "videoId": "abc_DEF-12",
      "title": "Bài \"hát\"",
      "channel": "C",
      "duration": 245.25,
      "transpose": -3,
      "originalKey": 9,
      "originalScale": 1,
      "saved": true,
      "savedAt": 1700000000123,
      "melodyLow": 55.56,
      "melodyHigh": 70,
      "melodySeconds": 42,
      "singerTranspose": {
        "Abe": -1,
        "zed": 2
      },
      "scores": [
        {
          "singer": "Abe",
          "name": "A",
          "total": 87.2,
          "grade": 3,
          "at": 20
        },
        {
          "singer": "",
          "name": "",
          "total": 87.8,
          "grade": 4,
          "at": 10
        }
      ],
      "markers": [
        {
          "t": 3,
          "type": 2,
          "value": 0.7
        },
        {
          "t": 12.5,
          "type": 0,
          "value": 2
        }
      ]
    },
    {
      "videoId": "s2",
      "title": "",
      "channel": "",
      "duration": 0,
      "transpose": 0,
      "originalKey": -1,
      "originalScale": 0,
      "saved": false,
      "savedAt": 0,
      "melodyLow": 40,
      "melodyHigh": 60,
      "melodySeconds": 42,
      "markers": []
    }
  ],
  "queue": [
    {
      "videoId": "q1",
      "title": "Mưa",
      "channel": "Ch",
      "duration": 200.5
    }
  ],
)") + pageText (2, 500, true) + R"(  "searchHistory": [
    "abc"
  ]
})"));
}

// Hand-made files, loaded and written back: the clamps, skips and defaults key by key.
TEST (KaraokeLibraryFile, HandMadeFilesLoadAndWriteBack)
{
    using Check = std::function<void (KaraokeLibrary&)>;
    // One hand-made file and what it has to load as. The check sees the library straight after
    // load(), before the common part of the loop saves it.
    struct Case
    {
        const char* name;
        const char* text;
        Check check;
    };
    // at() throws on an empty list, so a song that failed to load ends the test instead of reading
    // past the end.
    const auto song = [] (KaraokeLibrary& l) -> KaraokeSong& { return l.songs.at (0); };
    // In the list view cases a file without a version counts as version 1, and the value of
    // version 1 is not taken over: 0 and 2 both load as 1. Version 2 keeps its 0.
    const std::vector<Case> cases {
        { "clamps", R"({"version":2,"songs":[{"videoId":"a","transpose":20,"originalKey":14},{"videoId":"b","originalKey":-5,"saved":true}],"page":{"sideWidth":100,"listView":7}})",
          [&] (KaraokeLibrary& l) {
              // An ASSERT leaves just this lambda; the loop still goes on to the save and the
              // second load. The values end at the nearest bound: 20 becomes 12, 14 becomes 11, -5
              // becomes -1, a width of 100 becomes 240 and a list view of 7 becomes 2.
              ASSERT_EQ (l.songs.size(), 2u);
              EXPECT_EQ (l.songs[0].transpose, 12);
              EXPECT_EQ (l.songs[0].originalKey, 11);
              EXPECT_EQ (l.songs[1].originalKey, -1);
              EXPECT_EQ (l.sideWidth, 240);
              EXPECT_EQ (l.listView, 2);
          } },
        { "wide side, huge numbers", R"({"version":2,"songs":[{"videoId":"a","transpose":1e300,"savedAt":-1e30,"originalScale":5000000000,"markers":[{"type":3.7e9},{"type":1,"t":1e308,"value":-1e300}],"scores":[{"total":1e300,"grade":-1e300,"at":1e300}]}],"page":{"sideWidth":5000,"listView":-1e300}})",
          [&] (KaraokeLibrary& l) {
              // Converting a double that does not fit into an integer is undefined in C++, so the
              // loader has to limit such numbers first. -1e30 ends at the smallest int64 and
              // 5000000000 at the largest int.
              ASSERT_EQ (l.songs.size(), 1u);
              auto& s = song (l);
              EXPECT_EQ (s.transpose, 12);
              EXPECT_EQ (s.savedAt, std::numeric_limits<juce::int64>::min());
              EXPECT_EQ (s.originalScale, std::numeric_limits<int>::max());
              // The marker of type 3.7e9 is dropped, not forced into the range of types. The other
              // one stays, with its value raised to the lower limit of its type.
              ASSERT_EQ (s.markers.size(), 1u);
              EXPECT_EQ (s.markers[0].value, 0.5f);
              ASSERT_EQ (s.scores.size(), 1u);
              EXPECT_EQ (s.scores[0].total, 100.0f);
              EXPECT_EQ (s.scores[0].grade, 0);
              EXPECT_EQ (l.sideWidth, 1200);
              EXPECT_EQ (l.listView, 0);
          } },
        { "version 1 list view", R"({"page":{"listView":0,"sideHidden":true}})",
          [] (KaraokeLibrary& l) { EXPECT_EQ (l.listView, 1); EXPECT_TRUE (l.sideHidden); } },
        { "version 1 given", R"({"version":1,"page":{"listView":2}})", [] (KaraokeLibrary& l) { EXPECT_EQ (l.listView, 1); } },
        { "version 2 list view", R"({"version":2,"page":{"listView":0}})", [] (KaraokeLibrary& l) { EXPECT_EQ (l.listView, 0); } },
        { "no page", R"({"version":1,"page":[1]})",
          [] (KaraokeLibrary& l) { EXPECT_EQ (l.listView, 1); EXPECT_EQ (l.sideWidth, 360); EXPECT_TRUE (l.playerOnly); } },
        { "melody ranges", R"({"songs":[{"videoId":"ok","melodyLow":40,"melodyHigh":70,"melodySeconds":12},{"videoId":"low","melodyLow":8,"melodyHigh":70,"melodySeconds":3},{"videoId":"high","melodyLow":40,"melodyHigh":110,"melodySeconds":3},{"videoId":"same","melodyLow":50,"melodyHigh":50,"melodySeconds":3},{"videoId":"edge","melodyLow":12,"melodyHigh":108}]})",
          [] (KaraokeLibrary& l) {
              // A range counts if both ends lie within 12 to 108 and the low end is below the high
              // one. The song "edge" sits on both limits and is accepted.
              ASSERT_EQ (l.songs.size(), 5u);
              EXPECT_EQ (l.songs[0].melodyLow, 40.0f);
              EXPECT_EQ (l.songs[0].melodyHigh, 70.0f);
              EXPECT_EQ (l.songs[0].melodySeconds, 12.0f);
              // The lower end 8, the upper end 110 and the empty range 50 to 50 each reject the
              // whole range, so all three fields go back to 0 and not just the bad one.
              for (size_t i : { 1u, 2u, 3u })
              {
                  EXPECT_EQ (l.songs[i].melodyLow, 0.0f) << i;
                  EXPECT_EQ (l.songs[i].melodyHigh, 0.0f) << i;
                  EXPECT_EQ (l.songs[i].melodySeconds, 0.0f) << i;
              }
              EXPECT_EQ (l.songs[4].melodyHigh, 108.0f);
          } },
        { "markers", R"({"songs":[{"videoId":"m","markers":[{"t":5,"type":5},{"t":1},{"t":4,"type":0,"value":9},{"t":-3,"type":2},{"t":4,"type":1,"value":0.1},"x",{"t":4,"type":4,"value":301}]}]})",
          [&] (KaraokeLibrary& l) {
              const auto& m = song (l).markers;
              // Seven entries give four markers: type 5, the missing type and the bare text are
              // dropped. The rest are sorted by time, with -3 raised to 0, and limited by type: 9
              // becomes 6, 0.1 becomes 0.5 and 301 becomes 300.
              ASSERT_EQ (m.size(), 4u);
              EXPECT_EQ (m[0].t, 0.0);
              EXPECT_EQ (m[0].type, 2);
              EXPECT_EQ (m[0].value, 40.0f) << "the type's default";
              EXPECT_EQ (m[1].type, 0);
              EXPECT_EQ (m[1].value, 6.0f);
              EXPECT_EQ (m[2].type, 1) << "equal times keep the file's order";
              EXPECT_EQ (m[2].value, 0.5f);
              EXPECT_EQ (m[3].value, 300.0f);
          } },
        { "duplicate ids", R"({"songs":[{"videoId":"d","title":"first","saved":true},{"videoId":"d","title":"second","saved":true}]})",
          [&] (KaraokeLibrary& l) { ASSERT_EQ (l.songs.size(), 1u); EXPECT_EQ (song (l).title, "first"); } },
        { "history", R"({"searchHistory":["  a  ","",2,"b","c","d","e","f","g","h","i","j","k","l","m","n","o","p","q","r","s","t","u","v","w"]})",
          [] (KaraokeLibrary& l) {
              // Of 25 entries the empty one is skipped, and the list ends after 20: a, 2 and the
              // 18 letters from b to s. The number 2 is taken as text, and the spaces around a are
              // trimmed.
              ASSERT_EQ (l.searchHistory.size(), 20);
              EXPECT_EQ (l.searchHistory[0], "a");
              EXPECT_EQ (l.searchHistory[1], "2");
              EXPECT_EQ (l.searchHistory[19], "s");
          } },
        { "unsafe ids", R"({"songs":[{"videoId":"a/b","saved":true},{"videoId":"a\"b","saved":true},{"videoId":"","saved":true},{"saved":true},{"videoId":"0123456789abcdef0123456789abcdefX","saved":true},{"videoId":"ok-_9","saved":true}],"queue":[{"videoId":"../x"},{"videoId":"q"},{"title":"none"},{"videoId":"q","title":"again"}]})",
          [] (KaraokeLibrary& l) {
              // Rejected are a slash, a quote, an empty id, a missing id and one of 33 characters.
              // The queue checks ids in the same way but, unlike the songs, may hold the same one
              // twice.
              ASSERT_EQ (l.songs.size(), 1u);
              EXPECT_EQ (l.songs[0].videoId, "ok-_9");
              ASSERT_EQ (l.queue.size(), 2u) << "duplicates are kept";
              EXPECT_EQ (l.queue[1].title, "again");
          } },
        { "types swapped", R"({"songs":[{"videoId":12345,"title":7,"duration":"61.5s","transpose":"3x","saved":"yes","singerTranspose":{"p1":"-20","p2":[1]},"scores":[5,{"singer":1,"total":"88.5"}],"markers":[{"type":"0","t":"2","value":"x"}]}],"queue":[{"videoId":"q","duration":"x"}],"page":{"playerOnly":0,"sideWidth":"700"}})",
          [&] (KaraokeLibrary& l) {
              // Numbers are taken as text and text as numbers as far as its digits go: "61.5s"
              // gives 61.5 and "3x" gives 3. The limits apply after the conversion, so "-20" ends
              // at -12.
              ASSERT_EQ (l.songs.size(), 1u);
              auto& s = song (l);
              EXPECT_EQ (s.videoId, "12345");
              EXPECT_EQ (s.title, "7");
              EXPECT_EQ (s.duration, 61.5);
              EXPECT_EQ (s.transpose, 3);
              EXPECT_TRUE (s.saved);
              EXPECT_EQ (s.singerTranspose.at ("p1"), -12);
              EXPECT_EQ (s.singerTranspose.at ("p2"), 0);
              ASSERT_EQ (s.scores.size(), 2u) << "an element that is no object still gives an entry";
              EXPECT_EQ (s.scores[0].total, 0.0f);
              EXPECT_EQ (s.scores[1].singer, "1");
              EXPECT_EQ (s.scores[1].total, 88.5f);
              ASSERT_EQ (s.markers.size(), 1u);
              EXPECT_EQ (s.markers[0].t, 2.0);
              EXPECT_EQ (s.markers[0].value, 0.0f) << "text that is no number reads as 0";
              EXPECT_EQ (l.queue.at (0).duration, 0.0);
              EXPECT_FALSE (l.playerOnly);
              EXPECT_EQ (l.sideWidth, 700);
          } },
        { "only played", R"({"songs":[{"videoId":"p","title":"Played","duration":30},{"videoId":"k","originalKey":0}]})",
          [] (KaraokeLibrary& l) { EXPECT_EQ (l.songs.size(), 2u); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every case gets a temporary folder of its own, so no file of an earlier case can be
        // loaded.
        LoadedLibrary loaded (c.text);
        c.check (loaded.library);

        // Written back and read again, the library is the same as far as its file goes.
        ASSERT_TRUE (loaded.library.save());
        // The comparison is between texts, because the loaded library may hold songs that saving
        // leaves out. Loading and writing must change nothing any more after the first save.
        const auto written = loaded.library.file.loadFileAsString();
        KaraokeLibrary again (loaded.library.file);
        again.load();
        EXPECT_EQ (again.toJsonText(), written);
        if (juce::String (c.name) == "only played")
        {
            ASSERT_EQ (again.songs.size(), 1u) << "a song that was only played is gone";
            EXPECT_EQ (again.songs[0].videoId, "k");
        }
        if (juce::String (c.name) == "melody ranges")
        {
            // What remains are "ok" and "edge": with their range reset to 0 the three others have
            // nothing that makes them worth keeping.
            EXPECT_EQ (again.songs.size(), 2u) << "rejected ranges are not written back";
        }
    }
}

TEST (KaraokeLibraryFile, ABrokenFileLoadsEmptyAndIsKeptAsideAtTheNextSave)
{
    // Spaces after the closing brace keep the JSON valid, so in the 17 MiB case the size alone can
    // be the reason for refusing the file.
    const std::string big (17 * 1024 * 1024, ' ');
    const std::vector<std::pair<const char*, std::string>> cases {
        { "truncated", R"({"version":2,"songs":[{"videoId":"a","saved":tr)" },
        { "trailing comma", R"({"version":2,"songs":[{"videoId":"a","saved":true},]})" },
        { "17 MiB", "{\"songs\":[{\"videoId\":\"a\",\"saved\":true}]}" + big },
        { "not an object", "[1,2]" },
    };
    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        mireltest::ScopedTempFolder home ("karaoke-broken");
        const auto file = home.folder.getChildFile ("KaraokeLibrary.json");
        // The raw bytes are written without any change to line ends, so that size and content can
        // be compared exactly further down.
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

        KaraokeLibrary library (file);
        library.load();
        EXPECT_TRUE (library.songs.empty());
        EXPECT_EQ (library.toJsonText(), crlf (newLibraryText));
        EXPECT_EQ (file.getSize(), (juce::int64) text.size()) << "loading changes nothing";

        // From here on the library has something to lose: the save has to write the new song and
        // still keep the unreadable text.
        library.songFor ({ "b", {}, {}, 0 }).saved = true;
        ASSERT_TRUE (library.save());
        const auto names = namesIn (home.folder);
        // The sorted list starts with the plain name, as it is the beginning of the other one. The
        // end of the second name varies, so just its start is checked.
        ASSERT_EQ (names.size(), 2) << names.joinIntoString (", ");
        EXPECT_EQ (names[0], "KaraokeLibrary.json");
        ASSERT_TRUE (names[1].startsWith ("KaraokeLibrary.json.broken-"));
        juce::MemoryBlock aside;
        ASSERT_TRUE (home.folder.getChildFile (names[1]).loadFileAsData (aside));
        EXPECT_EQ (aside.toString().toStdString(), text) << "the old file is kept as it was";

        // The file now holds what the first save wrote, so a second copy beside it would mean that
        // every save piles up another one.
        ASSERT_TRUE (library.save());
        EXPECT_EQ (namesIn (home.folder).size(), 2) << "a good file is replaced, not kept aside";
    }
}

TEST (KaraokeLibraryFile, LongTextsAreCutAndTheLargestLibraryIsReadBack)
{
    mireltest::ScopedTempFolder home ("karaoke-largest");
    const auto file = home.folder.getChildFile ("KaraokeLibrary.json");
    // Control characters are what the writer spells longest (six bytes each).
    const juce::String worst = juce::String::repeatedString (juce::String::charToString (1), 300);
    // 12000 characters, well beyond the limit for one text.
    const juce::String longTitle = juce::String::repeatedString ("Title ", 2000);

    KaraokeLibrary library (file);
    auto& first = library.songFor ({ "first", {}, {}, 0 });
    first.title = longTitle;
    first.saved = true;
    first.savedAt = 1;
    // Pushed straight into the queue, past any method that could shorten it, so the cut has to
    // happen on the way through the file.
    library.queue.push_back ({ "queued", longTitle, longTitle, 10.0 });
    library.addSearchHistory (longTitle);
    ASSERT_TRUE (library.save());
    {
        KaraokeLibrary readBack (file);
        readBack.load();
        ASSERT_NE (readBack.findSong ("first"), nullptr);
        EXPECT_EQ (readBack.findSong ("first")->title, longTitle.substring (0, KaraokeLibrary::maxTextLength));
        ASSERT_EQ (readBack.queue.size(), 1u);
        EXPECT_EQ (readBack.queue[0].channel.length(), KaraokeLibrary::maxTextLength);
        EXPECT_EQ (readBack.searchHistory[0].length(), KaraokeLibrary::maxTextLength);
    }

    // Far more than the reader takes, every text as long and as costly as it may be: saved songs
    // (the later ones saved later), songs with a score only, a long queue and a full history.
    for (int i = 0; i < 2400; ++i)
    {
        // Songs with an even number are saved, and a higher number means a later time. This makes
        // song2398 the newest saved song; song2399 is later still but has scores alone.
        auto& song = library.songFor ({ "song" + juce::String (i), {}, {}, 0 });
        song.title = song.channel = worst;
        song.saved = i % 2 == 0;
        song.savedAt = 1000 + i;
        // Eleven singers with one score each: the ten newest stay by age and the oldest as its
        // singer's best, so the list has eleven entries, which is checked again after the file was
        // cut.
        for (int n = 0; n < 11; ++n)
            song.addScore ({ "singer" + juce::String (n), worst, 50.0f + (float) n, 2, (juce::int64) n });
    }
    for (int i = 0; i < 400; ++i)
        library.queue.push_back ({ "queued" + juce::String (i), worst, worst, 10.0 });
    for (int i = 0; i < KaraokeLibrary::maxSearchHistory; ++i)
        library.addSearchHistory (worst + juce::String (i));
    // Makes sure that the test tests something: toJson() gives the library uncut and too large, so
    // it is save() that has to leave songs out.
    const auto full = writeJson (library.toJson(), JsonLayout::multiLine);
    ASSERT_GT ((juce::int64) full.getNumBytesAsUTF8(), KaraokeLibrary::maxFileBytes);

    ASSERT_TRUE (library.save());
    // A file above this size would be refused by the next load(), and the user would then see an
    // empty library.
    EXPECT_LE (file.getSize(), KaraokeLibrary::maxFileBytes);
    KaraokeLibrary readBack (file);
    readBack.load();
    ASSERT_FALSE (readBack.songs.empty()) << "the reader takes what the writer wrote";
    // The songs not saved went first, then the oldest saved ones.
    for (const auto& song : readBack.songs)
        EXPECT_TRUE (song.saved) << song.videoId;
    ASSERT_NE (readBack.findSong ("song2398"), nullptr) << "the newest saved song is kept";
    // Saved too, but with the time 1000 among the oldest, so it had to make room.
    EXPECT_EQ (readBack.findSong ("song0"), nullptr);
    EXPECT_EQ (readBack.findSong ("song2398")->scores.size(), 11u);
    // A file that load() had refused would be kept aside at this save; a single name in the folder
    // shows that it was accepted.
    ASSERT_TRUE (readBack.save());
    EXPECT_EQ (namesIn (home.folder).size(), 1) << "nothing was set aside";
}

TEST (KaraokeLibraryFile, AFailedSaveReturnsFalseAndKeepsWhatWasThere)
{
    mireltest::ScopedTempFolder home ("karaoke-unwritable");

    // A folder where the file belongs.
    const auto inPlace = home.folder.getChildFile ("a").getChildFile ("KaraokeLibrary.json");
    // create() makes the parent folders as well, so KaraokeLibrary.json becomes a folder. The file
    // inside keeps it from being empty and shows later that nothing was removed.
    ASSERT_TRUE (inPlace.getChildFile ("inside").create());
    KaraokeLibrary folderLibrary (inPlace);
    folderLibrary.load();
    folderLibrary.songFor ({ "s", {}, {}, 0 }).saved = true;
    EXPECT_FALSE (folderLibrary.save());
    EXPECT_TRUE (inPlace.getChildFile ("inside").existsAsFile());
    EXPECT_EQ (namesIn (inPlace.getParentDirectory()), juce::StringArray ("KaraokeLibrary.json")) << "no temporary file left";

    // A file where the folder belongs: the folder cannot be made.
    const auto blocker = home.folder.getChildFile ("b");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    // The parent of this path is a plain file, so the folder cannot be created. The blocker has to
    // keep its text.
    KaraokeLibrary noFolder (blocker.getChildFile ("KaraokeLibrary.json"));
    EXPECT_FALSE (noFolder.save());
    EXPECT_EQ (blocker.loadFileAsString(), "x");

    // A folder without write permission (only where permissions hold: not for root).
    if (::geteuid() != 0)
    {
        const auto folder = home.folder.getChildFile ("c");
        const auto file = folder.getChildFile ("KaraokeLibrary.json");
        ASSERT_TRUE (folder.createDirectory());
        KaraokeLibrary library (file);
        library.songFor ({ "s", {}, {}, 0 }).saved = true;
        // The first save succeeds, so that there is a good file which the failing one could
        // damage.
        ASSERT_TRUE (library.save());
        const auto before = file.loadFileAsString();
        ::chmod (folder.getFullPathName().toRawUTF8(), 0555);
        library.songFor ({ "t", {}, {}, 0 }).saved = true;
        // The folder is read-only at this point, so no new file can be made in it. The mode is set
        // back before anything else is checked, as the temporary folder could not be cleared
        // otherwise.
        EXPECT_FALSE (library.save());
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
        EXPECT_EQ (file.loadFileAsString(), before);
        EXPECT_EQ (namesIn (folder), juce::StringArray ("KaraokeLibrary.json"));
    }
}

// Random scores of three singers: after every call the list is the ten newest plus each singer's
// best, and the result says whether the singer's own best was beaten.
TEST (KaraokeSongScores, AddScoreKeepsTheTenNewestAndEachSingersBest)
{
    // A fixed seed, so a failure comes back with the same run and call numbers.
    std::mt19937 random (1234);
    for (int run = 0; run < 40; ++run)
    {
        KaraokeSong song;
        std::vector<KaraokeSong::ScoreEntry> history; // every entry ever added, newest first
        for (int i = 0; i < 60; ++i)
        {
            const juce::String singer = juce::StringArray { "", "a", "b" }[(int) (random() % 3)];
            const float total = (float) (random() % 12) * 5.0f; // few values, so equal totals happen
            // The time rises with every call and is therefore unique within a run, which lets the
            // lists be compared by their times alone.
            const KaraokeSong::ScoreEntry entry { singer, "n", total, 0, 1000 + i };

            const KaraokeSong::ScoreEntry* ownBest = nullptr;
            for (const auto& h : history)
                if (h.singer == singer && (ownBest == nullptr || h.total > ownBest->total))
                    ownBest = &h;
            const bool expectedBest = ownBest == nullptr || total > ownBest->total;
            // Added after the best was looked up: with the new entry already in the history it
            // would be compared with itself and could never count as better.
            history.insert (history.begin(), entry);

            std::map<juce::String, juce::int64> bestAt;
            std::map<juce::String, float> bestTotal;
            // The history runs from newest to oldest and a later find has to be strictly higher,
            // so among equal totals the newest entry stays the singer's best.
            for (const auto& h : history)
                if (! bestTotal.count (h.singer) || h.total > bestTotal[h.singer])
                {
                    bestTotal[h.singer] = h.total;
                    bestAt[h.singer] = h.at;
                }
            std::vector<juce::int64> expected;
            // For example, a singer whose best is the 30th newest entry keeps that one beside the
            // ten newest. An entry that is both new and a best is listed once.
            for (size_t k = 0; k < history.size(); ++k)
                if (k < 10 || bestAt[history[k].singer] == history[k].at)
                    expected.push_back (history[k].at);

            ASSERT_EQ (song.addScore (entry), expectedBest) << "run " << run << " call " << i;
            std::vector<juce::int64> kept;
            for (const auto& s : song.scores)
                kept.push_back (s.at);
            ASSERT_EQ (kept, expected) << "run " << run << " call " << i;
            // Ten new entries and at most one older best for each of the three singers.
            ASSERT_LE (song.scores.size(), 13u);
        }
    }
}

TEST (KaraokeSongScores, BestScoresAndKeyShifts)
{
    KaraokeSong song;
    EXPECT_EQ (song.bestScore(), nullptr);
    EXPECT_TRUE (song.addScore ({ "a", "A", 80.0f, 3, 1 }));
    EXPECT_FALSE (song.addScore ({ "a", "A", 80.0f, 3, 2 })) << "equal is no new best";
    EXPECT_TRUE (song.addScore ({ "b", "B", 90.0f, 4, 3 }));
    EXPECT_TRUE (song.addScore ({ "a", "A", 85.0f, 4, 4 })) << "another singer's higher score does not count";
    EXPECT_EQ (song.bestScore()->at, 3);
    EXPECT_EQ (song.bestScoreOf ("a")->at, 4);
    EXPECT_EQ (song.bestScoreOf ("c"), nullptr);
    song.addScore ({ "b", "B", 90.0f, 4, 5 });
    EXPECT_EQ (song.bestScoreOf ("b")->at, 5) << "the newest among equals";

    song.transpose = 3;
    // Without a singer the song's own shift applies. A singer without an entry gets 0, or the
    // song's shift if the flag is true; an entry of the singer's own is used once there is one.
    EXPECT_EQ (song.transposeFor ({}, false), 3);
    EXPECT_EQ (song.transposeFor ("a", false), 0);
    EXPECT_EQ (song.transposeFor ("a", true), 3);
    song.singerTranspose["a"] = -2;
    EXPECT_EQ (song.transposeFor ("a", false), -2);
    EXPECT_EQ (song.transposeFor ("A", false), 0) << "singer ids are compared exactly";

    // What keeps a song in the file.
    const std::vector<std::function<void (KaraokeSong&)>> keeps {
        [] (KaraokeSong& k) { k.saved = true; },
        [] (KaraokeSong& k) { k.addMarker ({ 1.0, 2, 40.0f }); },
        [] (KaraokeSong& k) { k.transpose = -1; },
        [] (KaraokeSong& k) { k.originalKey = 0; },
        [] (KaraokeSong& k) { k.melodyLow = 40.0f; k.melodyHigh = 41.0f; },
        [] (KaraokeSong& k) { k.singerTranspose["a"] = 0; },
        [] (KaraokeSong& k) { k.addScore ({}); },
    };
    // A song that was merely played: title, length and an empty melody range from 50 to 50 do not
    // count. Each function above adds one thing to it.
    KaraokeSong played;
    played.title = "Played";
    played.duration = 200.0;
    played.melodyLow = 50.0f;
    played.melodyHigh = 50.0f;
    EXPECT_FALSE (played.isWorthKeeping());
    for (size_t i = 0; i < keeps.size(); ++i)
    {
        // Works on a copy, so each reason has to be enough by itself. Even a singer's shift of 0,
        // an original key of 0 and an empty score count, because they differ from having no entry
        // or from the key's default of -1.
        auto kept = played;
        keeps[i] (kept);
        EXPECT_TRUE (kept.isWorthKeeping()) << i;
    }

    // Pairs of marker type and default value. Type 7 lies outside the known ones and falls back to
    // 1.
    const std::vector<std::pair<int, float>> defaults { { 0, 1 }, { 1, 3 }, { 2, 40 }, { 3, 4 }, { 4, 20 }, { 7, 1 } };
    for (const auto& [type, value] : defaults)
        EXPECT_EQ (KaraokeSong::defaultMarkerValue (type), value) << type;
}

TEST (KaraokeLibrarySongs, SavedSongsHistoryAndStableAddresses)
{
    KaraokeLibrary library ({});
    auto* first = &library.songFor ({ "one", "T", {}, 0 });
    // Enough songs to make a container that moves its elements when it grows give the first one a
    // new address. Callers keep such pointers and references while more songs are added.
    for (int i = 0; i < 500; ++i)
        library.songFor ({ "s" + juce::String (i), {}, {}, 0 });
    EXPECT_EQ (&library.songFor ({ "one", {}, {}, 0 }), first) << "addresses stay as songs are appended";
    EXPECT_EQ (library.findSong ("ONE"), nullptr) << "ids are compared exactly";

    library.setSaved ({ "s1", {}, {}, 0 }, true);
    library.setSaved ({ "s2", {}, {}, 0 }, true);
    // setSaved() enters the current time, so the times are overwritten to get a tie. "one" comes
    // first in the library but has the oldest time, and so has to be last in the list.
    library.findSong ("s1")->savedAt = 500;
    library.findSong ("s2")->savedAt = 500;
    library.setSaved ({ "one", {}, {}, 0 }, true);
    first->savedAt = 100;
    auto saved = library.savedSongs();
    ASSERT_EQ (saved.size(), 3u);
    EXPECT_EQ (saved[0]->videoId, "s1") << "library order among equal times";
    EXPECT_EQ (saved[1]->videoId, "s2");
    EXPECT_EQ (saved[2]->videoId, "one");

    library.setSaved ({ "one", {}, {}, 0 }, false);
    EXPECT_EQ (first->savedAt, 100) << "unsaving keeps the time";
    // Taken just before saving, so the song's time must not lie before it; the old value of 100
    // would fail.
    const auto before = juce::Time::currentTimeMillis();
    library.setSaved ({ "one", {}, {}, 0 }, true);
    EXPECT_GE (first->savedAt, before);
    library.setSaved ({ "one", {}, {}, 0 }, true);
    EXPECT_EQ (library.savedSongs().front(), first);

    // setlocale() returns a pointer to text that a later call may overwrite, hence the copy. In
    // the C locale the standard functions change the case of ASCII letters alone, so matching
    // Vietnamese capitals cannot rest on the system's settings.
    const auto previousLocale = std::string (std::setlocale (LC_ALL, nullptr));
    std::setlocale (LC_ALL, "C");
    library.searchHistory = juce::StringArray { "hello", "x", "HELLO", utf8 ("MƯA") };
    // The entry is trimmed, replaces both "hello" and "HELLO", and goes to the front in its new
    // spelling. The next call does the same to the Vietnamese word, and the blank one adds
    // nothing.
    library.addSearchHistory ("  Hello ");
    library.addSearchHistory (utf8 ("mưa"));
    library.addSearchHistory ("   ");
    EXPECT_EQ (library.searchHistory.joinIntoString ("|"), utf8 ("mưa|Hello|x"));
    // The newest comes first and the oldest drop out: of 30 numbers 29 down to 10 remain, and the
    // earlier words are gone.
    for (int i = 0; i < 30; ++i)
        library.addSearchHistory (juce::String (i));
    EXPECT_EQ (library.searchHistory.size(), 20);
    EXPECT_EQ (library.searchHistory[0], "29");
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale (LC_ALL, previousLocale.c_str());
}

// The folder names that takes::takeNameFromTitle makes (and with " (2)") lead back to the song.
TEST (KaraokeLibrarySongs, SongForTakeNameUndoesTheTakeFolderName)
{
    const auto previousLocale = std::string (std::setlocale (LC_ALL, nullptr));
    std::setlocale (LC_ALL, "C");

    // The letter takes two bytes in UTF-8, so this title has 100 characters but 200 bytes. If the
    // folder name is shortened, the song still has to be found by what is left.
    const juce::String long100 = juce::String::repeatedString (utf8 ("Ư"), 100);
    const std::vector<juce::String> titles {
        utf8 ("MƯA NỮA RỒI"), "A/B: C?", "  ..Dots first", utf8 ("x\"#@,;:<>*^|?\\/y"), juce::String ("Tab\there") + juce::String::charToString (7),
        long100, "My Song", "My Song (live)",
    };
    KaraokeLibrary library ({});
    // The id carries the index of the title, which is how the checks below know the right song.
    for (int i = 0; i < (int) titles.size(); ++i)
        library.songFor ({ "v" + juce::String (i), {}, {}, 0 }).title = titles[(size_t) i];

    for (int i = 0; i < (int) titles.size(); ++i)
    {
        const auto folder = takes::takeNameFromTitle (titles[(size_t) i]);
        SCOPED_TRACE (folder);
        ASSERT_TRUE (folder.isNotEmpty());
        // The name as made, with a number, in small letters, and in capitals with spaces around it
        // and a number of two digits. Each has to lead to the same song.
        for (const auto& name : { folder, folder + " (2)", foldCase (folder), " " + folder.toUpperCase() + " (13) " })
        {
            auto* found = library.songForTakeName (name);
            ASSERT_NE (found, nullptr) << name;
            EXPECT_EQ (found->videoId, "v" + juce::String (i)) << name;
        }
    }
    EXPECT_EQ (library.songForTakeName (utf8 ("mưa nữa rồi"))->videoId, "v0") << "Vietnamese capitals fold under C";
    // A number in brackets is the mark of a further take and is dropped; "(live)" is no number and
    // stays part of the title, so the two songs are not mixed up.
    EXPECT_EQ (library.songForTakeName ("My Song (3)")->videoId, "v6");
    EXPECT_EQ (library.songForTakeName ("My Song (live)")->videoId, "v7");
    // The slash, colon and question mark of "A/B: C?" are missing from the folder name, so the
    // title has to be compared in that same reduced form.
    EXPECT_EQ (library.songForTakeName ("AB C")->videoId, "v1");
    EXPECT_EQ (library.songForTakeName ("Unknown"), nullptr);
    // Once the number is gone nothing is left, and an empty name must not match a song.
    EXPECT_EQ (library.songForTakeName (" (2)"), nullptr);

    // Of equal titles the one sung last wins; the first on equal times.
    library.songFor ({ "w1", {}, {}, 0 }).title = "Same";
    library.songFor ({ "w2", {}, {}, 0 }).title = "same";
    library.songFor ({ "w3", {}, {}, 0 }).title = "SAME";
    // The three titles differ in case alone and none has a score yet, so the first in the library
    // is taken.
    EXPECT_EQ (library.songForTakeName ("Same")->videoId, "w1");
    // The lower total has the later time, 50 against 40, which shows that the time of singing
    // decides and not the score.
    library.findSong ("w2")->scores.push_back ({ {}, {}, 10.0f, 0, 50 });
    library.findSong ("w3")->scores.push_back ({ {}, {}, 90.0f, 0, 40 });
    EXPECT_EQ (library.songForTakeName ("Same (4)")->videoId, "w2");

    std::setlocale (LC_ALL, previousLocale.c_str());
}

TEST (KaraokeVideoId, OnlyTheSitesAlphabet)
{
    // Valid are 1 to 32 ASCII letters, digits, hyphens and underscores. The rows test both ends of
    // the length, and characters that would have a meaning in a path or in quoted text.
    const std::vector<std::pair<juce::String, bool>> cases {
        { "dQw4w9WgXcQ", true }, { "a", true }, { "-_", true }, { juce::String::repeatedString ("a", 32), true },
        { juce::String::repeatedString ("a", 33), false }, { "", false }, { "a.b", false }, { "a/b", false },
        { "..", false }, { "a b", false }, { utf8 ("ư"), false }, { "a\"", false }, { "a\\b", false },
    };
    for (const auto& [id, ok] : cases)
        EXPECT_EQ (karaoke::isValidVideoId (id), ok) << id;
}
