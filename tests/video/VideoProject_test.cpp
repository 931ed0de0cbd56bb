// A take's music-video settings: video.json read key by key with its clamps and words, written in
// its key order and read back, the title taken from the folder's name, and a broken or vanished
// store handled without loss.

#include "services/JsonFields.h"
#include "services/JsonWriter.h"
#include "support/TempFolder.h"
#include "video/VideoProject.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using P = VideoProject;

// The text is taken as UTF-8, so accented letters in the rows reach the reader as they would from
// a file. A text that fails to parse is reported with its own words, but the helper goes on and
// still returns a project.
VideoProject read (const char* text)
{
    juce::var json;
    EXPECT_TRUE (parseJsonSafely (juce::String::fromUTF8 (text), json).wasOk()) << text;
    return VideoProject::fromJson (json);
}

// Every field, for comparing whole projects.
juce::String describe (const VideoProject& p)
{
    // Two projects count as equal below when these texts match, so a new setting has to be added
    // here or the round trip would not notice that it was lost.
    juce::StringArray s;
    s.add (juce::String ((int) p.background));
    s.add (p.scene);
    // Neither this bar nor the closing semicolon is in the character pool of the random round
    // trip, so a separator cannot be mistaken for text there.
    s.add (p.files.joinIntoString ("|"));
    for (bool b : { p.slowZoom, p.blur, p.animate, p.spectrumMiddle, p.serifTitle, p.vinyl, p.showPerformer, p.showScore,
                    p.watermark, p.showProgress })
        s.add (b ? "1" : "0");
    // Neighbouring floats near 0.5 lie about 0.00000006 apart, so nine decimals tell them apart;
    // smaller values are compared exactly after the round trip.
    s.add (juce::String (p.dim, 9));
    s.add (p.templateId);
    s.add (juce::String ((int) p.spectrum));
    // Widening the unsigned colour first keeps it positive, so white prints as ffffffff.
    s.add (juce::String::toHexString ((juce::int64) p.spectrumColour));
    s.add (juce::String (p.titleScale, 9));
    s.add (p.title);
    s.add (p.performer);
    s.add (p.intro);
    s.add (juce::String (p.introSeconds, 12));
    s.add (juce::String ((int) p.ratio));
    s.add (juce::String (p.quality));
    s.add (juce::String ((int) p.range));
    s.add (juce::String (p.rangeStart, 12));
    return s.joinIntoString (";");
}

// Gives the keys in the order they were added, because a NamedValueSet keeps that order; the key
// order test rests on this. The value must hold an object, since the pointer is used without a
// check.
juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    for (const auto& p : object.getDynamicObject()->getProperties())
        keys.add (p.name.toString());
    return keys;
}
} // namespace

