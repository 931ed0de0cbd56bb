/*
 * Checks that the sound library and the pad copies live in the data folder, and that whatever an
 * earlier version left in the config folder is moved there. Constructing a PkLibrary sets off the
 * move, so each test first empties folder(), then lays out the files it needs, and constructs the
 * library last. The results are read from the disk, from the library's own answers and from
 * sfxfolders::movedPadSource.
 */
#include "sfx/SoundDataFolders.h"

#include "PkLibraryHome.h"
#include "platform/Folders.h"
#include "quick/QuickActions.h"

#include <gtest/gtest.h>

namespace
{
class SoundDataFolders : public mireltest::PkLibraryHome
{
protected:
    static juce::File config() { return mirel::platform::appDataFolder(); }
    static juce::File data() { return mirel::platform::localAppDataProductFolder(); }

    // The library and pad copies as an earlier version left them in the config folder.
    static void writeEarlierVersion()
    {
        const auto library = config().getChildFile ("PkLibrary");
        ASSERT_TRUE (library.getChildFile ("items").createDirectory());
        ASSERT_TRUE (library.getChildFile ("items/auxima.ogg").replaceWithText ("downloaded auxima"));
        ASSERT_TRUE (library.getChildFile ("state.xml").replaceWithText (
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PkLibrary><Installed id=\"auxima\" name=\"AUXIMA\" group=\"music\""
            " sha256=\"00\" seconds=\"3\"/><Hidden>drama</Hidden><Pinned>wow</Pinned><New>auxima</New></PkLibrary>"));
        // The version differs from the built-in catalogue's, so getCatalogVersion() can later show
        // that this file was the one read.
        ASSERT_TRUE (library.getChildFile ("catalog.json").replaceWithText ("{\"version\": " + versionAfterBuiltIn (7)
                                                                            + ", \"items\": []}"));
        ASSERT_TRUE (config().getChildFile ("Sounds").createDirectory());
        ASSERT_TRUE (config().getChildFile ("Sounds/clap.wav").replaceWithText ("RIFF clap"));
        ASSERT_TRUE (config().getChildFile ("QuickControls.xml").replaceWithText ("<QuickControls/>"));
    }
};
} // namespace

TEST_F (SoundDataFolders, AFreshHomeKeepsTheLibraryAndPadCopiesInTheDataFolder)
{
    folder().deleteRecursively();
    PkLibrary library;
    EXPECT_EQ (folder(), data().getChildFile ("PkLibrary"));
    EXPECT_TRUE (data().getChildFile ("PkLibrary/state.xml").existsAsFile());
    EXPECT_EQ (pkSoundFile ("auxima").getParentDirectory(), data().getChildFile ("PkLibrary/items"));
    EXPECT_EQ (QuickActions::soundsFolder(), data().getChildFile ("Sounds"));
    EXPECT_FALSE (config().getChildFile ("PkLibrary").exists());
    EXPECT_FALSE (config().getChildFile ("Sounds").exists());
}

TEST_F (SoundDataFolders, AnEarlierVersionsConfigFolderMovesToTheDataFolder)
{
    folder().deleteRecursively();
    writeEarlierVersion();
    // Noted before the library is constructed: afterwards no file has this path, yet a saved pad
    // may still name it.
    const auto oldClap = config().getChildFile ("Sounds/clap.wav").getFullPathName();
    PkLibrary library;
    EXPECT_FALSE (config().getChildFile ("PkLibrary").exists());
    EXPECT_FALSE (config().getChildFile ("Sounds").exists());
    EXPECT_TRUE (config().getChildFile ("QuickControls.xml").existsAsFile()); // settings stay
    EXPECT_EQ (data().getChildFile ("Sounds/clap.wav").loadFileAsString(), "RIFF clap");
    EXPECT_EQ (pkSoundFile ("auxima").loadFileAsString(), "downloaded auxima");
    // The state came along: installed, hidden, pinned, new; and the cached catalogue is read.
    EXPECT_TRUE (library.isAvailable ("auxima"));
    EXPECT_TRUE (library.isNew ("auxima"));
    EXPECT_TRUE (library.isHidden ("drama"));
    EXPECT_TRUE (library.isPinned ("wow"));
    EXPECT_EQ (library.getCatalogVersion(), versionAfterBuiltIn (7).getLargeIntValue());
    EXPECT_TRUE (stateXml().loadFileAsString().contains ("id=\"auxima\""));
    // A pad's old path names the moved copy; other sources stay.
    EXPECT_EQ (sfxfolders::movedPadSource (oldClap), data().getChildFile ("Sounds/clap.wav").getFullPathName());
    EXPECT_EQ (sfxfolders::movedPadSource ("lib:wow"), "lib:wow");
    // This path lies in the old folder too, but data() holds no gone.wav, so it comes back
    // unchanged instead of pointing at a file that does not exist.
    EXPECT_EQ (sfxfolders::movedPadSource (config().getChildFile ("Sounds/gone.wav").getFullPathName()),
               config().getChildFile ("Sounds/gone.wav").getFullPathName());
}

// The move stops at a file it cannot place: that file stays in the config folder, untouched, and
// the next start moves it once the way is clear.
TEST_F (SoundDataFolders, AMoveThatStopsHalfwayLosesNothing)
{
    folder().deleteRecursively();
    writeEarlierVersion();
    const auto oldState = config().getChildFile ("PkLibrary/state.xml").loadFileAsString();
    // A folder with the file's name occupies the destination, so state.xml cannot be put there.
    ASSERT_TRUE (folder().getChildFile ("state.xml").createDirectory()); // in the way
    {
        // The inner block ends this library before the second one is constructed, so the two stand
        // for two separate starts.
        PkLibrary library;
        EXPECT_EQ (config().getChildFile ("PkLibrary/state.xml").loadFileAsString(), oldState);
        // The halfway state: the sound is already read from the data folder and the old items
        // folder is gone, while state.xml still waits in the config folder.
        EXPECT_EQ (pkSoundFile ("auxima").loadFileAsString(), "downloaded auxima");
        EXPECT_FALSE (config().getChildFile ("PkLibrary/items").exists());
    }
    folder().getChildFile ("state.xml").deleteRecursively();
    PkLibrary library;
    EXPECT_FALSE (config().getChildFile ("PkLibrary").exists());
    EXPECT_TRUE (library.isHidden ("drama"));
    // Both parts are together again: the sound moved at the first start, and the state that lists
    // it as installed moved at the second.
    EXPECT_TRUE (library.isAvailable ("auxima"));
}
