/*
 * Drives CameraLibrary from both of its inputs: catalogues built as JSON text and handed to
 * parseCatalog or left as a cached file, and files laid out in a folder under the fixture's
 * temporary folder. Nothing is downloaded; where a download would have left a file, the test
 * writes one under the expected name and then asks the library what it finds. A catalogue has to
 * be taken before the lookups by id mean anything, and a second one for the same library needs a
 * higher version. Tests share no library or folder, so they can run in any order.
 */
#include "CameraLibraryRig.h"

#include <sys/stat.h>
#include <sys/time.h>

namespace
{
using mrcam::CameraLibrary;
using mireltest::CatalogText;

// Both hashes are 64 lower-case hexadecimal digits and differ within their first 16, the part that
// appears in file names. The names expected below, such as landscape-0123456789abcdef.mp4,
// therefore tell which hash a file belongs to.
const juce::String hashA = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const juce::String hashB = "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210";

class CameraLibraryCatalog : public ::testing::Test
{
protected:
    // Gives the path without creating the folder, so a test can also see how the library behaves
    // before it exists.
    juce::File libraryFolder() const { return temp.folder.getChildFile ("Library"); }

    // Sets the file's modification time to seconds after an old fixed time.
    static void age (const juce::File& file, int seconds)
    {
        // The two entries are the access and the modification time. Fixed times make the order of
        // two files independent of how fast they were written: age (file, 0) and age (other, 100)
        // are exactly 100 seconds apart.
        const struct timeval times[2] = { { 1600000000 + seconds, 0 }, { 1600000000 + seconds, 0 } };
        ASSERT_EQ (::utimes (file.getFullPathName().toRawUTF8(), times), 0);
    }

