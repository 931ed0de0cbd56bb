// Showing a take selected: the file manager's ShowItems call on a private session bus; opening a
// folder follows what the desktop's opener says.
#include "platform/FileManager.h"
#include "support/FileManagerStub.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

TEST (FileManager, ShowItemsOnTheSessionBus)
{
    mireltest::ScopedTempFolder dir ("reveal");
    ASSERT_NE (dir.folder, juce::File());
    const auto take = dir.folder.getChildFile ("Recordings/Take 2026-01-01 10-00-00 it's");
    ASSERT_TRUE (take.createDirectory());
    mireltest::FileManagerStub fileManager (dir.folder);
    ASSERT_TRUE (fileManager.isRunning());
    EXPECT_TRUE (mirel::platform::revealInFileManager (take));
    ASSERT_TRUE (fileManager.waitForShown (1));
    EXPECT_EQ (fileManager.shownItems(), juce::StringArray (juce::URL (take).toString (false).replace ("'", "%27")));
    EXPECT_TRUE (fileManager.openedPaths().isEmpty());
}

// The opener's result decides: ended well or still running (it runs the file manager itself) is
// shown; no opener, or one that found nothing to open a folder with, is not.
TEST (FileManager, OpeningAFolderFollowsTheOpenersResult)
{
    mireltest::ScopedTempFolder temp ("file-manager");
    ASSERT_NE (temp.folder, juce::File());
    const auto bin = temp.folder.getChildFile ("bin");
    const auto take = temp.folder.getChildFile ("Recordings/Take 2026-01-01 10-00-00");
    ASSERT_TRUE (take.createDirectory());
    const auto log = temp.folder.getChildFile ("opened.txt");
    // Only the fake opener is on the PATH: no gdbus, so no file manager answers on the bus either.
    mireltest::ScopedEnvironmentVariable path ("PATH", bin.getFullPathName());

    struct Row
    {
        const char* what;
        const char* opener; // the body of a fake xdg-open; null for none
        bool shown;
    };
    const Row rows[] = {
        { "opened", "exit 0", true },
        { "nothing to open a folder with", "exit 3", false },
        { "the opener's file manager still runs", "exec /bin/sleep 3", true },
        { "no opener", nullptr, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        bin.deleteRecursively();
        ASSERT_TRUE (bin.createDirectory());
        if (row.opener != nullptr)
        {
            const auto opener = bin.getChildFile ("xdg-open");
            ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\necho \"$1\" >> '" + log.getFullPathName() + "'\n"
                                                 + row.opener + "\n",
                                                 false, false, "\n"));
            ASSERT_TRUE (opener.setExecutePermission (true));
        }
        log.deleteFile();
        EXPECT_EQ (mirel::platform::openFolder (take.getParentDirectory(), 1000), row.shown);
        EXPECT_EQ (mirel::platform::revealInFileManager (take, 1000), row.shown);
        const juce::String expected = row.opener != nullptr ? take.getParentDirectory().getFullPathName() : juce::String();
        EXPECT_EQ (log.loadFileAsString(), expected.isEmpty() ? juce::String() : expected + "\n" + expected + "\n");
    }
    EXPECT_FALSE (mirel::platform::openFolder (juce::File()));
}
