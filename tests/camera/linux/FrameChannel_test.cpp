/*
 * Tests the shared-memory file that carries frames from one writer to readers in other processes.
 * The writer numbers each frame and puts it into one of three slots; a reader copies the newest
 * one and accepts it only if it was not overwritten meanwhile. Each test has its own runtime
 * folder, and a helper process plays the other side where two processes matter. The tests cover
 * refused frames, numbering, waking, races, file ownership, the single writer and the heartbeat.
 */
#include "camera/linux/FrameChannel.h"
#include "FrameReaderProcess.h"
#include "ScopedEnvironmentVariable.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace mrcam::lx;

namespace
{
// Every byte of a frame carries its sequence's low byte (what the test reader checks).
struct TestFrame
{
    // Sizes for NV12: chroma has half as many bytes as luma, so 640 x 360 gives 230400 + 115200.
    // The chroma size is read from luma, which works because luma is declared before it.
    TestFrame (int w, int h) : width (w), height (h), luma (std::size_t (w) * std::size_t (h)), chroma (luma.size() / 2) {}

    void stamp (std::int64_t seq)
    {
        // Only the low byte fits, so the pattern repeats after 256 frames.
        std::fill (luma.begin(), luma.end(), std::uint8_t (seq & 0xFF));
        std::fill (chroma.begin(), chroma.end(), std::uint8_t (seq & 0xFF));
    }

    bool publish (FrameChannelWriter& writer, std::int64_t timeStamp = 0)
    {
        // Chroma rows hold interleaved pairs at half the horizontal resolution, so they are as
        // many bytes wide as the luma rows.
        return writer.publish (luma.data(), width, chroma.data(), width, width, height, timeStamp);
    }

    int width, height;
    std::vector<std::uint8_t> luma, chroma;
};

class FrameChannelTest : public ::testing::Test
{
protected:
    mireltest::ScopedTempFolder runtime { "mirel-frame-channel" };
    // Must follow the folder it points to. Destruction runs in reverse, so the variable is dealt
    // with before the folder goes.
    mireltest::ScopedEnvironmentVariable runtimeVariable { "XDG_RUNTIME_DIR", runtime.folder.getFullPathName() };
    juce::File channelFile() const { return runtime.folder.getChildFile ("MirelCamera.Frames.v1"); }

    // The child gets the same runtime folder, so both processes meet at the same channel file.
    mireltest::FrameReaderProcess runReader (const juce::StringArray& args)
    {
        return mireltest::FrameReaderProcess (runtime.folder, args);
    }

    // The file's bytes, mode and owner.
    struct FileState
    {
        juce::MemoryBlock bytes;
        mode_t mode = 0;
        uid_t owner = 0;
        bool isLink = false;
        bool operator== (const FileState& o) const
        {
            return bytes == o.bytes && mode == o.mode && owner == o.owner && isLink == o.isLink;
        }
    };

    // Used before and after an attempt to open, to show that nothing was touched. It looks at a
    // link itself and not at its target. A missing file gives mode 0 and no bytes, so two looks at
    // it compare equal.
    FileState stateOf (const juce::File& file) const
    {
        FileState state;
        struct stat info {};
        ::lstat (file.getFullPathName().toRawUTF8(), &info);
        state.mode = info.st_mode;
        state.owner = info.st_uid;
        state.isLink = S_ISLNK (info.st_mode);
        // Reading a FIFO that has no writer would block the test.
        if (! S_ISFIFO (info.st_mode))
            file.loadFileAsData (state.bytes);
        return state;
    }
};

// Reads eight bytes from the file itself and not from a mapping, so it sees what any other process
// would. The file must be at least offset + 8 bytes long.
std::int64_t fieldAt (const juce::File& file, int offset)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    std::int64_t value = 0;
    std::memcpy (&value, static_cast<const char*> (bytes.getData()) + offset, sizeof (value));
    return value;
}
} // namespace