    // /proc/self/io's count of bytes this process read.
    static juce::int64 bytesRead()
    {
        // The rchar figure counts what passed through read calls of the whole process, even when
        // it came from the page cache, so it is meaningful as a difference between two calls.
        // Loading this file adds a little to it as well.
        const auto lines = juce::StringArray::fromLines (juce::File ("/proc/self/io").loadFileAsString());
        for (const auto& line : lines)
            if (line.startsWith ("rchar:"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        return -1;
    }

    // As a member it is destroyed after the locals of the test body, so the folder outlives each
    // library that points into it.
    mireltest::ScopedTempFolder temp { "mirel-camera-library" };
};

// One row of the entry checks. With itemKept true, an empty keptVariant means that exactly one
// variant is left; with itemKept false it is not looked at.
struct ValidationCase
{
    const char* what;
    juce::String id;
    juce::String variants; // members of "variants"
    bool itemKept;
    juce::String keptVariant; // a variant that must be there, or empty
};
} // namespace

TEST_F (CameraLibraryCatalog, EntriesThatFailTheirChecksAreDroppedOneByOne)
{
    const auto good = CatalogText::variant ("bg/a.mp4", hashA, 100);
    // Puts a valid portrait variant beside the one under test, so the item survives when the
    // tested one is dropped. For "short", the landscape with a 63-digit hash goes, the portrait
    // stays, and a count of 1 proves it.
    const auto with = [&] (const juce::String& name, const juce::String& variant) {
        return "\"portrait\": " + good + ", \"" + name + "\": " + variant;
    };
    // Limits are tested on both sides: ids of 64 and 65 characters, hashes of 63 and 65 digits,
    // and 209715200 bytes (200 * 1024 * 1024) against one more. Each id must be unique, because a
    // later item with a known id is dropped. The four backslashes of the backslash key become two
    // in the JSON text and one after parsing.
    const ValidationCase cases[] = {
        { "id of 1 character", "a", "\"landscape\": " + good, true, "landscape" },
        { "id of 64 characters", juce::String::repeatedString ("a", 64), "\"landscape\": " + good, true, "landscape" },
        { "id of 65 characters", juce::String::repeatedString ("b", 65), "\"landscape\": " + good, false, {} },
        { "upper-case letter in the id", "bG.one", "\"landscape\": " + good, false, {} },
        { "id starting with a dot", ".hidden", "\"landscape\": " + good, false, {} },
        { "id holding ..", "a..b", "\"landscape\": " + good, false, {} },
        { "id with a slash", "a/b", "\"landscape\": " + good, false, {} },
        { "sha256 in upper case", "upper", with ("landscape", CatalogText::variant ("x.mp4", hashB.toUpperCase(), 5)), true, "landscape" },
        { "sha256 of 63 characters", "short", with ("landscape", CatalogText::variant ("x.mp4", hashB.dropLastCharacters (1), 5)), true, {} },
        { "sha256 of 65 characters", "long", with ("landscape", CatalogText::variant ("x.mp4", hashB + "0", 5)), true, {} },
        { "sha256 not hexadecimal", "nothex", with ("landscape", CatalogText::variant ("x.mp4", hashB.replace ("f", "g"), 5)), true, {} },
        { "200 MiB", "largest", with ("landscape", CatalogText::variant ("x.mp4", hashB, 209715200)), true, "landscape" },
        { "200 MiB and a byte", "toolarge", with ("landscape", CatalogText::variant ("x.mp4", hashB, 209715201)), true, {} },
        { "0 bytes", "empty", with ("landscape", CatalogText::variant ("x.mp4", hashB, 0)), true, {} },
        { "key with ..", "dots", with ("landscape", CatalogText::variant ("bg/../x.mp4", hashB, 5)), true, {} },
        { "key with a backslash", "backslash", with ("landscape", CatalogText::variant ("bg\\\\x.mp4", hashB, 5)), true, {} },
        { "key with a leading slash", "rooted", with ("landscape", CatalogText::variant ("/etc/x.mp4", hashB, 5)), true, {} },
        { "empty key", "nokey", with ("landscape", CatalogText::variant ("", hashB, 5)), true, {} },
        { "variant name failing the id rule", "badname", with ("Landscape", CatalogText::variant ("x.mp4", hashB, 5)), true, {} },
        { "every variant dropped", "nothing", "\"landscape\": " + CatalogText::variant ("x.mp4", hashB, 0), false, {} },
        { "variants not an object", "array", "", false, {} },
    };

    // All rows go into a single catalogue, so a bad entry that stopped the parsing or spoiled its
    // neighbours would fail the other rows.
    CatalogText catalog;
    catalog.version = 7;
    for (const auto& c : cases)
        catalog.item (c.id, c.variants);
    // The loop has already added an "array" item whose variants are an empty object. This one
    // holds a list instead, and neither may be kept.
    catalog.items.add ("{\"id\": \"array\", \"variants\": [" + good + "]}");
    // Repeats the id of the first row with a different variant, so the checks below can tell
    // whether the two were merged or the first was replaced.
    catalog.item ("a", "\"image\": " + good, ", \"name\": \"second\"");
    // A thumb of 0 bytes is refused like a variant of 0 bytes, but it costs the item nothing else:
    // the item is still found, with an empty thumb key.
    catalog.item ("thumbs", "\"landscape\": " + good, ", \"thumb\": " + CatalogText::variant ("t.jpg", hashB, 0));

    CameraLibrary library (libraryFolder());
    ASSERT_TRUE (library.parseCatalog (catalog.parsed()));
    EXPECT_EQ (library.catalogVersion(), 7);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto* item = library.findItem (c.id);
        // The fatal check ends the test on a mismatch, so past the null test below the pointer can
        // be used.
        ASSERT_EQ (item != nullptr, c.itemKept);
        if (item == nullptr)
            continue;
        if (c.keptVariant.isNotEmpty())
            EXPECT_EQ (item->variants.count (c.keptVariant), 1u);
        else
            EXPECT_EQ (item->variants.size(), 1u) << "only the good portrait variant";
    }
    // The catalogue gave this hash in upper case; it is stored in lower case.
    EXPECT_EQ (library.findItem ("upper")->variants.at ("landscape").sha256, hashB);
    EXPECT_EQ (library.findItem ("a")->name, "a") << "the second item of an id is dropped";
    EXPECT_EQ (library.findItem ("a")->variants.count ("image"), 0u);
    EXPECT_TRUE (library.findItem ("thumbs")->thumb.key.isEmpty());
    ASSERT_EQ (library.groups().size(), 1u);
    EXPECT_EQ (library.groups()[0].name, "Group");
}

TEST_F (CameraLibraryCatalog, WholeCataloguesAreRefusedOrTakenByVersionAndItems)
{
    CameraLibrary library (libraryFolder());
    // -1 stands for no catalogue. It lies below 0, so a catalogue without a version, which reads
    // as 0, can still be taken as the first one.
    EXPECT_EQ (library.catalogVersion(), -1);
    EXPECT_FALSE (library.parseCatalog (juce::JSON::parse ("{\"version\": 9}"))) << "no items";
    EXPECT_FALSE (library.parseCatalog (juce::JSON::parse ("[{\"items\": []}]")));
    EXPECT_EQ (library.catalogVersion(), -1);

    CatalogText first;
    first.version = 0;
    first.baseUrl = "https://media.example/";
    first.item ("bg.one", "\"landscape\": " + CatalogText::variant ("a.mp4", hashA, 10));
    // text() always writes a version, so it is cut out here. The searched text matches because
    // first.version was set to 0 above.
    auto text = first.text().replace ("\"version\": 0, ", "");
    ASSERT_TRUE (library.parseCatalog (juce::JSON::parse (text))) << "a missing version reads as 0";
    EXPECT_EQ (library.catalogVersion(), 0);
    EXPECT_EQ (library.items().size(), 1u);

    // An equal version is not enough; it must be higher than the one held.
    EXPECT_FALSE (library.parseCatalog (first.parsed())) << "the same version";
    auto emptied = first;
    emptied.version = 3;
    // An empty list of items is valid and replaces the items held before, unlike a missing "items"
    // or one that is an object.
    emptied.items.clear();
    ASSERT_TRUE (library.parseCatalog (emptied.parsed()));
    EXPECT_TRUE (library.items().empty());
    EXPECT_EQ (library.catalogVersion(), 3);
    // Version 5 is higher than 3, but the items are not a list. The refusal must leave the version
    // at 3, or a later valid catalogue numbered 4 or 5 would be turned away.
    EXPECT_FALSE (library.parseCatalog (juce::JSON::parse ("{\"version\": 5, \"items\": {}}")));
    EXPECT_EQ (library.catalogVersion(), 3);
}

TEST_F (CameraLibraryCatalog, TheCachedCatalogueIsLoadedWhenAcceptable)
{
    CatalogText catalog;
    catalog.version = 12;
    catalog.item ("bg.one", "\"landscape\": " + CatalogText::variant ("a.mp4", hashA, 10));
    const auto cache = libraryFolder().getChildFile ("catalog.json");
    // Dropping the last three characters of the valid text removes the closing marks of the item,
    // the list and the whole object, which leaves JSON cut off at its end.
    const std::pair<const char*, juce::String> cases[] = {
        { "valid", catalog.text() },
        { "broken", catalog.text().dropLastCharacters (3) },
        { "without items", "{\"version\": 40}" },
        { "not JSON", "\x01\x02" },
    };
    for (const auto& [what, content] : cases)
    {
        SCOPED_TRACE (what);
        // The file has to be in place before the library is constructed, since the constructor is
        // what loads it.
        mireltest::writeBytes (cache, content.toStdString());
        CameraLibrary library (libraryFolder());
        EXPECT_EQ (library.catalogVersion(), juce::String (what) == "valid" ? 12 : -1);
        // Loading from the cache leaves the state at none, even when the cached catalogue was
        // taken.
        EXPECT_EQ (library.catalogState(), CameraLibrary::CatalogState::none);
        EXPECT_EQ (mireltest::bytesOf (cache), content.toStdString()) << "loading writes nothing";
    }
    // The file must go first, because a folder cannot be created under a name that is in use.
    cache.deleteFile();
    ASSERT_TRUE (cache.createDirectory());
    EXPECT_EQ (CameraLibrary (libraryFolder()).catalogVersion(), -1) << "a folder in its place";
}

TEST_F (CameraLibraryCatalog, QueriesAnswerFromTheCatalogueAndTheDisk)
{
    CatalogText catalog;
    catalog.version = 2;
    catalog.item ("bg.both", "\"landscape\": " + CatalogText::variant ("bg/both-l.MP4", hashA, 10) + ", \"portrait\": "
                                 + CatalogText::variant ("bg/both-p.jpeg", hashB, 11));
    catalog.item ("bg.changed", "\"landscape\": " + CatalogText::variant ("bg/changed.mp4", hashB, 10));
    catalog.item ("bg.parts", "\"landscape\": " + CatalogText::variant ("bg/parts.mp4", hashA, 10));
    catalog.item ("star", "\"image\": " + CatalogText::variant ("fg/star.png", hashA, 10), ", \"kind\": \"sticker\"");
    catalog.item ("thumbed", "\"landscape\": " + CatalogText::variant ("bg/t.mp4", hashA, 10),
                  ", \"thumb\": " + CatalogText::variant ("thumbs/t.webp", hashB, 3));
    CameraLibrary library (libraryFolder());
    ASSERT_TRUE (library.parseCatalog (catalog.parsed()));

    const auto item = [&] (const juce::String& id) { return libraryFolder().getChildFile (id); };
    // A stored file is named by its variant, the first 16 digits of its hash and the extension of
    // its key. Here that is portrait, hashB and bg/both-p.jpeg.
    const auto portrait = item ("bg.both").getChildFile ("portrait-fedcba9876543210.jpeg");
    mireltest::writeBytes (portrait, "p");
    // The catalogue lists hashB for this item while the file carries the digits of hashA. It can
    // still be shown, but it does not count as downloaded.
    const auto olderChanged = item ("bg.changed").getChildFile ("landscape-0123456789abcdef.mp4");
    mireltest::writeBytes (olderChanged, "old");
    // The partial file has the digits the catalogue asks for and is also the newer one, so a
    // choice by hash or time that ignored the .part ending would pick it over the complete file.
    const auto kept = item ("bg.parts").getChildFile ("landscape-1111111111111111.mp4");
    const auto newerPart = item ("bg.parts").getChildFile ("landscape-0123456789abcdef.mp4.1a2b.part");
    mireltest::writeBytes (kept, "kept");
    mireltest::writeBytes (newerPart, "part");
    // The times are set after both writes, as writing a file renews its modification time.
    age (kept, 0);
    age (newerPart, 100);
    const auto thumb = item ("thumbed").getChildFile ("thumb-fedcba9876543210.webp");
    mireltest::writeBytes (thumb, "t");
    // No item "orphan" is in the catalogue, so this thumbnail can be found only by looking in the
    // folder of that id.
    const auto orphanThumb = item ("orphan").getChildFile ("thumb-0000000000000000.png");
    mireltest::writeBytes (orphanThumb, "o");

    struct Case
    {
        // "downloaded" asks for the exact file of the wanted orientation, while "path" is what can
        // be used meanwhile. For bg.both in landscape they differ: false, yet the portrait's path.
        const char* what;
        juce::String id;
        bool landscape;
        bool downloaded;
        juce::String path;
    };
    const Case cases[] = {
        { "the other orientation on disk", "bg.both", true, false, portrait.getFullPathName() },
        { "the exact file", "bg.both", false, true, portrait.getFullPathName() },
        { "an older download of a changed file", "bg.changed", true, false, olderChanged.getFullPathName() },
        { "a newer partial file is never used", "bg.parts", true, false, kept.getFullPathName() },
        { "a sticker asks for its image only", "star", true, false, {} },
        { "an id failing the id rule", "../bg.both", true, false, {} },
        { "an unknown id", "nothing", false, false, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (library.isVariantDownloaded (c.id, c.landscape), c.downloaded);
        EXPECT_EQ (library.downloadedPath (c.id, c.landscape), c.path);
    }

    // The kind decides for a known item, whatever the orientation. For an unknown id the prefix
    // does: fg. gives the image, bg. the wanted orientation.
    EXPECT_EQ (library.variantKeyFor ("star", false), "image");
    EXPECT_EQ (library.variantKeyFor ("fg.unknown", true), "image");
    EXPECT_EQ (library.variantKeyFor ("bg.unknown", true), "landscape");
    EXPECT_EQ (library.variantKeyFor ("bg.both", false), "portrait");
    EXPECT_EQ (library.newestVariantFile ("bg.parts", "landscape"), kept.getFullPathName());
    EXPECT_EQ (library.thumbnailFile ("thumbed"), thumb.getFullPathName());
    EXPECT_EQ (library.thumbnailFile ("orphan"), orphanThumb.getFullPathName()) << "an older thumbnail of an unknown item";
    EXPECT_EQ (library.thumbnailFile ("bg.both"), "");
    // The path is worked out without the file being there; this landscape was never written. The
    // MP4 in its key becomes lower case in the name.
    EXPECT_EQ (library.variantFile ("bg.both", "landscape", library.findItem ("bg.both")->variants.at ("landscape")),
               item ("bg.both").getChildFile ("landscape-0123456789abcdef.mp4"));

    // The rows fit one rule: take the text after the last dot, or the whole key if it has none, in
    // lower case, and accept one to five letters or digits, otherwise "bin". So "plain" stands for
    // itself, "bg/nodot" fails on its slash and "webm10" on its six characters.
    const std::pair<const char*, const char*> extensions[] = {
        { "bg/a.MP4", "mp4" }, { "bg/a.jpeg", "jpeg" }, { "bg/a.webm10", "bin" }, { "bg/nodot", "bin" },
        { "plain", "plain" }, { "a.b/c-d", "bin" }, { "x.p_g", "bin" }, { "x.", "bin" },
    };
    for (const auto& [key, extension] : extensions)
        EXPECT_EQ (CameraLibrary::fileExtensionFor (key), extension) << key;
}

TEST_F (CameraLibraryCatalog, TheBasicSetIsTheFirstTwelveMarkedItems)
{
    CameraLibrary library (libraryFolder());
    EXPECT_FALSE (library.isBasicSetComplete (true)) << "no catalogue";

    CatalogText none;
    none.item ("bg.plain", "\"landscape\": " + CatalogText::variant ("a.mp4", hashA, 10));
    ASSERT_TRUE (library.parseCatalog (none.parsed()));
    EXPECT_TRUE (library.basicItems().empty());
    // A set without items must not pass as complete merely because no file of it is missing.
    EXPECT_FALSE (library.isBasicSetComplete (true)) << "an empty basic set";

    CatalogText basic;
    // The catalogue before has the default version 1, so this one needs a higher number to be
    // taken.
    basic.version = 2;
    // Makes bg.b0 to bg.b12, one more than the set holds, so bg.b12 and the sticker added after it
    // are left out although both are marked basic.
    for (int i = 0; i < 13; ++i)
        basic.item ("bg.b" + juce::String (i), "\"landscape\": " + CatalogText::variant ("a.mp4", hashA, 10) + ", \"portrait\": "
                                                   + CatalogText::variant ("p.mp4", hashB, 10),
                    ", \"basic\": true");
    basic.item ("fg.sticker", "\"image\": " + CatalogText::variant ("s.png", hashB, 4), ", \"basic\": true, \"kind\": \"sticker\"");
    ASSERT_TRUE (library.parseCatalog (basic.parsed()));
    const auto set = library.basicItems();
    ASSERT_EQ (set.size(), 12u);
    EXPECT_EQ (set.front()->id, "bg.b0");
    EXPECT_EQ (set.back()->id, "bg.b11");

    // The items share their keys and hashes, yet each still has one file pending after the earlier
    // ones were written, so targets are separate for each item.
    for (const auto* item : set)
    {
        const auto pending = library.pendingDownloadsFor (*item, true);
        ASSERT_EQ (pending.size(), 1u);
        EXPECT_EQ (pending[0].variantKey, "landscape");
        EXPECT_EQ (pending[0].itemId, item->id);
        // One byte is enough although the catalogue says 10: a file under the target name counts
        // as present without its size being compared.
        mireltest::writeBytes (pending[0].target, "x");
        EXPECT_TRUE (library.pendingDownloadsFor (*item, true).empty());
    }
    EXPECT_TRUE (library.isBasicSetComplete (true));
    EXPECT_FALSE (library.isBasicSetComplete (false)) << "the portrait files are missing";
    const auto sticker = library.pendingDownloadsFor (*library.findItem ("fg.sticker"), false);
    ASSERT_EQ (sticker.size(), 1u);
    EXPECT_EQ (sticker[0].variantKey, "image");
}

TEST_F (CameraLibraryCatalog, LibraryCopiesAreFoundByTheirSizeAndHash)
{
    const std::string content = "a library picture";
    CatalogText catalog;
    // Size and hash are taken from the content itself, 17 bytes, so a file with these bytes
    // matches whatever its name or folder.
    catalog.item ("fg.pic", "\"image\": " + CatalogText::variantOf ("pic.png", content),
                  ", \"thumb\": " + CatalogText::variant ("t.png", hashA, 4096));
    CameraLibrary library (libraryFolder());
    ASSERT_TRUE (library.parseCatalog (catalog.parsed()));

    const auto copy = temp.folder.getChildFile ("copy.png");
    mireltest::writeBytes (copy, content);
    EXPECT_TRUE (library.isLibraryFile (copy));
    auto changed = content;
    // Changing one letter keeps the 17 bytes, so the size still matches and the hash has to
    // decide.
    changed[0] = 'A';
    mireltest::writeBytes (copy, changed);
    EXPECT_FALSE (library.isLibraryFile (copy)) << "the same size, another file";
    EXPECT_FALSE (library.isLibraryFile (temp.folder.getChildFile ("missing.png")));
    // 4096 bytes is the size listed for the thumb, while the one variant has 17.
    mireltest::writeBytes (copy, std::string (4096, 'x'));
    EXPECT_FALSE (library.isLibraryFile (copy)) << "thumbnails do not count";

    // A user's video of a size no variant has is refused without being read.
    const auto video = temp.folder.getChildFile ("video.mp4");
    ASSERT_TRUE (video.create());
    // Extends the empty file to 4 GiB without writing data, so the test needs hardly any disk
    // space where the file system supports holes. The size does not fit in 32 bits either.
    ASSERT_EQ (::truncate (video.getFullPathName().toRawUTF8(), 4LL * 1024 * 1024 * 1024), 0);
    const auto before = bytesRead();
    EXPECT_FALSE (library.isLibraryFile (video));
    // Hashing the video would add about 4 GiB to the count. The 1 MiB allowed leaves room for
    // small reads, among them those of the counter itself.
    EXPECT_LT (bytesRead() - before, 1024 * 1024);
}

TEST_F (CameraLibraryCatalog, TheWritableFolderTestLeavesNothingBehind)
{
    CameraLibrary library (libraryFolder());
    // An empty text means success; otherwise the result is the message to show. The call also
    // creates the folder, which did not exist before.
    EXPECT_EQ (library.checkFolderWritable(), "");
    EXPECT_TRUE (libraryFolder().isDirectory());
    // Hidden files are left out of this count, so the test file with the leading dot is checked by
    // name below.
    EXPECT_EQ (libraryFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 0);
    EXPECT_FALSE (libraryFolder().getChildFile (".write-test").exists());

    // With an ordinary file where the parent folder should be, the library's folder cannot be
    // created, whatever rights the user running the test has.
    const auto blocker = temp.folder.getChildFile ("file");
    mireltest::writeBytes (blocker, "not a folder");
    CameraLibrary blocked (blocker.getChildFile ("Library"));
    EXPECT_EQ (blocked.checkFolderWritable(),
               "Could not write to the Mirel folder (" + blocker.getChildFile ("Library").getFullPathName() + ")");
}
