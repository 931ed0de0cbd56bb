/*
 * Runs pkunpack::unpackPack on zips that makeZip builds from short JSON entry lists, with a temp
 * folder for each test. One test unpacks a good pack, one goes through archives that must be
 * refused and compares the folder tree before and after, and one takes the total size past the
 * pack limit. Results are judged by the return value and by the files then found on disk.
 */
#include "sfx/PkPackUnpack.h"

#include "PkTestZips.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace
{
// Every file and folder under the folder, by path.
juce::StringArray everythingUnder (const juce::File& folder)
{
    juce::StringArray paths;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, true))
        paths.add (f.getFullPathName());
    // The first search passes over hidden entries, so this one adds the names that begin with a
    // dot; a path found by both is kept once.
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, ".*"))
        paths.addIfNotAlreadyThere (f.getFullPathName());
    paths.sort (false);
    return paths;
}
} // namespace

TEST (PkPackUnpack, GoodPackGivesRegularFiles)
{
    mireltest::ScopedTempFolder temp ("pk-unpack");
    const auto zip = mireltest::makeZip (temp.folder.getChildFile ("p.zip"),
                                         R"([{"name": "a.ogg", "text": "first"}, {"name": "sub/b.ogg", "zeros": 100000, "deflate": true},
                                             {"name": "a.ogg", "text": "again"}])");
    const auto out = temp.folder.getChildFile ("out");
    ASSERT_TRUE (pkunpack::unpackPack (zip, out, {}));
    // The pack names a.ogg twice: the later entry replaces the earlier one, and a repeated name is
    // no ground for refusal.
    EXPECT_EQ (out.getChildFile ("a.ogg").loadFileAsString(), "again");
    EXPECT_EQ (out.getChildFile ("sub/b.ogg").getSize(), 100000);
    // A stop request ends it.
    EXPECT_FALSE (pkunpack::unpackPack (zip, temp.folder.getChildFile ("stopped"), [] { return true; }));
}