TEST_F (FrameChannelTest, PublishRefusesFramesOutOfBoundsAndLeavesTheSequence)
{
    FrameChannelWriter writer;
    // Has room for 1082 rows of 1920 bytes, so even the largest refused frame describes memory
    // that exists.
    std::vector<std::uint8_t> plane (1920 * 1090, 16);
    const auto* p = plane.data();
    struct Case
    {
        const char* name;
        bool open;
        const std::uint8_t* luma;
        const std::uint8_t* chroma;
        int lumaStride, chromaStride, width, height;
    };
    // Each row breaks one rule and keeps the others. 1920 x 1082 is even in both directions and
    // fails only for its height.
    const Case cases[] = {
        { "not open", false, p, p, 640, 640, 640, 480 },
        { "odd width", true, p, p, 641, 641, 641, 480 },
        { "odd height", true, p, p, 640, 640, 640, 481 },
        { "1920 x 1082", true, p, p, 1920, 1920, 1920, 1082 },
        { "luma stride below the width", true, p, p, 638, 640, 640, 480 },
        { "chroma stride below the width", true, p, p, 640, 638, 640, 480 },
        { "null luma", true, nullptr, p, 640, 640, 640, 480 },
        { "null chroma", true, p, nullptr, 640, 640, 640, 480 },
        { "zero width", true, p, p, 640, 640, 0, 480 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Brings the writer into the state the row asks for; it stays open between the rows that
        // need it open.
        if (c.open != writer.isOpen())
        {
            if (c.open)
                ASSERT_TRUE (writer.open());
            else
                writer.close();
        }
        EXPECT_FALSE (writer.publish (c.luma, c.lumaStride, c.chroma, c.chromaStride, c.width, c.height));
        if (writer.isOpen())
        {
            // A refused frame must not use up a number, or readers would wait for a frame that is
            // not there.
            EXPECT_EQ (writer.mappedHeader()->latestSeq, 0);
        }
    }
    // The largest size that is accepted, and the first to get a number.
    EXPECT_TRUE (writer.publish (p, 1920, p, 1920, 1920, 1080));
    EXPECT_EQ (writer.mappedHeader()->latestSeq, 1);
}

TEST_F (FrameChannelTest, WithoutARuntimeFolderNothingOpens)
{
    ::unsetenv ("XDG_RUNTIME_DIR");
    EXPECT_EQ (frameChannelPath(), "");
    std::string error;
    FrameChannelWriter writer;
    EXPECT_FALSE (writer.open (&error));
    EXPECT_EQ (error, "no user runtime folder (XDG_RUNTIME_DIR is not set)");
    FrameChannelReader reader;
    // Cleared so that the text checked next can only come from the reader.
    error.clear();
    EXPECT_FALSE (reader.open (FrameChannelReader::Access::readOnly, &error));
    EXPECT_EQ (error, "no user runtime folder (XDG_RUNTIME_DIR is not set)");
}

TEST_F (FrameChannelTest, FramesAreNumberedIntoTheirSlotsAndTheNumberingSurvivesAReopen)
{
    FrameChannelWriter writer;
    std::string error;
    ASSERT_TRUE (writer.open (&error)) << error;
    EXPECT_EQ (frameChannelPath(), channelFile().getFullPathName().toStdString());
    // A header of 4096 bytes and three slots of 1920 * 1080 * 3 / 2 = 3110400 bytes each.
    EXPECT_EQ (channelFile().getSize(), 9335296);
    struct stat info {};
    ::stat (channelFile().getFullPathName().toRawUTF8(), &info);
    // Frames show the user's camera, so the file is readable and writable by its owner alone.
    EXPECT_EQ (info.st_mode & 0777, 0600u);

    const auto* header = writer.mappedHeader();
    EXPECT_TRUE (header->isValid());
    EXPECT_EQ (header->writerState, writerRunning);
    EXPECT_EQ (header->writerPid, std::uint32_t (::getpid()));
    // Time stamps count nanoseconds, hence 1000000000 ticks per second.
    EXPECT_EQ (header->qpcFrequency, 1000000000);

    TestFrame frame (640, 360);
    for (std::int64_t n = 1; n <= 5; ++n)
    {
        frame.stamp (n);
        ASSERT_TRUE (frame.publish (writer, 1000 + n));
        EXPECT_EQ (header->latestSeq, n);
        // The slot is the number modulo 3: frames 1 to 5 go to slots 1, 2, 0, 1, 2, so the last
        // two replace frames 1 and 2.
        EXPECT_EQ (header->slots[n % 3].seqStamp, n);
        EXPECT_EQ (header->slots[n % 3].frameQpc, 1000 + n);
        EXPECT_EQ (header->slots[n % 3].byteCount, 640u * 360 * 3 / 2);
        EXPECT_EQ (header->latestFrameQpc, 1000 + n);
    }
    FrameChannelReader reader;
    ASSERT_TRUE (reader.open());
    std::vector<std::uint8_t> copy;
    FrameChannelView view;
    ASSERT_TRUE (reader.copyNewest (copy, view));
    EXPECT_EQ (view.seq, 5);
    EXPECT_EQ (view.width, 640);
    EXPECT_EQ (copy[0], 5);
    EXPECT_EQ (copy[view.byteCount() - 1], 5);

    // Reopened while the reader maps it: numbering goes on.
    writer.close();
    // The reader's mapping stays valid after the writer has closed, which is how it learns of the
    // stop.
    EXPECT_EQ (reader.writerState(), writerStopped);
    ASSERT_TRUE (writer.open());
    EXPECT_EQ (reader.writerState(), writerRunning);
    ASSERT_TRUE (frame.publish (writer));
    // The reopened writer carries on from the number in the file. A restart at 1 would look like
    // old frames to a reader that waits for something newer than 5.
    EXPECT_EQ (reader.latestSeq(), 6);
    reader.close();
    writer.close();

    // A file of another version is reinitialised.
    {
        const int fd = ::open (channelFile().getFullPathName().toRawUTF8(), O_WRONLY);
        const std::uint32_t version = 2;
        // Overwrites just the version, the four bytes after the magic number.
        ASSERT_EQ (::pwrite (fd, &version, sizeof (version), 4), (ssize_t) sizeof (version));
        ::close (fd);
    }
    ASSERT_TRUE (writer.open());
    EXPECT_TRUE (writer.mappedHeader()->isValid());
    // A header that is not valid is not carried on: the numbering starts again, and the next frame
    // is number 1 in slot 1.
    EXPECT_EQ (writer.mappedHeader()->latestSeq, 0);
    ASSERT_TRUE (frame.publish (writer));
    EXPECT_EQ (writer.mappedHeader()->latestSeq, 1);
    EXPECT_EQ (writer.mappedHeader()->slots[1].seqStamp, 1);
}

TEST_F (FrameChannelTest, ClosingTheWriterWakesABlockedReaderInAnotherProcess)
{
    FrameChannelWriter writer;
    ASSERT_TRUE (writer.open());
    auto reader = runReader ({ "wait", "400" });
    ASSERT_TRUE (reader.started());
    ASSERT_EQ (reader.waitForLine ("waiting"), "waiting");
    // The line alone comes before the wait. Only a reader that sleeps in the futex shows that
    // closing wakes it, and not that it noticed the stop before going to sleep.
    ASSERT_TRUE (reader.waitUntilBlockedInFutex());
    // Taken before the close, so the measured delay includes the close itself. The reader prints
    // its wake time on the same clock.
    const auto closedAt = frameChannelNow();
    writer.close();
    ASSERT_EQ (reader.finish(), 0);

    const auto woke = juce::StringArray::fromTokens (reader.waitForLine ("woke"), " ", "");
    ASSERT_EQ (woke.size(), 4);
    // From nanoseconds to milliseconds.
    const auto wakeDelayMs = double (woke[1].getLargeIntValue() - closedAt) / 1.0e6;
    EXPECT_LT (wakeDelayMs, 50.0);
    EXPECT_EQ (woke[2], "2"); // writer stopped
    EXPECT_EQ (woke[3], "0"); // no newer frame
    // A stopped writer leaves nothing set: the next wait takes its full time.
    const auto again = juce::StringArray::fromTokens (reader.waitForLine ("again"), " ", "");
    ASSERT_EQ (again.size(), 3);
    // The second wait has to last the full 400 ms; returning at once would turn a reader's loop
    // into a busy one.
    EXPECT_GE (double (again[1].getLargeIntValue()) / 1.0e6, 400.0);
    EXPECT_EQ (again[2], "0");
}

TEST_F (FrameChannelTest, AWaitWithoutAWriterTakesItsTime)
{
    FrameChannelWriter writer;
    ASSERT_TRUE (writer.open());
    // Opened and closed just to leave a valid file behind for the reader.
    writer.close();
    FrameChannelReader reader;
    ASSERT_TRUE (reader.open());
    const auto start = frameChannelNow();
    EXPECT_FALSE (reader.waitNewer (reader.latestSeq(), 20));
    const double elapsedMs = double (frameChannelNow() - start) / 1.0e6;
    EXPECT_GE (elapsedMs, 20.0);
    // The bounds catch both a wait that returns early and one that oversleeps.
    EXPECT_LT (elapsedMs, 30.0);
}

TEST_F (FrameChannelTest, AReaderAcceptsOnlyWholeFramesWhileTheWriterRaces)
{
    FrameChannelWriter writer;
    ASSERT_TRUE (writer.open());
    auto reader = runReader ({ "read", "40", "5000", "2", "15" });
    ASSERT_TRUE (reader.started());
    // Publishing starts once the reader is ready, so its copies run against a busy writer.
    ASSERT_TRUE (reader.waitForLine ("ready").isNotEmpty());

    // The largest frame takes longest to copy, which gives the writer the most time to overtake
    // the reader.
    TestFrame frame (1920, 1080);
    std::int64_t published = 0;
    while (! reader.hasEnded())
    {
        // The stamp equals the number this frame will get, because the file is new and no publish
        // fails. That lets the reader compare bytes with the number.
        frame.stamp (published + 1);
        ASSERT_TRUE (frame.publish (writer));
        ++published;
    }
    ASSERT_EQ (reader.finish(), 0);
    int accepted = 0, torn = 0;
    for (const auto& line : reader.lines())
    {
        const auto words = juce::StringArray::fromTokens (line, " ", "");
        if (words[0] == "frame")
        {
            ++accepted;
            // The last word is the reader's verdict that all bytes of the copy match.
            EXPECT_EQ (words[5], "1") << line.toStdString();
            EXPECT_EQ (words[2], "1920");
            EXPECT_EQ (words[3], "1080");
        }
        else if (words[0] == "torn")
            ++torn;
    }
    EXPECT_EQ (accepted, 40);
    // Without a single torn copy the race would not have happened, and the accepted frames would
    // prove nothing.
    EXPECT_GT (torn, 0);
    EXPECT_GT (published, 40);
}

// Each case prepares the path so that one property is wrong, then a writer here and a reader in
// another process both have to refuse it with the same text.
TEST_F (FrameChannelTest, FilesNotOwnedPrivatelyAreRefusedAndLeftAsTheyAre)
{
    const auto path = channelFile();
    const auto elsewhere = runtime.folder.getChildFile ("elsewhere");
    struct Case
    {
        const char* name;
        std::function<void()> make;
        bool needsRoot = false; // to give a file away
    };
    const Case cases[] = {
        { "mode 0644",
          [&] {
              path.replaceWithText ("someone's frames");
              ::chmod (path.getFullPathName().toRawUTF8(), 0644);
          } },
        { "another owner",
          [&] {
              // The mode is the private one, so the owner is the only thing wrong.
              path.replaceWithText ("someone's frames");
              ::chmod (path.getFullPathName().toRawUTF8(), 0600);
              ASSERT_EQ (::chown (path.getFullPathName().toRawUTF8(), 12345, 12345), 0);
          },
          true },
        { "a symbolic link",
          [&] {
              // The target is a private file of this user, so the refusal can only be due to the
              // link.
              elsewhere.replaceWithText ("someone's frames");
              ::chmod (elsewhere.getFullPathName().toRawUTF8(), 0600);
              ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), path.getFullPathName().toRawUTF8()), 0);
          } },
        { "a FIFO", [&] { ASSERT_EQ (::mkfifo (path.getFullPathName().toRawUTF8(), 0600), 0); } },
    };
    const auto expected = "the frame channel file belongs to someone else (" + path.getFullPathName().toStdString() + ")";
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Giving a file to another user takes root, so the case is left out for a normal user.
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        c.make();
        const auto before = stateOf (path);
        // For the link case this shows that the target was not written through the link.
        const auto targetBefore = stateOf (elsewhere);

        FrameChannelWriter writer;
        std::string error;
        EXPECT_FALSE (writer.open (&error));
        EXPECT_EQ (error, expected);

        auto reader = runReader ({ "open" });
        EXPECT_EQ (reader.finish(), 1);
        EXPECT_EQ (reader.waitForLine ("error"), juce::String ("error: " + expected));

        EXPECT_TRUE (stateOf (path) == before);
        EXPECT_TRUE (stateOf (elsewhere) == targetBefore);
        ::unlink (path.getFullPathName().toRawUTF8());
        // Both paths are cleared for the next case, since symlink and mkfifo fail on a name that
        // exists.
        elsewhere.deleteFile();
    }
}