TEST (VideoProject, KeysReadByTheirRules)
{
    // One small JSON text and what must hold after reading it. The checks use EXPECT, so a failing
    // row does not stop the rows after it.
    struct Row
    {
        const char* json;
        std::function<void (const VideoProject&)> check;
    };
    // Numbers outside a range move to its nearer end: dim 0.9 becomes 0.7 and titleScale 0.1
    // becomes 0.55. rangeStart is not clamped, so -5 stays -5. A quality of 1080 gives 1 whether
    // it comes as a whole number, a decimal or a text. An unknown range word gives best, although
    // a missing key gives full. Colours are read from their hex digits, so the dashes in
    // "FF-00-ff-0A" are skipped.
    const Row rows[] = {
        { R"({"dim": 0.9})", [] (const P& p) { EXPECT_EQ (p.dim, 0.7f); } },
        { R"({"dim": -1})", [] (const P& p) { EXPECT_EQ (p.dim, 0.0f); } },
        { R"({"dim": "0.5 and more"})", [] (const P& p) { EXPECT_EQ (p.dim, 0.5f); } },
        { R"({"titleScale": 2})", [] (const P& p) { EXPECT_EQ (p.titleScale, 1.3f); } },
        { R"({"titleScale": 0.1})", [] (const P& p) { EXPECT_EQ (p.titleScale, 0.55f); } },
        { R"({"introSeconds": -3})", [] (const P& p) { EXPECT_EQ (p.introSeconds, 0.0); } },
        { R"({"introSeconds": 4.5})", [] (const P& p) { EXPECT_EQ (p.introSeconds, 4.5); } },
        { R"({"rangeStart": -5})", [] (const P& p) { EXPECT_EQ (p.rangeStart, -5.0); } },
        { R"({})", [] (const P& p) {
              // An empty object shows the value taken for a missing key, which need not be the one
              // a new project starts with.
              EXPECT_EQ (p.rangeStart, -1.0);
              EXPECT_EQ (p.quality, 0);
              EXPECT_EQ (p.range, P::Range::full);
              EXPECT_EQ (p.spectrumColour, 0u); // a fresh project's is white; a file's without the key automatic
              EXPECT_EQ (p.dim, 0.25f);
              EXPECT_EQ (p.titleScale, 1.0f);
              EXPECT_EQ (p.scene, "night-drive");
              EXPECT_EQ (p.templateId, "minimal");
          } },
        { R"({"quality": 720})", [] (const P& p) { EXPECT_EQ (p.quality, 0); } },
        { R"({"quality": "1080"})", [] (const P& p) { EXPECT_EQ (p.quality, 1); } },
        { R"({"quality": 1080.0})", [] (const P& p) { EXPECT_EQ (p.quality, 1); } },
        { R"({"range": "best"})", [] (const P& p) { EXPECT_EQ (p.range, P::Range::best); } },
        { R"({"range": "xyz"})", [] (const P& p) { EXPECT_EQ (p.range, P::Range::best); } },
        { R"({"range": "30s"})", [] (const P& p) { EXPECT_EQ (p.range, P::Range::thirtySeconds); } },
        { R"({"range": "full"})", [] (const P& p) { EXPECT_EQ (p.range, P::Range::full); } },
        { R"({"spectrumColour": "#ff00ff00"})", [] (const P& p) { EXPECT_EQ (p.spectrumColour, 0xff00ff00u); } },
        { R"({"spectrumColour": "ff00ff00"})", [] (const P& p) { EXPECT_EQ (p.spectrumColour, 0xff00ff00u); } },
        { R"({"spectrumColour": "FF-00-ff-0A"})", [] (const P& p) { EXPECT_EQ (p.spectrumColour, 0xff00ff0au); } },
        { R"({"spectrumColour": ""})", [] (const P& p) { EXPECT_EQ (p.spectrumColour, 0u); } },
        { R"({"slowZoom": false, "blur": true, "animate": false, "spectrumMiddle": true, "serifTitle": true,
              "vinyl": true, "showPerformer": false, "showScore": false, "watermark": false, "showProgress": false})",
          [] (const P& p) {
              EXPECT_FALSE (p.slowZoom);
              EXPECT_TRUE (p.blur);
              EXPECT_FALSE (p.animate);
              EXPECT_TRUE (p.spectrumMiddle);
              EXPECT_TRUE (p.serifTitle);
              EXPECT_TRUE (p.vinyl);
              EXPECT_FALSE (p.showPerformer);
              EXPECT_FALSE (p.showScore);
              EXPECT_FALSE (p.watermark);
              EXPECT_FALSE (p.showProgress);
          } },
        { R"({"slowZoom": null, "animate": 0, "showScore": "1", "title": null})", [] (const P& p) {
              // Values that are not booleans are converted and not refused: null and 0 read as
              // false, the text "1" as true, and a null title as an empty one.
              EXPECT_FALSE (p.slowZoom);
              EXPECT_FALSE (p.animate);
              EXPECT_TRUE (p.showScore);
              EXPECT_EQ (p.title, "");
          } },
        { R"({"title": 12, "performer": "Lan", "intro": "Một bài hát", "scene": "sea", "template": "neon"})",
          [] (const P& p) {
              // A number where a text belongs is turned into its text.
              EXPECT_EQ (p.title, "12");
              EXPECT_EQ (p.performer, "Lan");
              // Only text beyond ASCII needs fromUTF8 here; a juce::String built straight from a
              // char pointer expects plain ASCII.
              EXPECT_EQ (p.intro, juce::String::fromUTF8 ("Một bài hát"));
              EXPECT_EQ (p.scene, "sea");
              EXPECT_EQ (p.templateId, "neon");
          } },
        { R"({"files": ["/a/one.jpg", "/b/two.png"]})", [] (const P& p) {
              // The paths keep their order. The row after this one gives a bare text in place of
              // the array, which leaves the list empty and does not become a single entry.
              EXPECT_EQ (p.files, juce::StringArray ({ "/a/one.jpg", "/b/two.png" }));
          } },
        { R"({"files": "/a/one.jpg"})", [] (const P& p) { EXPECT_TRUE (p.files.isEmpty()); } },
    };
    for (const auto& row : rows)
    {
        // The trace adds the row's JSON to a failure raised inside the lambda, which would
        // otherwise name only the check.
        SCOPED_TRACE (row.json);
        row.check (read (row.json));
    }

    // The words of the three choices, exact and case-sensitive; any other word is the first.
    const struct
    {
        // The numbers are the enum values expected from the word when it stands under each of the
        // three keys.
        const char* word;
        int background, spectrum, ratio;
    } words[] = {
        { "scene", 0, 0, 0 },  { "image", 1, 0, 0 }, { "slideshow", 2, 0, 0 }, { "video", 3, 0, 0 }, { "bars", 0, 0, 0 },
        { "wave", 0, 1, 0 },   { "ring", 0, 2, 0 },  { "none", 0, 3, 0 },      { "9:16", 0, 0, 0 },  { "4:5", 0, 0, 1 },
        { "1:1", 0, 0, 2 },    { "16:9", 0, 0, 3 },  { "Image", 0, 0, 0 },     { "WAVE", 0, 0, 0 },  { "16:10", 0, 0, 0 },
        { "", 0, 0, 0 },
    };
    // Every word is put under all three keys at once, so a word known to one choice also tests the
    // other two with an unknown one: "wave" gives spectrum 1 while background and ratio fall back
    // to 0.
    for (const auto& w : words)
    {
        // toString adds the quotes, so the text put together below is valid JSON even for the
        // empty word.
        const auto word = juce::JSON::toString (juce::String (w.word));
        const auto p = read (("{\"background\": " + word + ", \"spectrum\": " + word + ", \"ratio\": " + word + "}").toRawUTF8());
        EXPECT_EQ ((int) p.background, w.background) << w.word;
        EXPECT_EQ ((int) p.spectrum, w.spectrum) << w.word;
        EXPECT_EQ ((int) p.ratio, w.ratio) << w.word;
    }

    // A root that parses but is no object gives a fresh project. That differs from an empty object
    // in at least the colour: white here, 0 there.
    const auto defaults = describe (VideoProject());
    for (const char* root : { "[1]", "\"x\"", "3", "null" })
        EXPECT_EQ (describe (read (root)), defaults) << root;
}

