#include "platform/FolderMove.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Path (relative) -> bytes of every regular file under the folder.
std::map<juce::String, juce::String> filesUnder (const juce::File& folder)
{
    std::map<juce::String, juce::String> files;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, true, "*"))
        if (! f.isSymbolicLink())
            files[f.getRelativePathFrom (folder)] = f.loadFileAsString();
    return files;
}

void write (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (text));
}

int modeOf (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
}

// A store as an earlier version left it.
void fillStore (const juce::File& folder)
{
    write (folder.getChildFile ("state.xml"), "<PkLibrary/>");
    write (folder.getChildFile ("items/a.ogg"), "sound a");
    write (folder.getChildFile ("items/b.ogg"), "sound b");
    ::chmod (folder.getChildFile ("items/a.ogg").getFullPathName().toRawUTF8(), 0600);
}

// A folder on another file system than the temporary folder, when the machine has one.
juce::File otherFileSystemFolder()
{
    struct stat tmp {}, shm {};
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    if (::stat (temp.getFullPathName().toRawUTF8(), &tmp) != 0 || ::stat ("/dev/shm", &shm) != 0 || tmp.st_dev == shm.st_dev)
        return {};
    char pattern[] = "/dev/shm/mirel-move-XXXXXX";
    return ::mkdtemp (pattern) != nullptr ? juce::File (pattern) : juce::File();
}
} // namespace

TEST (FolderMove, MovesWholeOnOneFileSystemAndAcrossFileSystems)
{
    mireltest::ScopedTempFolder temp ("folder-move");
    const auto other = otherFileSystemFolder();
    std::vector<juce::File> targets { temp.folder.getChildFile ("data/PkLibrary") };
    if (other != juce::File())
        targets.push_back (other.getChildFile ("data/PkLibrary"));
    else
        std::cout << "[   NOTE   ] no second file system (/dev/shm) to move across\n";
    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.getFullPathName().toStdString());
        const auto from = temp.folder.getChildFile ("config/PkLibrary");
        fillStore (from);
        const auto before = filesUnder (from);
        EXPECT_TRUE (mirel::platform::moveFolderContents (from, target));
        EXPECT_FALSE (from.exists());
        EXPECT_EQ (filesUnder (target), before);
        EXPECT_EQ (modeOf (target.getChildFile ("items/a.ogg")), 0600);
        // Nothing half copied is left beside the files.
        EXPECT_TRUE (target.getChildFile ("items").findChildFiles (juce::File::findFiles, false, ".*").isEmpty());
        target.deleteRecursively();
    }
    if (other != juce::File())
        other.deleteRecursively();
    // Nothing to move is no failure.
    EXPECT_TRUE (mirel::platform::moveFolderContents (temp.folder.getChildFile ("none"), temp.folder.getChildFile ("data/none")));
}

// Into a folder that already holds some of it: the same bytes count as moved; a file whose place
// is taken by other bytes or a folder, and a link, stay where they are; the rest moves.
TEST (FolderMove, AMoveThatCannotFinishLosesNothing)
{
    mireltest::ScopedTempFolder temp ("folder-move");
    const auto from = temp.folder.getChildFile ("config/PkLibrary"), to = temp.folder.getChildFile ("data/PkLibrary");
    fillStore (from);
    write (from.getChildFile ("catalog.json"), "{\"version\": 3}");
    ASSERT_TRUE (from.getChildFile ("items/a.ogg").createSymbolicLink (from.getChildFile ("link.ogg"), true));
    write (to.getChildFile ("items/b.ogg"), "sound b");               // the same bytes
    write (to.getChildFile ("catalog.json"), "{\"version\": 4}");     // other bytes
    ASSERT_TRUE (to.getChildFile ("state.xml").createDirectory());   // a folder in the way

    EXPECT_FALSE (mirel::platform::moveFolderContents (from, to));
    EXPECT_EQ (filesUnder (from), (std::map<juce::String, juce::String> { { "catalog.json", "{\"version\": 3}" },
                                                                          { "state.xml", "<PkLibrary/>" } }));
    EXPECT_TRUE (from.getChildFile ("link.ogg").isSymbolicLink());
    EXPECT_EQ (to.getChildFile ("items/a.ogg").loadFileAsString(), "sound a");
    EXPECT_EQ (to.getChildFile ("items/b.ogg").loadFileAsString(), "sound b");
    EXPECT_EQ (to.getChildFile ("catalog.json").loadFileAsString(), "{\"version\": 4}");
    EXPECT_FALSE (from.getChildFile ("items").exists());

    // Once the way is clear the next call finishes, and a second one finds nothing to do.
    to.getChildFile ("state.xml").deleteRecursively();
    to.getChildFile ("catalog.json").deleteFile();
    from.getChildFile ("link.ogg").deleteFile();
    EXPECT_TRUE (mirel::platform::moveFolderContents (from, to));
    EXPECT_FALSE (from.exists());
    EXPECT_EQ (to.getChildFile ("state.xml").loadFileAsString(), "<PkLibrary/>");
    EXPECT_EQ (to.getChildFile ("catalog.json").loadFileAsString(), "{\"version\": 3}");
    EXPECT_TRUE (mirel::platform::moveFolderContents (from, to));
}