TEST_F (FrameChannelTest, ASecondWriterIsToldTheCameraIsInUseUntilTheFirstCloses)
{
    FrameChannelWriter writer;
    ASSERT_TRUE (writer.open());
    {
        // The second writer runs in a process of its own and is gone before the first closes, so
        // the later attempt starts afresh.
        auto second = runReader ({ "write" });
        EXPECT_EQ (second.finish(), 1);
        EXPECT_EQ (second.waitForLine ("error"), "error: the virtual camera is in use by another Mirel Studio");
    }
    writer.close();
    auto second = runReader ({ "write" });
    EXPECT_EQ (second.finish(), 0);
    EXPECT_EQ (second.waitForLine ("opened"), "opened");
}

TEST_F (FrameChannelTest, AReaderOfAnInvalidHeaderMapsNothing)
{
    juce::MemoryBlock bytes (frameChannelFileBytes, true);
    // The size and mode of the file are right, so the refusal rests on the header, whose second
    // field is version 2. A writer would set such a file up anew, while a reader only refuses it.
    const std::uint32_t fixed[] = { frameChannelMagic, 2, 4096, 3, 3110400, 2073600 };
    bytes.copyFrom (fixed, 0, sizeof (fixed));
    ASSERT_TRUE (channelFile().replaceWithData (bytes.getData(), bytes.getSize()));
    ::chmod (channelFile().getFullPathName().toRawUTF8(), 0600);

    FrameChannelReader reader;
    std::string error;
    EXPECT_FALSE (reader.open (FrameChannelReader::Access::readOnly, &error));
    EXPECT_EQ (error, "the frame channel file is not a frame channel (" + channelFile().getFullPathName().toStdString() + ")");
    EXPECT_FALSE (reader.isOpen());
    // The maps file lists each file mapped into this process, so a mapping left over from the
    // failed open would show up here.
    EXPECT_FALSE (juce::File ("/proc/self/maps").loadFileAsString().contains (channelFile().getFullPathName()));

    auto other = runReader ({ "open" });
    EXPECT_EQ (other.finish(), 1);
}