TEST (VideoProject, WrittenInTheTablesOrderAndReadBackEqual)
{
    mireltest::ScopedTempFolder tmp ("mirel-video-project");
    ASSERT_TRUE (VideoProject().save (tmp.folder));
    const auto file = tmp.folder.getChildFile ("video.json");
    // The raw bytes are looked at before parsing, since a parser may skip a byte-order mark
    // without a word.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    ASSERT_GT (bytes.getSize(), 3u);
    EXPECT_EQ (bytes[0], '{'); // no byte-order mark
    juce::var json;
    ASSERT_TRUE (parseJsonFile (file, json).wasOk());
    // The lists are compared in order, so a key that is added, renamed or moved fails here and has
    // to be entered at its place.
    EXPECT_EQ (keysOf (json), juce::StringArray ({ "version", "background", "scene", "files", "slowZoom", "blur", "animate", "dim",
                                                   "template", "spectrum", "spectrumMiddle", "spectrumColour", "serifTitle",
                                                   "titleScale", "vinyl", "title", "performer", "showPerformer", "showScore",
                                                   "intro", "introSeconds", "showProgress", "rangeStart", "watermark", "ratio",
                                                   "quality", "range" }));
    EXPECT_EQ (json["version"], juce::var (1));
    EXPECT_EQ (json["spectrumColour"].toString(), "ffffffff");
    // The file holds the height in lines, not the index kept in the project: 0 is written as 720
    // and 1 as 1080. It has to be a number, not a text.
    EXPECT_TRUE (json["quality"].isInt());
    EXPECT_EQ (json["quality"], juce::var (720));
    EXPECT_EQ (json["range"].toString(), "full");
    EXPECT_EQ ((double) json["rangeStart"], -1.0);
    EXPECT_EQ (json["template"].toString(), "minimal");
    EXPECT_EQ (json["background"].toString(), "scene");
    EXPECT_EQ (json["spectrum"].toString(), "bars");
    EXPECT_EQ (json["ratio"].toString(), "9:16");
    EXPECT_TRUE (json["files"].isArray());

    VideoProject clear;
    // The leading zeros must survive, so the colour is written with eight digits. Only the value 0
    // is written as an empty text, which the reader turns back into 0.
    clear.spectrumColour = 0x00ff00ff;
    EXPECT_EQ (clear.toJson()["spectrumColour"].toString(), "00ff00ff");
    clear.spectrumColour = 0;
    EXPECT_EQ (clear.toJson()["spectrumColour"].toString(), "");
    clear.quality = 1;
    EXPECT_EQ (clear.toJson()["quality"], juce::var (1080));

    // The fixed seed gives the same 200 projects in every run, so the index printed on a failure
    // can be reproduced.
    juce::Random random (179);
    const auto someText = [&] {
        juce::String s;
        const juce::juce_wchar pool[] = { 'a', 'Z', ' ', '"', '\\', '\n', 0x1ea1, 0x0111, 0x1f3a4, '/', ':' };
        // Lengths run from 0 to 11, so empty texts take part too.
        for (int i = random.nextInt (12); --i >= 0;)
            s += pool[random.nextInt ((int) std::size (pool))];
        return s;
    };
    for (int i = 0; i < 200; ++i)
    {
        VideoProject p;
        p.background = (P::Background) random.nextInt (4);
        p.scene = someText();
        for (int n = random.nextInt (4); --n >= 0;)
            p.files.add (someText());
        p.slowZoom = random.nextBool();
        p.blur = random.nextBool();
        p.animate = random.nextBool();
        // nextFloat stays below 1, so dim and, further down, titleScale fall within the limits the
        // reader clamps to. A changed value then comes from writing or reading and not from a
        // clamp.
        p.dim = random.nextFloat() * 0.7f;
        p.templateId = someText();
        p.spectrum = (P::Visual) random.nextInt (4);
        p.spectrumMiddle = random.nextBool();
        p.spectrumColour = (juce::uint32) random.nextInt();
        p.serifTitle = random.nextBool();
        p.vinyl = random.nextBool();
        p.titleScale = 0.55f + random.nextFloat() * 0.75f;
        p.title = someText();
        p.performer = someText();
        p.intro = someText();
        p.showPerformer = random.nextBool();
        p.showScore = random.nextBool();
        p.watermark = random.nextBool();
        // Half of the projects get the plain 0 and the others a fraction with many digits, to try
        // both forms of number.
        p.introSeconds = random.nextBool() ? 0.0 : random.nextDouble() * 600.0;
        p.showProgress = random.nextBool();
        p.ratio = (P::Ratio) random.nextInt (4);
        p.quality = random.nextInt (2);
        p.range = (P::Range) random.nextInt (3);
        // Either the value of a missing key or a time in whole milliseconds from 0 to 599.999 s.
        p.rangeStart = random.nextBool() ? -1.0 : random.nextInt (600000) / 1000.0;

        ASSERT_TRUE (p.save (tmp.folder));
        const auto back = VideoProject::loadForTake (tmp.folder);
        ASSERT_EQ (describe (back), describe (p)) << i;
        // The text above rounds to nine decimals; these two compare the floats themselves, so a
        // tiny dim cannot lose digits unseen.
        EXPECT_EQ (back.dim, p.dim);
        EXPECT_EQ (back.titleScale, p.titleScale);
        EXPECT_NEAR (back.introSeconds, p.introSeconds, 1e-12);
    }
    // Every save replaced the same file.
    EXPECT_EQ (tmp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 1);
}

