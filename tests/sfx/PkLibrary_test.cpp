/*
 * Checks the library's catalogue, its lists and the "state.xml" that carries a user's choices from
 * one run to the next. The cases write a catalogue or state into the private home, or pass a
 * catalogue to parseCatalog, then change the library and look at its lists, its change messages
 * and the file on disk. A library reads its folder when it is built, so files are put there first,
 * and a case that checks what was kept builds a second library over the same folder.
 */
#include "sfx/PkLibrary.h"

#include "PkLibraryHome.h"
#include "platform/XmlReader.h"
#include "services/ServiceAddress.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using mireltest::ChangeCounter;
using mireltest::parsedJson;

class PkLibraryStore : public mireltest::PkLibraryHome
{
};

// A catalogue of group "g" (and "music") whose items are given as id:group pairs.
juce::var catalogOf (const juce::String& version, std::initializer_list<std::pair<const char*, const char*>> entries)
{
    // The ids go into the JSON text unescaped, so they must not hold quotes or backslashes. An id
    // "a" gets the name "A".
    juce::StringArray items;
    for (const auto& [id, group] : entries)
        items.add (juce::String ("{\"id\":\"") + id + "\",\"name\":\"" + juce::String (id).toUpperCase()
                   + "\",\"group\":\"" + group + "\",\"sha256\":\"\",\"pack\":\"p\",\"seconds\":1.5}");
    // The pack lists "a" whatever the entries are; the items name their pack themselves.
    return parsedJson ("{\"version\":" + version + ",\"baseUrl\":\"http://127.0.0.1:9/m/\",\"groups\":["
                       "{\"id\":\"g\",\"name\":\"G\"},{\"id\":\"music\",\"name\":\"PK music\"}],"
                       "\"packs\":[{\"id\":\"p\",\"group\":\"g\",\"key\":\"k.zip\",\"bytes\":10,\"items\":[\"a\"]}],"
                       "\"items\":[" + items.joinIntoString (",") + "]}");
}

// Tells whether a file was written between two looks. A replaced file has another inode and one
// rewritten in place another time, so a change in either counts.
struct FileStamp
{
    ino_t inode = 0;
    struct timespec mtime {};
    bool operator== (const FileStamp& o) const
    {
        // Two writes of one test can fall within the same second, so the nanoseconds are compared
        // as well.
        return inode == o.inode && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

FileStamp stampOf (const juce::File& file)
{
    struct stat info {};
    EXPECT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    return { info.st_ino, info.st_mtim };
}
} // namespace

TEST_F (PkLibraryStore, BuiltInCatalogueIsTakenAtStart)
{
    PkLibrary library;
    // versionAfterBuiltIn and the catalogues written out in these tests count from this number, so
    // they have to change together with it.
    EXPECT_EQ (library.getCatalogVersion(), 1792661305);
    EXPECT_EQ (library.getBaseUrl(), juce::String (defaultApiBaseUrl) + "/media/");
    ASSERT_EQ (library.getGroups().size(), 3u);
    const char* groups[][2] = { { "sfx", "Sound effects" }, { "music", "PK music" }, { "meme", "Memes & quotes" } };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (library.getGroups()[i].id, groups[i][0]);
        EXPECT_EQ (library.getGroups()[i].name, groups[i][1]);
        // Only the first group is embedded, which is why there are two packs for three groups:
        // they carry 42 of the 63 sounds.
        EXPECT_EQ (library.getGroups()[i].embedded, i == 0);
        EXPECT_EQ (library.listItems (groups[i][0], true).size(), 21u);
    }
    ASSERT_EQ (library.getItems().size(), 63u);
    EXPECT_EQ (library.getItems().front().id, "cuoi-d-ong");
    EXPECT_EQ (library.getItems().front().name, juce::String::fromUTF8 ("CƯỜI ĐÀN ÔNG"));
    EXPECT_EQ (library.getItems().back().id, "cam-on-anh");
    ASSERT_EQ (library.getPacks().size(), 2u);
    for (const auto& pack : library.getPacks())
    {
        EXPECT_EQ (pack.items.size(), 21);
        // The key contains the first eight characters of the pack's digest, so a pack with other
        // content gets another key.
        EXPECT_EQ (pack.key, "pk-library/v1/packs/" + pack.id + "-" + pack.sha256.substring (0, 8) + ".zip");
        EXPECT_GT (pack.bytes, 0);
    }
    // Built-in sounds need no download; the others wait for their pack.
    EXPECT_TRUE (library.isUpToDate (*library.findItem ("vo-tay")));
    EXPECT_FALSE (library.isUpToDate (*library.findItem ("auxima")));
    EXPECT_TRUE (library.packsToDownload ("sfx").empty());
    const auto musicPacks = library.packsToDownload ("music");
    // ASSERT, because the next line reads the first element.
    ASSERT_EQ (musicPacks.size(), 1u);
    EXPECT_EQ (musicPacks[0]->id, "music-1");
    // Every start takes the built-in catalogue, so the state is written at once.
    EXPECT_TRUE (stateXml().existsAsFile());
}