TEST_F (FrameChannelTest, AHeartbeatReaderWritesTheHeartbeatAndNothingElse)
{
    FrameChannelWriter writer;
    ASSERT_TRUE (writer.open());
    TestFrame frame (1280, 720);
    frame.stamp (7);
    ASSERT_TRUE (frame.publish (writer));

    // A copy of the file with the heartbeat, bytes 48 to 55, set to zero, so that two copies
    // differ only if something else was written.
    auto withoutHeartbeat = [&] {
        juce::MemoryBlock bytes;
        channelFile().loadFileAsData (bytes);
        std::memset (static_cast<char*> (bytes.getData()) + 48, 0, 8);
        return bytes;
    };
    const auto before = withoutHeartbeat();
    EXPECT_EQ (fieldAt (channelFile(), 48), 0);

    auto probeLike = runReader ({ "open" });
    EXPECT_EQ (probeLike.finish(), 0);
    // Opening the channel without delivering frames leaves the heartbeat at 0, so a mere probe
    // does not count as a viewer.
    EXPECT_EQ (fieldAt (channelFile(), 48), 0);

    const auto start = frameChannelNow();
    auto reader = runReader ({ "heartbeat" });
    EXPECT_EQ (reader.finish(), 0);
    EXPECT_EQ (reader.waitForLine ("delivered"), "delivered");
    // Not older than the start of the reader, so the value is a time written in this run.
    EXPECT_GE (fieldAt (channelFile(), 48), start);
    EXPECT_TRUE (withoutHeartbeat() == before);
}