// Each archive is refused whole, and nothing is written outside the folder it unpacks into.
TEST (PkPackUnpack, BadArchivesAreRefused)
{
    mireltest::ScopedTempFolder temp ("pk-unpack");
    const auto sentinel = temp.folder.getChildFile ("x.ogg");
    ASSERT_TRUE (sentinel.replaceWithText ("sentinel"));
    juce::StringArray many;
    for (int i = 0; i < 1001; ++i)
        many.add ("{\"name\": \"s" + juce::String (i) + ".ogg\", \"text\": \"x\"}");

    struct Case
    {
        const char* what;
        juce::String entries;
    };
    // JSON turns each doubled backslash of the raw strings into one, so that entry is named
    // a\..\b.ogg. 68157440 is 65 * 1048576; in the row with statedSize the headers say 16 instead,
    // so the real size shows up only on inflating.
    const Case cases[] = {
        { "no entries", "[]" },
        { "parent step", R"([{"name": "ok.ogg", "text": "x"}, {"name": "../x.ogg", "text": "evil"}])" },
        { "absolute", R"([{"name": "/abs.ogg", "text": "evil"}])" },
        { "backslashes", R"([{"name": "a\\..\\b.ogg", "text": "evil"}])" },
        { "home folder", R"([{"name": "~root/x.ogg", "text": "evil"}])" },
        { "link, then through it", R"([{"name": "link", "link": "/etc"}, {"name": "link/passwd", "text": "evil"}])" },
        { "65 MiB from a few KiB", R"([{"name": "big.ogg", "zeros": 68157440, "deflate": true}])" },
        { "1,001 entries", "[" + many.joinIntoString (",") + "]" },
        { "size understated", R"([{"name": "u.ogg", "zeros": 68157440, "deflate": true, "statedSize": 16}])" },
        { "a link to a sound of the pack", R"([{"name": "a.ogg", "text": "x"}, {"name": "b.ogg", "link": "a.ogg"}])" },
        { "not a zip", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto work = temp.folder.getChildFile ("work");
        work.deleteRecursively();
        ASSERT_TRUE (work.createDirectory());
        auto zip = work.getChildFile ("p.zip");
        if (c.entries.isEmpty())
        {
            ASSERT_TRUE (zip.replaceWithText ("PK\x03\x04 not really"));
        }
        else
            mireltest::makeZip (zip, c.entries);
        // Taken after the zip is made, so that p.zip does not count as new. Seen from work/pack,
        // the entry ../x.ogg names work/x.ogg, which would be a new path outside out. The lists
        // hold paths alone and cannot show an overwritten file, hence the sentinel's text.
        const auto before = everythingUnder (temp.folder);
        const auto out = work.getChildFile ("pack");
        EXPECT_FALSE (pkunpack::unpackPack (zip, out, {}));
        EXPECT_EQ (sentinel.loadFileAsString(), "sentinel");
        // Whatever was written lies in the pack's folder.
        for (const auto& path : everythingUnder (temp.folder))
            if (! before.contains (path))
            {
                EXPECT_TRUE (juce::File (path) == out || juce::File (path).isAChildOf (out)) << path;
            }
        // A refused archive may leave files in out, but no symbolic link and nothing above
        // maxEntryBytes. If out was never created, there is nothing to loop over.
        for (const auto& f : out.findChildFiles (juce::File::findFiles, true))
        {
            EXPECT_FALSE (f.isSymbolicLink()) << f.getFullPathName();
            EXPECT_LE (f.getSize(), pkunpack::maxEntryBytes) << f.getFullPathName();
        }
    }
}

namespace
{
// A folder that does not exist counts as 0 bytes, the same as an empty one.
juce::int64 bytesUnder (const juce::File& folder)
{
    juce::int64 total = 0;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*"))
        total += f.getSize();
    return total;
}
} // namespace

// Entries each within the entry limit but together past the pack limit: refused from the sizes
// they declare before anything is written, and by the bytes inflated when they understate them.
TEST (PkPackUnpack, APacksTotalSizeIsLimited)
{
    mireltest::ScopedTempFolder temp ("pk-unpack");
    juce::StringArray nine;
    for (int i = 0; i < 9; ++i)
        nine.add ("{\"name\": \"s" + juce::String (i) + ".ogg\", \"zeros\": 62914560, \"deflate\": true}");
    const auto declared = mireltest::makeZip (temp.folder.getChildFile ("nine.zip"), "[" + nine.joinIntoString (",") + "]");
    ASSERT_LT (declared.getSize(), 1024 * 1024);
    const auto out = temp.folder.getChildFile ("nine");
    EXPECT_FALSE (pkunpack::unpackPack (declared, out, {}));
    EXPECT_EQ (bytesUnder (out), 0);

    // Three 1 MiB entries that claim 16 bytes each, against a 2 MiB pack limit.
    const auto understated = mireltest::makeZip (temp.folder.getChildFile ("three.zip"),
        R"([{"name": "a.ogg", "zeros": 1048576, "deflate": true, "statedSize": 16},
            {"name": "b.ogg", "zeros": 1048576, "deflate": true, "statedSize": 16},
            {"name": "c.ogg", "zeros": 1048576, "deflate": true, "statedSize": 16}])");
    // The three headers together declare 48 bytes, and each entry's real 1048576 bytes stay below
    // the 2 MiB entry limit. What ends the unpacking is the running total of inflated bytes, since
    // 3145728 is more than 2097152.
    const pkunpack::Limits small { 1000, 2 * 1024 * 1024, 2 * 1024 * 1024 };
    const auto stopped = temp.folder.getChildFile ("three");
    EXPECT_FALSE (pkunpack::unpackPack (understated, stopped, {}, small));
    EXPECT_LE (bytesUnder (stopped), small.packBytes);
    // Within the limits the same zip unpacks whole.
    EXPECT_TRUE (pkunpack::unpackPack (understated, temp.folder.getChildFile ("whole"), {}, { 1000, 2 * 1024 * 1024, 4 * 1024 * 1024 }));
    // A wrong stated size is not refused in itself: with room for 4 MiB, all three entries come
    // out at their full 1048576 bytes, not at 16.
    EXPECT_EQ (bytesUnder (temp.folder.getChildFile ("whole")), 3 * 1048576);
}