TEST_F (PkLibraryStore, CataloguesStateAndOrder)
{
    // An earlier run downloaded "auxima" under a name that a later catalogue drops, and left an
    // order with empty and blank entries.
    ASSERT_TRUE (items().getChildFile ("auxima.ogg").replaceWithText ("x"));
    // The second order for "g" repeats the first and adds "zz", which has no item, so both lead to
    // the same list. Empty and blank entries fall away, while " c" keeps its leading blank because
    // that is its id.
    writeState ("<Installed id=\"auxima\" name=\"Old name\" group=\"music\" sha256=\"d1\" seconds=\"2.5\"/>"
                "<Hidden/><Pinned/><New>auxima</New>"
                "<Order group=\"g\">,a,, ,b, c</Order><Order group=\"g\">,a,, ,b, c,zz</Order>");
    // Both are held by pointer so that they can be destroyed in a chosen order further down and
    // the library opened again.
    auto library = std::make_unique<PkLibrary>();
    auto counter = std::make_unique<ChangeCounter> (*library);
    auto& changes = *counter;

    // Same version: not taken; a greater one replaces everything and keeps the installed sound.
    EXPECT_FALSE (library->parseCatalog (catalogOf (versionAfterBuiltIn (0), { { "x", "g" } })));
    // Still 63, because the downloaded "auxima" is also in the built-in catalogue and is not
    // listed twice.
    EXPECT_EQ (library->getItems().size(), 63u);
    ASSERT_TRUE (library->parseCatalog (catalogOf (versionAfterBuiltIn (1), { { " c", "g" }, { "b", "g" }, { "a", "g" } })));
    EXPECT_EQ (library->getGroups().size(), 2u);
    // Not in the new catalogue and never downloaded, so nothing keeps it.
    EXPECT_EQ (library->findItem ("vo-tay"), nullptr);
    EXPECT_EQ (library->getBaseUrl(), "http://127.0.0.1:9/m/");
    // The stored order wins over the catalogue's, the blank of " c" kept.
    EXPECT_EQ (idsOf (library->listItems ("g", true)), juce::StringArray ({ "a", "b", " c" }));
    // The new catalogue does not list this sound. Its item now comes from the Installed entry,
    // hence the old name and the length of 2.5 seconds.
    const auto* kept = library->findItem ("auxima");
    ASSERT_NE (kept, nullptr);
    EXPECT_EQ (kept->name, "Old name");
    EXPECT_EQ (kept->seconds, 2.5);
    EXPECT_EQ (idsOf (library->listItems ("music", true)), juce::StringArray ({ "auxima" }));
    EXPECT_EQ (changes.take(), 0); // taking a catalogue leaves the message to its caller

    // A user order survives an update; a new item goes to the end of its group.
    library->moveItem (" c", -1);
    // One step up swaps it with its neighbour: a, b, " c" becomes a, " c", b.
    EXPECT_EQ (idsOf (library->listItems ("g", true)), juce::StringArray ({ "a", " c", "b" }));
    EXPECT_EQ (changes.take(), 1);
    ASSERT_TRUE (library->parseCatalog (catalogOf (versionAfterBuiltIn (2),
                                                   { { "d", "g" }, { "b", "g" }, { "a", "g" }, { " c", "g" } })));
    // The catalogue's own order was d, b, a, " c". The three known sounds keep the user's order
    // and only "d" is appended.
    EXPECT_EQ (idsOf (library->listItems ("g", true)), juce::StringArray ({ "a", " c", "b", "d" }));

    // A (pinned), B (hidden), C, D.
    ASSERT_TRUE (library->parseCatalog (catalogOf (versionAfterBuiltIn (3), { { "A", "g" }, { "B", "g" }, { "C", "g" }, { "D", "g" } })));
    library->pin ("A");
    library->hide ("B");
    // Neither id belongs to an item of "g": "ghost" has no item at all and "auxima" is in "music".
    // They show below what unhideGroup clears and what it leaves.
    library->hide ("ghost");
    library->hide ("auxima");
    changes.take();
    EXPECT_EQ (idsOf (library->listItems ("g", false)), juce::StringArray ({ "A", "C", "D" }));
    EXPECT_EQ (idsOf (library->listItems ("g", true)), juce::StringArray ({ "A", "B", "C", "D" }));
    // Counts B alone, though three ids are hidden by now.
    EXPECT_EQ (library->countHidden ("g"), 1);
    library->moveItem ("C", -1); // B is hidden and A pinned: nowhere to go
    EXPECT_EQ (changes.take(), 0);
    // The neighbour above is C, which is visible and not pinned, so the two change places.
    library->moveItem ("D", -1);
    EXPECT_EQ (idsOf (library->listItems ("g", true)), juce::StringArray ({ "A", "B", "D", "C" }));
    library->moveItem ("A", 1); // the only pinned sound stays
    EXPECT_EQ (idsOf (library->listItems ("g", true)), juce::StringArray ({ "A", "B", "D", "C" }));
    // The sound pinned last goes to the top, ahead of the earlier pin.
    library->pin ("C");
    EXPECT_EQ (idsOf (library->listItems ("g", false)), juce::StringArray ({ "C", "A", "D" }));
    // An unpinned sound does not return to its former place behind D but becomes the first of
    // those not pinned.
    library->unpin ("C");
    EXPECT_EQ (idsOf (library->listItems ("g", false)), juce::StringArray ({ "A", "C", "D" }));
    // Takes the messages of the steps above, so that the next count belongs to unhideGroup alone.
    changes.take();

    // Unhiding a group also clears ids without an item, and keeps other groups' hidden sounds.
    library->unhideGroup ("g");
    EXPECT_FALSE (library->isHidden ("B"));
    EXPECT_FALSE (library->isHidden ("ghost"));
    EXPECT_TRUE (library->isHidden ("auxima"));
    EXPECT_EQ (changes.take(), 1);

    // Seeing a sound that is not new writes nothing and says nothing.
    const auto before = stampOf (stateXml());
    library->markSeen ("A");
    EXPECT_EQ (changes.take(), 0);
    EXPECT_TRUE (stampOf (stateXml()) == before);
    // The state written at the start of this test lists it under New.
    EXPECT_TRUE (library->isNew ("auxima"));
    library->markSeen ("auxima");
    EXPECT_FALSE (library->isNew ("auxima"));
    EXPECT_EQ (changes.take(), 1);
    // The file has changed while the library still lives, so saving does not wait for its
    // destructor.
    EXPECT_FALSE (stampOf (stateXml()) == before);

    // The state reads back as it was written.
    counter.reset();
    // The counter had to go first, since its destructor still calls the library. The old library
    // is destroyed before the new one is built; assigning the new one directly would have them
    // overlap.
    library.reset();
    library = std::make_unique<PkLibrary>();
    // parseCatalog accepts this version again, so the reopened library had started from an older
    // one: a catalogue passed to parseCatalog is not kept on disk.
    ASSERT_TRUE (library->parseCatalog (catalogOf (versionAfterBuiltIn (3), { { "A", "g" }, { "B", "g" }, { "C", "g" }, { "D", "g" } })));
    // Unpinning C had put it ahead of the hidden B as well, and that order is what was saved.
    EXPECT_EQ (idsOf (library->listItems ("g", true)), juce::StringArray ({ "A", "C", "B", "D" }));
    EXPECT_TRUE (library->isPinned ("A"));
    EXPECT_EQ (library->findItem ("auxima")->name, "Old name");

    // Removing the group deletes the download, and the dropped sound goes with it.
    library->removeGroup ("music");
    // With its Installed entry gone, nothing describes this sound any more, as the catalogue does
    // not list it.
    EXPECT_EQ (library->findItem ("auxima"), nullptr);
    EXPECT_FALSE (items().getChildFile ("auxima.ogg").exists());
    EXPECT_TRUE (library->listItems ("music", true).empty());
    EXPECT_FALSE (stateXml().loadFileAsString().contains ("Installed"));
}

