// Reading small files from shared folders: regular files only, never waiting on a FIFO or device.
#include "TempFolder.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>
#include <unistd.h>

using namespace mirel::platform;

TEST (Files, SmallRegularFilesAreReadWholeAndNothingElse)
{
    mireltest::ScopedTempFolder temp ("files-small");
    const auto file = temp.folder.getChildFile ("render.json");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));

    // The limit is inclusive. The file holds 10 bytes, so a limit of 10 returns it and a limit of
    // 9 gives no value at all, not the first nine bytes.
    const auto exact = readSmallRegularFile (file, 10);
    ASSERT_TRUE (exact.has_value());
    EXPECT_EQ (exact->toString(), "0123456789");
    EXPECT_FALSE (readSmallRegularFile (file, 9).has_value()) << "one byte too many";
    // A negative limit is refused, not read as "no limit".
    EXPECT_FALSE (readSmallRegularFile (file, -1).has_value());

    const auto empty = temp.folder.getChildFile ("empty");
    ASSERT_TRUE (empty.create());
    ASSERT_TRUE (readSmallRegularFile (empty, 0).has_value());
    // An empty file is a success with a block of size 0, so callers must tell failure by
    // has_value() and not by the size.
    EXPECT_EQ (readSmallRegularFile (empty, 0)->getSize(), 0u);

    const auto link = temp.folder.getChildFile ("link");
    ASSERT_EQ (::symlink (file.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    EXPECT_TRUE (readSmallRegularFile (link, 100).has_value()) << "a link to a regular file is followed";

    const auto fifo = temp.folder.getChildFile ("fifo");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // A plain blocking open of a FIFO for reading waits for a writer, and none exists here. A
    // reader that opened it that way would hang the test instead of failing it.
    EXPECT_FALSE (readSmallRegularFile (fifo, 100).has_value());
    EXPECT_FALSE (isRegularFile (fifo));
    // This device delivers zeros without end, so it has to be refused for its type; reading it to
    // the end would not finish.
    EXPECT_FALSE (readSmallRegularFile (juce::File ("/dev/zero"), 100).has_value());
    EXPECT_FALSE (readSmallRegularFile (temp.folder, 100).has_value());
    EXPECT_FALSE (readSmallRegularFile (temp.folder.getChildFile ("missing"), 100).has_value());
    EXPECT_FALSE (readSmallRegularFile (juce::File(), 100).has_value());
    EXPECT_TRUE (isRegularFile (file));
    EXPECT_TRUE (isRegularFile (link));
    EXPECT_FALSE (isRegularFile (temp.folder));
}

namespace
{
juce::int64 positionOf (int fd) { return (juce::int64) ::lseek (fd, 0, SEEK_CUR); }

// Null offsets make the kernel use and advance the positions of both descriptors, so each call
// goes on where the last one stopped. The cap of 4096 forces the caller to loop: 307207 bytes take
// 75 full steps and a last one of 7 bytes.
ssize_t copyInSmallSteps (int from, int to, size_t bytes)
{
    return ::copy_file_range (from, nullptr, to, nullptr, std::min<size_t> (bytes, 4096), 0);
}
} // namespace

TEST (Files, ACopyIsWholeOrFails)
{
    mireltest::ScopedTempFolder temp ("files-copy");
    const auto source = temp.folder.getChildFile ("Vocal (edited).wav");
    // The odd 7 bytes make the last piece a short one at any power-of-two buffer size above 4.
    juce::MemoryBlock bytes (300 * 1024 + 7);
    // A fixed seed gives the same bytes on every run.
    juce::Random random (99);
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) random.nextInt (256);
    ASSERT_TRUE (source.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto& system = systemFileCopyCalls();
    const auto noClone = [] (int, int) {
        errno = EOPNOTSUPP;
        return -1;
    };
    struct Case
    {
        const char* name;
        FileCopyCalls calls;
        bool whole;
    };
    // The calls stand in the order clone, copy in the kernel, read. EOPNOTSUPP from the clone, and
    // EXDEV or ENOSYS from the kernel's copy, mean "try the next way"; EIO, or an end before the
    // full length, fails the copy.
    const Case cases[] = {
        { "the system's calls", system, true },
        { "no clone: copied in the kernel", { noClone, copyInSmallSteps, system.read }, true },
        { "the kernel refuses across file systems: read and written",
          { noClone, [] (int, int, size_t) -> ssize_t { errno = EXDEV; return -1; }, system.read }, true },
        { "the kernel has no copy: read and written",
          { noClone, [] (int, int, size_t) -> ssize_t { errno = ENOSYS; return -1; }, system.read }, true },
        { "the source ends early in the kernel's copy",
          { noClone, [] (int from, int to, size_t bytes) -> ssize_t {
                // The first call copies 4096 bytes and the next returns 0, the sign for the end of
                // the source. With 4096 of 307207 bytes written, the result must be a failure and
                // not a short file.
                return positionOf (to) == 0 ? copyInSmallSteps (from, to, bytes) : 0; }, system.read }, false },
        { "the kernel's copy fails half-way",
          { noClone, [] (int from, int to, size_t bytes) -> ssize_t {
                if (positionOf (to) == 0)
                    return copyInSmallSteps (from, to, bytes);
                // Reading would work in this case, yet the copy must fail: EIO is a real error,
                // not a missing feature to work around.
                errno = EIO;
                return -1; }, system.read }, false },
        { "the source ends early when read",
          { noClone, [] (int, int, size_t) -> ssize_t { errno = EXDEV; return -1; },
            [] (int fd, void* data, size_t size) -> ssize_t { return positionOf (fd) < 65536 ? ::read (fd, data, size) : 0; } },
          false },
        { "a read fails",
          { noClone, [] (int, int, size_t) -> ssize_t { errno = EXDEV; return -1; },
            [] (int, void*, size_t) -> ssize_t { errno = EIO; return -1; } }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A longer file in its place is cut to the copy's length.
        const auto target = temp.folder.getChildFile ("Vocal (edited).tmp.wav");
        // The old target holds 614414 zero bytes, twice the source. Without truncation the tail
        // would stay behind and the comparison below would fail. It is written anew for each case
        // because a failed copy removes it.
        juce::MemoryBlock longer (bytes.getSize() * 2, true);
        ASSERT_TRUE (target.replaceWithData (longer.getData(), longer.getSize()));
        EXPECT_EQ (copyFileContents (source, target, c.calls), c.whole);
        // A failed copy leaves no target, not even the file that stood there before. Where the old
        // file must survive, copyFileAtomically is the call that keeps it.
        if (c.whole)
        {
            juce::MemoryBlock copied;
            ASSERT_TRUE (target.loadFileAsData (copied));
            EXPECT_TRUE (copied == bytes);
        }
        else
            EXPECT_FALSE (target.exists());
    }
    EXPECT_FALSE (copyFileContents (temp.folder.getChildFile ("missing"), temp.folder.getChildFile ("copy")));
    EXPECT_FALSE (copyFileContents (temp.folder, temp.folder.getChildFile ("copy")));
    // Both failed calls above aimed at this name, so neither a missing source nor a folder as
    // source may leave even an empty file.
    EXPECT_FALSE (temp.folder.getChildFile ("copy").exists());
    // A missing parent folder is a failure; the copy does not create it.
    EXPECT_FALSE (copyFileContents (source, temp.folder.getChildFile ("no folder").getChildFile ("copy")));
}

namespace
{
// What the replacement did, in order: "file" and "folder" for syncs, "rename" for the rename.
std::vector<std::string> replaceSteps;
// While set, recordSync fails for files but still syncs folders. It outlives a test, so whoever
// sets it must put it back.
bool refuseFileSync = false;

int recordSync (int fd)
{
    struct stat info {};
    ::fstat (fd, &info);
    // One callback serves both kinds of sync, so the descriptor's type tells them apart. The step
    // is noted before any refusal, which keeps a refused sync visible in the list.
    replaceSteps.push_back (S_ISDIR (info.st_mode) ? "folder" : "file");
    if (refuseFileSync && ! S_ISDIR (info.st_mode))
    {
        errno = EIO;
        return -1;
    }
    return ::fsync (fd);
}

int recordRename (const char* from, const char* to)
{
    replaceSteps.push_back ("rename");
    return std::rename (from, to);
}
} // namespace

// The order is what protects against a crash: were the rename to reach the disk before the data,
// the name could point to an incomplete file. The folder's sync then makes the rename itself last.
TEST (Files, AReplacementSyncsTheFileBeforeTheRenameAndTheFolderAfter)
{
    mireltest::ScopedTempFolder temp ("files-replace");
    const auto target = temp.folder.getChildFile ("Song.m4a");
    const auto part = temp.folder.getChildFile (".Song.m4a.part");
    ASSERT_TRUE (target.replaceWithText ("old"));
    const FileReplaceCalls recording { recordSync, recordRename };

    replaceSteps.clear();
    ASSERT_TRUE (part.replaceWithText ("new"));
    EXPECT_TRUE (replaceFileAtomically (part, target, recording));
    EXPECT_EQ (replaceSteps, (std::vector<std::string> { "file", "rename", "folder" }));
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_FALSE (part.exists());

    // Data that cannot reach the disk are not renamed over the old file.
    replaceSteps.clear();
    refuseFileSync = true;
    ASSERT_TRUE (part.replaceWithText ("newer"));
    EXPECT_FALSE (replaceFileAtomically (part, target, recording));
    refuseFileSync = false;
    // A lone "file" shows that the rename was not even tried after the refused sync.
    EXPECT_EQ (replaceSteps, (std::vector<std::string> { "file" }));
    EXPECT_EQ (target.loadFileAsString(), "new");
    // After a failure the part file stays, so removing it or trying again is up to the caller.
    EXPECT_TRUE (part.exists());

    EXPECT_FALSE (replaceFileAtomically (temp.folder.getChildFile ("missing"), target));
    EXPECT_EQ (target.loadFileAsString(), "new");
}

TEST (Files, AnAtomicCopyReplacesWholeOrNotAtAll)
{
    mireltest::ScopedTempFolder temp ("files-copy-atomic");
    const auto source = temp.folder.getChildFile ("Mix.wav");
    const auto target = temp.folder.getChildFile ("copy.wav");
    ASSERT_TRUE (source.replaceWithText ("the take"));
    ASSERT_TRUE (target.replaceWithText ("an older copy"));

    // The failing calls run first, while the target still has its old text, so one check covers
    // both.
    EXPECT_FALSE (copyFileAtomically (temp.folder.getChildFile ("missing.wav"), target));
    EXPECT_FALSE (copyFileAtomically (temp.folder, target)) << "a folder is no source";
    EXPECT_EQ (target.loadFileAsString(), "an older copy");
    EXPECT_TRUE (copyFileAtomically (source, target));
    EXPECT_EQ (target.loadFileAsString(), "the take");
    EXPECT_EQ (source.loadFileAsString(), "the take");
    // The pattern matches names that start with a dot; the two .wav files do not count.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0) << "no temporary file left";
}