TEST (VideoProject, WithoutAFileTheTitleComesFromTheFolderName)
{
    mireltest::ScopedTempFolder tmp ("mirel-video-title");
    // A closed bracket group at the end is dropped, and in "Song (2) (live)" both go. An unclosed
    // bracket stays, and so does a name that is nothing but brackets. A folder named "Take" with a
    // date and time gives no title.
    const struct
    {
        const char* folder;
        const char* title;
    } rows[] = {
        { "Take 2025-01-02 10-11-12", "" },
        { "Ballad (acoustic)", "Ballad" },
        { "Ballad (acoustic", "Ballad (acoustic" },
        { "My song (live)", "My song" },
        { "(live)", "(live)" },
        { "Song (2) (live)", "Song" },
        { "Plain name", "Plain name" },
    };
    for (const auto& row : rows)
    {
        const auto folder = tmp.folder.getChildFile (row.folder);
        ASSERT_TRUE (folder.createDirectory());
        EXPECT_EQ (VideoProject::loadForTake (folder).title, row.title) << row.folder;
    }

    // This folder was made by the loop above and had no video.json until now. Once one is saved,
    // its empty title wins over the folder's name, so a title the user cleared does not come back.
    const auto named = tmp.folder.getChildFile ("My song (live)");
    VideoProject untitled;
    ASSERT_TRUE (untitled.save (named));
    EXPECT_EQ (VideoProject::loadForTake (named).title, "");
}

