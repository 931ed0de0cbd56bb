// The checked file stream: what was written is in the file, and a short or failed write, flush or
// close is reported, never lost. The atomic replace leaves both files as they were when it fails.
#include "TempFolder.h"
#include "support/NoFileWrites.h"
#include "platform/CheckedFileOutputStream.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using mirel::platform::CheckedFileOutputStream;

TEST (CheckedFileOutputStream, WritesSeeksAndReportsEveryFailure)
{
    mireltest::ScopedTempFolder temp ("checked-stream");
    const auto file = temp.folder.getChildFile ("out.bin");
    ASSERT_TRUE (file.replaceWithText ("old text that is longer"));
    {
        CheckedFileOutputStream out (file, 16);
        ASSERT_TRUE (out.openedOk());
        EXPECT_TRUE (out.write ("0123456789", 10));
        EXPECT_TRUE (out.write ("abcdefghijklmnopqrstuvwxyz", 26)); // more than the buffer
        EXPECT_EQ (out.getPosition(), 36);
        EXPECT_TRUE (out.setPosition (2));
        EXPECT_TRUE (out.write ("XY", 2));
        EXPECT_EQ (out.getPosition(), 4);
        EXPECT_TRUE (out.close());
    }
    EXPECT_EQ (file.loadFileAsString(), "01XY456789abcdefghijklmnopqrstuvwxyz") << "truncated on opening";

    // A file size limit below what is written: the write or the close says so.
    const juce::MemoryBlock block (100000, true);
    for (size_t buffer : { (size_t) 16, (size_t) 32768, (size_t) 1 << 20 })
    {
        SCOPED_TRACE (buffer);
        CheckedFileOutputStream out (file, buffer);
        bool ok = true;
        {
            mireltest::NoFileWrites limit (true, 250000);
            for (int i = 0; i < 5; ++i)
                ok = out.write (block.getData(), block.getSize()) && ok;
            out.flush();
            ok = out.close() && ok;
        }
        EXPECT_FALSE (ok);
        EXPECT_FALSE (out.ok());
        EXPECT_FALSE (out.write ("x", 1)) << "a failed stream stays failed";
    }

    // A full disk.
    CheckedFileOutputStream full (juce::File ("/dev/full"));
    ASSERT_TRUE (full.openedOk());
    const bool wrote = full.write (block.getData(), block.getSize());
    EXPECT_FALSE (wrote && full.close());

    // A file that can't be opened.
    CheckedFileOutputStream none (temp.folder.getChildFile ("missing/out.bin"));
    EXPECT_FALSE (none.openedOk());
    EXPECT_FALSE (none.write ("x", 1));
    EXPECT_FALSE (none.close());
    const auto fifo = temp.folder.getChildFile ("fifo");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (CheckedFileOutputStream (fifo).openedOk()) << "a FIFO without a reader is not waited on";
}

TEST (Files, ReplaceFileAtomicallyRenamesInOneStepOrLeavesBoth)
{
    mireltest::ScopedTempFolder temp ("replace-atomically");
    const auto tmp = temp.folder.getChildFile ("a.tmp.wav");
    const auto target = temp.folder.getChildFile ("a.wav");
    ASSERT_TRUE (tmp.replaceWithText ("new"));
    ASSERT_TRUE (target.replaceWithText ("old"));
    EXPECT_TRUE (mirel::platform::replaceFileAtomically (tmp, target));
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_FALSE (tmp.exists());

    // The target a folder that is not empty: the rename fails and both stay.
    ASSERT_TRUE (tmp.replaceWithText ("newer"));
    const auto folder = temp.folder.getChildFile ("b.wav");
    ASSERT_TRUE (folder.getChildFile ("inside").create());
    EXPECT_FALSE (mirel::platform::replaceFileAtomically (tmp, folder));
    EXPECT_EQ (tmp.loadFileAsString(), "newer");
    EXPECT_TRUE (folder.getChildFile ("inside").existsAsFile());
    EXPECT_FALSE (mirel::platform::replaceFileAtomically (temp.folder.getChildFile ("missing"), target));
    EXPECT_EQ (target.loadFileAsString(), "new");
}