// Ids that are not one plain file name never reach a file, from a catalogue or from "state.xml".
TEST_F (PkLibraryStore, UnusableIdsNameNoFile)
{
    // Covers folder names, path separators, a colon, a leading "~" and a control character.
    const juce::String ids[] = { "..", ".", "a/b", "a\\b", "c:x", "~root", "~nouser", "", juce::String ("a") + juce::String::charToString (1) };
    juce::StringArray entries, installed;
    std::vector<juce::File> sentinels;
    for (const auto& id : ids)
    {
        // Where juce::File::getChildFile would have put the sound: "~root.ogg" is no child but a
        // relative path, which file calls take from the current folder.
        auto sentinel = items().getChildFile (id + ".ogg");
        // The test's current folder is its private home, so a sentinel placed this way is still
        // removed by TearDown.
        if (! sentinel.getFullPathName().startsWithChar ('/'))
            sentinel = juce::File (juce::File::getCurrentWorkingDirectory().getFullPathName() + "/" + sentinel.getFullPathName());
        // An id such as "a/b" leads into a folder that does not exist yet.
        sentinel.getParentDirectory().createDirectory();
        if (! sentinel.existsAsFile())
        {
            EXPECT_TRUE (sentinel.replaceWithText ("sentinel")) << sentinel.getFullPathName();
        }
        sentinels.push_back (sentinel);
        // Built as an object and not as text, so that the JSON writer escapes the backslash and
        // the control character. Joined by hand, these ids would spoil the whole catalogue.
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("id", id);
        object->setProperty ("group", "music");
        object->setProperty ("pack", "music-1");
        object->setProperty ("sha256", "d");
        // The var takes over the released object and frees it with its last reference.
        entries.add (juce::JSON::toString (juce::var (object.release()), true));
        juce::XmlElement entry ("Installed");
        entry.setAttribute ("id", id);
        entry.setAttribute ("group", "music");
        entry.setAttribute ("sha256", "d");
        installed.add (entry.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()));
    }
    writeState (installed.joinIntoString (""));
    ASSERT_TRUE (folder().getChildFile ("catalog.json").replaceWithText (
        "{\"version\":" + versionAfterBuiltIn (1) + ",\"groups\":[{\"id\":\"music\"}],"
        "\"packs\":[{\"id\":\"music-1\",\"group\":\"music\"}],\"items\":[" + entries.joinIntoString (",") + "]}"));

    PkLibrary library;
    // Shows that the catalogue with the odd ids was really taken. Had the library stayed with the
    // built-in one, the checks below would pass without having met these ids.
    ASSERT_EQ (library.getCatalogVersion(), 1792661305LL + 1);
    for (const auto& id : ids)
    {
        SCOPED_TRACE (id.toRawUTF8());
        EXPECT_FALSE (isUsablePkId (id));
        EXPECT_EQ (pkSoundFile (id), juce::File());
        EXPECT_FALSE (library.isAvailable (id));
        EXPECT_FALSE (library.useEmbedded (id));
        juce::String error;
        EXPECT_EQ (library.loadSample (id, error), nullptr);
        EXPECT_EQ (error, TRANS ("This sound is not downloaded yet"));
        // The library may list such an item or leave it out; if it is listed, it must not count as
        // up to date.
        if (const auto* item = library.findItem (id))
        {
            EXPECT_FALSE (library.isUpToDate (*item));
        }
        int calls = 0;
        SfxEngine::SamplePtr sample = std::make_shared<SfxEngine::Sample>();
        library.loadSampleAsync (id, [&] (SfxEngine::SamplePtr s) { ++calls, sample = s; });
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return calls == 1; }));
        EXPECT_EQ (sample, nullptr);
    }
    // Removing a group deletes its downloads, and the odd ids were all entered in this group. The
    // sentinels must come through with their text unchanged.
    library.removeGroup ("music");
    for (const auto& sentinel : sentinels)
        EXPECT_EQ (sentinel.loadFileAsString(), "sentinel") << sentinel.getFullPathName();
    EXPECT_FALSE (stateXml().loadFileAsString().contains ("Installed"));
    // Plain names are usable, also with a dot or a blank inside.
    for (const auto* id : { "vo-tay", "a.b", " c", "...x" })
        EXPECT_TRUE (isUsablePkId (id)) << id;
}

