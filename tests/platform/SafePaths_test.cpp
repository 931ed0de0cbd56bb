// Paths read from shared files: only plain relative paths, appended to their folder, and only
// regular files whose real path lies inside it.
#include "TempFolder.h"
#include "platform/SafePaths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace mirel::platform;

TEST (SafePaths, RelativePathTable)
{
    const std::pair<juce::String, bool> rows[] = {
        { "comp/punch-1.wav", true },
        { "comp-2.wav", true },
        { "comp/sub/a b.wav", true },
        { "comp/x~", true },
        { "comp/..x", true },
        { "/etc/passwd", false },
        { "~root/x", false },
        { "~", false },
        { "comp/~x", false },
        { "comp/../../x", false },
        { "..", false },
        { "comp//x", false },
        { "comp/", false },
        { "./x", false },
        { "comp/./x", false },
        { "C:x", false },
        { "C:\\x", false },
        { "\\x", false },
        { "comp\\x", false },
        { juce::String ("a") + juce::String::charToString (1), false },
        { "a\tb", false },
        { juce::String ("a") + juce::String::charToString (0x7f), false },
        { juce::String ("a") + juce::String::charToString (0x85), false },
        { "", false },
    };
    mireltest::ScopedTempFolder temp ("safe-paths-table");
    for (const auto& [path, safe] : rows)
    {
        SCOPED_TRACE (path.toStdString());
        EXPECT_EQ (isSafeRelativePath (path), safe);
        const auto child = safeChildFile (temp.folder, path);
        if (safe)
        {
            EXPECT_EQ (child.getFullPathName(), temp.folder.getFullPathName() + "/" + path);
            EXPECT_TRUE (child.isAChildOf (temp.folder));
        }
        else
            EXPECT_EQ (child, juce::File());
    }
    EXPECT_EQ (safeChildFile (juce::File(), "comp/a.wav"), juce::File());
}

TEST (SafePaths, InsideMeansARegularFileWhoseRealPathIsInTheFolder)
{
    mireltest::ScopedTempFolder temp ("safe-paths-inside");
    const auto take = temp.folder.getChildFile ("Take");
    const auto outside = temp.folder.getChildFile ("secret.wav");
    ASSERT_TRUE (take.getChildFile ("comp").createDirectory());
    ASSERT_TRUE (outside.replaceWithText ("outside"));
    const auto clip = take.getChildFile ("comp/punch-1.wav");
    ASSERT_TRUE (clip.replaceWithText ("clip"));
    const auto linkOut = take.getChildFile ("comp/link-out.wav");
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), linkOut.getFullPathName().toRawUTF8()), 0);
    const auto linkIn = take.getChildFile ("comp/link-in.wav");
    ASSERT_EQ (::symlink (clip.getFullPathName().toRawUTF8(), linkIn.getFullPathName().toRawUTF8()), 0);
    const auto fifo = take.getChildFile ("comp/fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // The folder itself reached through a link: the real paths still match.
    const auto takeLink = temp.folder.getChildFile ("Take link");
    ASSERT_EQ (::symlink (take.getFullPathName().toRawUTF8(), takeLink.getFullPathName().toRawUTF8()), 0);

    EXPECT_TRUE (isInsideFolder (clip, take));
    EXPECT_TRUE (isInsideFolder (linkIn, take));
    EXPECT_TRUE (isInsideFolder (takeLink.getChildFile ("comp/punch-1.wav"), take));
    EXPECT_TRUE (isInsideFolder (clip, takeLink));
    EXPECT_FALSE (isInsideFolder (linkOut, take)) << "a link to a file outside";
    EXPECT_FALSE (isInsideFolder (fifo, take)) << "a FIFO";
    EXPECT_FALSE (isInsideFolder (take.getChildFile ("comp"), take)) << "a folder";
    EXPECT_FALSE (isInsideFolder (take.getChildFile ("comp/missing.wav"), take));
    EXPECT_FALSE (isInsideFolder (outside, take));
    EXPECT_FALSE (isInsideFolder (take.getChildFile ("comp/../../secret.wav"), take));
    EXPECT_FALSE (isInsideFolder (clip, juce::File()));
    EXPECT_FALSE (isInsideFolder (juce::File(), take));
    // A sibling whose name begins with the folder's is not inside it.
    const auto sibling = temp.folder.getChildFile ("Take 2/x.wav");
    ASSERT_TRUE (sibling.create());
    EXPECT_FALSE (isInsideFolder (sibling, take));

    EXPECT_EQ (realPathOf (linkIn), clip);
    EXPECT_EQ (realPathOf (take.getChildFile ("missing")), juce::File());
}