TEST (VideoProject, ABrokenStoreIsKeptAsideAndAVanishedTakeStaysGone)
{
    mireltest::ScopedTempFolder tmp ("mirel-video-broken");
    const auto take = tmp.folder.getChildFile ("Ballad (live)");
    ASSERT_TRUE (take.createDirectory());
    const auto file = take.getChildFile ("video.json");
    // The bytes 0xff and 0xfe cannot occur in valid UTF-8, while everything around them is
    // well-formed JSON. The array has no closing zero, so sizeof is exactly the length of the
    // file.
    const char broken[] = { '{', '"', 't', 'i', 't', 'l', 'e', '"', ':', '"', (char) 0xff, (char) 0xfe, '"', '}' };
    ASSERT_TRUE (file.replaceWithData (broken, sizeof (broken)));

    const auto loaded = VideoProject::loadForTake (take);
    // The braces make a void var, not an empty object, so this follows the rule for roots that are
    // no object.
    EXPECT_EQ (describe (loaded), describe (VideoProject::fromJson ({}))); // defaults; no title from the name
    ASSERT_TRUE (loaded.save (take));
    // The copy is looked for after the save, by pattern, because the end of its name differs from
    // copy to copy.
    const auto aside = take.findChildFiles (juce::File::findFiles, false, "video.json.broken-*");
    ASSERT_EQ (aside.size(), 1);
    juce::MemoryBlock kept;
    ASSERT_TRUE (aside[0].loadFileAsData (kept));
    EXPECT_EQ (kept, juce::MemoryBlock (broken, sizeof (broken)));
    juce::var json;
    EXPECT_TRUE (parseJsonFile (file, json).wasOk());
    EXPECT_TRUE (isJsonObject (json));

    // A store that reads is replaced without a copy; a root that is no object is kept too.
    ASSERT_TRUE (loaded.save (take));
    EXPECT_EQ (take.findChildFiles (juce::File::findFiles, false, "video.json.broken-*").size(), 1);
    ASSERT_TRUE (file.replaceWithText ("[1]"));
    ASSERT_TRUE (loaded.save (take));
    // The second copy is made moments after the first, and the count reaches 2 only if it gets a
    // name of its own and does not replace the first.
    EXPECT_EQ (take.findChildFiles (juce::File::findFiles, false, "video.json.broken-*").size(), 2);

    // The folder is made and then removed, as when a take is deleted while its settings are still
    // open. The save must fail and must not bring the folder back; a File without a path is
    // refused as well.
    const auto gone = tmp.folder.getChildFile ("Deleted take");
    ASSERT_TRUE (gone.createDirectory());
    ASSERT_TRUE (gone.deleteRecursively());
    EXPECT_FALSE (loaded.save (gone));
    EXPECT_FALSE (gone.exists());
    EXPECT_FALSE (loaded.save (juce::File()));
}

TEST (VideoProject, RatioTextsAndFrameSizes)
{
    const struct
    {
        // The last row holds a value outside the enum. Its text falls back to "9:16", but its
        // frame is a square of the shorter side.
        P::Ratio ratio;
        const char* text;
        int w1080, h1080, w720, h720;
    } rows[] = {
        { P::Ratio::portrait9x16, "9:16", 1080, 1920, 720, 1280 },
        { P::Ratio::portrait4x5, "4:5", 1080, 1350, 720, 900 },
        { P::Ratio::square, "1:1", 1080, 1080, 720, 720 },
        { P::Ratio::landscape16x9, "16:9", 1920, 1080, 1280, 720 },
        { (P::Ratio) 7, "9:16", 1080, 1080, 720, 720 },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (ratioText (row.ratio), row.text);
        // The quality index sets the shorter side, 1080 for 1 and 720 for 0, and the ratio sets
        // the other: 4:5 at 720 gives 720 x 5 / 4 = 900.
        const auto high = videoFrameSize (row.ratio, 1), low = videoFrameSize (row.ratio, 0);
        EXPECT_EQ (high.width, row.w1080) << row.text;
        EXPECT_EQ (high.height, row.h1080) << row.text;
        EXPECT_EQ (low.width, row.w720) << row.text;
        EXPECT_EQ (low.height, row.h720) << row.text;
    }
}