TEST_F (PkLibraryStore, DamagedStateIsKeptAsideAndAFreshOneWritten)
{
    struct Case
    {
        const char* what;
        juce::String text;
    };
    // The first text stops inside an attribute. In the second, each entity repeats the one before
    // it eight times, so ten characters grow to 80, 640 and then 5120. The third is well-formed
    // XML, but with a root that is not the library's.
    const Case cases[] = {
        { "cut short", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PkLibrary>\r\n  <Installed id=\"auxima\" name=\"AUX" },
        { "entities", "<?xml version=\"1.0\"?><!DOCTYPE PkLibrary [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                      "<PkLibrary><Hidden>&d;</Hidden></PkLibrary>" },
        { "another root", "<?xml version=\"1.0\"?><QuickControls/>" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Also removes the copy set aside in the previous case, so that exactly one is found
        // below.
        folder().deleteRecursively();
        folder().createDirectory();
        ASSERT_TRUE (stateXml().replaceWithText (c.text));
        if (juce::String (c.what) == "entities")
        {
            // The reader itself has to refuse this text, and to say why, before the library's
            // handling of it is looked at.
            const auto read = mirel::platform::readXml (c.text);
            EXPECT_EQ (read.element, nullptr);
            EXPECT_TRUE (read.error.isNotEmpty());
        }
        {
            // The library is built and destroyed before the folder is examined, so the check sees
            // what a whole run leaves behind.
            PkLibrary library;
            EXPECT_FALSE (library.isHidden ("aaaaaaaaaa"));
        }
        const auto aside = folder().findChildFiles (juce::File::findFiles, false, "state.xml.broken-*");
        ASSERT_EQ (aside.size(), 1);
        // The user's damaged file is moved out of the way with its text unchanged, not
        // overwritten.
        EXPECT_EQ (aside[0].loadFileAsString(), c.text);
        auto fresh = mirel::platform::readXml (stateXml()).element;
        ASSERT_NE (fresh, nullptr);
        EXPECT_TRUE (fresh->hasTagName ("PkLibrary"));
        EXPECT_EQ (fresh->getNumChildElements(), 6); // Hidden, Pinned, New and the three groups' orders
    }
}

TEST_F (PkLibraryStore, StateFileForm)
{
    // Of the two sounds listed as installed, this one alone has a file, and so only its entry is
    // written back.
    ASSERT_TRUE (items().getChildFile ("auxima.ogg").replaceWithText ("x"));
    // The sum is 0.30000000000000004 as a double. Written with fewer digits it would come back as
    // 0.3, and the exact comparison at the end would fail.
    const double seconds = 0.1 + 0.2; // no short decimal form
    writeState ("<Installed id=\"auxima\" name=\"A\" group=\"music\" sha256=\"d1\" seconds=\"" + juce::String (seconds, 17) + "\"/>"
                "<Installed id=\"gone\" name=\"G\" group=\"music\" sha256=\"d2\" seconds=\"1\"/>");
    {
        PkLibrary library;
        // Neither id has an item. They are kept all the same, in the order they were hidden and
        // joined by a bare comma.
        library.hide ("x");
        library.hide ("y");
    }
    const auto text = stateXml().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PkLibrary>\r\n")) << text;
    EXPECT_TRUE (text.contains ("<Hidden>x,y</Hidden>")) << text;
    EXPECT_FALSE (text.contains ("gone")) << text; // its file is missing
    EXPECT_LT (text.indexOf ("<Installed"), text.indexOf ("<Hidden>"));
    // The orders are written sorted by group id and not in the catalogue's order, which has
    // "music" before "meme".
    EXPECT_LT (text.indexOf ("<Order group=\"meme\""), text.indexOf ("<Order group=\"music\""));
    auto root = mirel::platform::readXml (stateXml()).element;
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getChildByName ("Installed")->getDoubleAttribute ("seconds"), seconds);
}

// Characters that XML cannot hold, from a catalogue, never make "state.xml" unreadable.
TEST_F (PkLibraryStore, StateStaysReadableWithTextsXmlCannotHold)
{
    // XML 1.0 allows neither U+0001 nor U+FFFE in a document, not even as a character reference.
    const auto bad = juce::String ("bad") + juce::String::charToString (1);
    const auto odd = juce::String ("odd") + juce::String::charToString (0xfffe);
    {
        PkLibrary library;
        auto object = std::make_unique<juce::DynamicObject>();
        juce::Array<juce::var> entries;
        for (const auto& id : { juce::String ("ok"), bad, odd })
        {
            auto item = std::make_unique<juce::DynamicObject>();
            item->setProperty ("id", id);
            item->setProperty ("group", "g");
            entries.add (juce::var (item.release()));
        }
        auto group = std::make_unique<juce::DynamicObject>();
        group->setProperty ("id", "g");
        // One above the built-in version, as parseCatalog would refuse an equal one.
        object->setProperty ("version", 1792661306LL);
        object->setProperty ("groups", juce::Array<juce::var> { juce::var (group.release()) });
        object->setProperty ("items", entries);
        ASSERT_TRUE (library.parseCatalog (juce::var (object.release())));
        // Hiding puts the ids into the text of the state file, next to a plain one that must
        // survive them.
        for (const auto& id : { juce::String ("ok"), bad, odd })
            library.hide (id);
        library.pin ("ok");
    }
    ASSERT_NE (mirel::platform::readXml (stateXml()).element, nullptr) << stateXml().loadFileAsString();
    // A new library has to accept the file as well. Had it found the state damaged, "ok" would be
    // neither hidden nor pinned and a set-aside copy would be in the folder.
    PkLibrary again;
    EXPECT_TRUE (again.isHidden ("ok"));
    EXPECT_TRUE (again.isPinned ("ok"));
    EXPECT_TRUE (folder().findChildFiles (juce::File::findFiles, false, "state.xml.broken-*").isEmpty());
}
