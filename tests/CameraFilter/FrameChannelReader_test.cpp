/*
 * Tests the reader of a shared frame file against a real writer in a second process. The fixture
 * points XDG_RUNTIME_DIR at a temporary folder and then forks the writer, so both sides use the
 * same private file. Commands go to the writer through a pipe, and waiting for the answer to one
 * fixes the order of steps; post and answer split that exchange so that the test can sit in the
 * reader while the writer acts. States that a writer would not leave behind are set by changing
 * the mapped file directly.
 */
#include "CameraFilter/FrameChannelReader.h"
#include "ScopedEnvironmentVariable.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <chrono>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// The channel's writer in a forked child, driven over a pipe: each command answers with the
// writer's clock at the moment it acted (or -1 when the writer refused).
class ChannelWriterChild
{
public:
    enum Op : char
    {
        openWriter = 'o',
        publishFrame = 'p',
        closeWriter = 'c',
        quit = 'q'
    };

    // Creates both pipes before the fork so that parent and child share them. If a pipe or the
    // fork fails, pid stays at or below zero and started() reports false.
    ChannelWriterChild()
    {
        if (::pipe (commands) != 0 || ::pipe (answers) != 0)
            return;
        // Filled before the fork: the child allocates nothing.
        luma.assign (std::size_t (1920) * 1080, 0);
        // Two bytes of colour for every four pixels: 1920 x 1080 = 2,073,600 bytes of luma and
        // 1,036,800 of chroma. The fill values 0 and 128 are what the reading test looks for, and
        // smaller frames use the front part of the same buffers.
        chroma.assign (luma.size() / 2, 128);
        pid = ::fork();
        // The child must not come back from here, or it would go on as a second copy of the test
        // program.
        if (pid == 0)
            run();
    }

    ~ChannelWriterChild()
    {
        if (pid > 0)
        {
            // The quit command is what ends the child's loop. Closing the pipe would not do it,
            // because the child holds its own copy of the write end and would see no end of file.
            // The wait afterwards collects the child's exit status.
            send (quit);
            int status = 0;
            ::waitpid (pid, &status, 0);
        }
        for (int fd : { commands[0], commands[1], answers[0], answers[1] })
            if (fd >= 0)
                ::close (fd);
    }

    bool started() const { return pid > 0; }

    // The writer's clock when it acted, after delayMs; -1 when it refused.
    std::int64_t send (Op op, int width = 1920, int height = 1080, int delayMs = 0)
    {
        // Sent as raw bytes, which works because both processes run the same program with the same
        // struct layout.
        const Command command { op, width, height, delayMs };
        if (::write (commands[1], &command, sizeof (command)) != ssize_t (sizeof (command)))
            return -1;
        // The child leaves its loop without answering quit. This process also holds the answer
        // pipe's write end, so a read here would wait forever.
        if (op == quit)
            return 0;
        std::int64_t answer = -1;
        if (::read (answers[0], &answer, sizeof (answer)) != ssize_t (sizeof (answer)))
            return -1;
        return answer;
    }

    // Starts a command without waiting for its answer (collect it with answer()).
    void post (Op op, int delayMs)
    {
        // Every post needs its own call of answer() before the next command; otherwise the next
        // send would read this command's time as its own.
        const Command command { op, 1920, 1080, delayMs };
        [[maybe_unused]] auto written = ::write (commands[1], &command, sizeof (command));
    }

    std::int64_t answer()
    {
        std::int64_t value = -1;
        if (::read (answers[0], &value, sizeof (value)) != ssize_t (sizeof (value)))
            return -1;
        return value;
    }

private:
    struct Command
    {
        char op;
        int width, height, delayMs;
    };

    // The child's whole life: read a command, wait if asked to, act, answer. It leaves through
    // _exit, so that the destructors and exit handlers copied from the test process by the fork do
    // not run in it.
    [[noreturn]] void run()
    {
        mrcam::lx::FrameChannelWriter writer;
        Command command {};
        while (::read (commands[0], &command, sizeof (command)) == ssize_t (sizeof (command)) && command.op != quit)
        {
            if (command.delayMs > 0)
            {
                // The delay goes entirely into the nanoseconds field, which must stay below one
                // second: 5 becomes 5,000,000, and 1000 or more would be refused by nanosleep.
                const timespec pause { 0, long (command.delayMs) * 1000000 };
                ::nanosleep (&pause, nullptr);
            }
            std::int64_t answer = -1;
            if (command.op == openWriter)
                answer = writer.open() ? mrcam::lx::frameChannelNow() : -1;
            else if (command.op == publishFrame)
                answer = writer.publish (luma.data(), command.width, chroma.data(), command.width, command.width,
                                         command.height)
                             ? mrcam::lx::frameChannelNow()
                             : -1;
            else if (command.op == closeWriter)
            {
                // Read before closing, whereas open and publish read the clock after they have
                // succeeded. A close is thus timed from its beginning, a publish from its end.
                answer = mrcam::lx::frameChannelNow();
                writer.close();
            }
            if (::write (answers[1], &answer, sizeof (answer)) != ssize_t (sizeof (answer)))
                break;
        }
        writer.close();
        ::_exit (0);
    }

    int commands[2] { -1, -1 };
    int answers[2] { -1, -1 };
    pid_t pid = -1;
    std::vector<std::uint8_t> luma, chroma;
};

// The channel file mapped read-write by the test, to set fields no writer would.
class MappedChannel
{
public:
    explicit MappedChannel (const juce::File& file)
    {
        fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR);
        if (fd >= 0)
        {
            // MAP_SHARED makes changes visible to the reader's mapping of the same file at once.
            // On failure bytes stays null, so tests check it before they call header() or
            // slotOf().
            void* mapped = ::mmap (nullptr, mrcam::lx::frameChannelFileBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (mapped != MAP_FAILED)
                bytes = static_cast<std::uint8_t*> (mapped);
        }
    }
    ~MappedChannel()
    {
        if (bytes != nullptr)
            ::munmap (bytes, mrcam::lx::frameChannelFileBytes);
        if (fd >= 0)
            ::close (fd);
    }

    mrcam::lx::FrameChannelHeader& header() { return *reinterpret_cast<mrcam::lx::FrameChannelHeader*> (bytes); }
    // Frames go round three slots: 1, 4 and 7 share slot 1, frame 2 uses slot 2 and frame 3 slot
    // 0. A frame is therefore overwritten by the third one after it.
    mrcam::lx::FrameChannelSlotDescriptor& slotOf (std::int64_t seq) { return header().slots[seq % 3]; }

    // FNV-1a over the file without the heartbeat word.
    std::uint64_t checksumWithoutHeartbeat() const
    {
        std::uint64_t hash = 1469598103934665603ull;
        // Leaves out bytes 48 to 55, the eight bytes of the heartbeat. The writer's own fields are
        // included, so the writer must be idle between two checksums that are to be compared.
        for (std::size_t i = 0; i < mrcam::lx::frameChannelFileBytes; ++i)
            if (i < 48 || i >= 56)
                hash = (hash ^ bytes[i]) * 1099511628211ull;
        return hash;
    }

    std::uint8_t* bytes = nullptr;

private:
    int fd = -1;
};

// Counts the processor time of the calling thread, which hardly grows while the thread sleeps;
// this is how a sleeping wait is told from a spinning one.
std::int64_t threadCpuNanoseconds()
{
    timespec now {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return std::int64_t (now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The clock counts nanoseconds, so a difference of 5,000,000 comes out as 5 ms.
double millisecondsSince (std::int64_t start) { return double (mrcam::ds::qpcNow() - start) / 1.0e6; }

class CameraFilterReader : public ::testing::Test
{
protected:
    // The order of these members matters: the folder must exist before the variable names it, and
    // the variable must be set before the writer member forks, because the child gets its
    // environment at that moment.
    mireltest::ScopedTempFolder runtime { "mirel-camera-filter" };
    mireltest::ScopedEnvironmentVariable runtimeVariable { "XDG_RUNTIME_DIR", runtime.folder.getFullPathName() };
    juce::File channelFile() const { return runtime.folder.getChildFile ("MirelCamera.Frames.v1"); }

    // A writer child that has opened the channel and published count frames.
    void startWriter (int count)
    {
        // A failing ASSERT leaves just this helper. The test then goes on and fails at its own
        // first check of the reader.
        ASSERT_TRUE (writer.started());
        ASSERT_GT (writer.send (ChannelWriterChild::openWriter), 0);
        for (int i = 0; i < count; ++i)
            ASSERT_GT (writer.send (ChannelWriterChild::publishFrame), 0);
    }

    ChannelWriterChild writer;
    mrcam::ds::FrameChannelReader reader;
};

using CameraFilterReaderTiming = CameraFilterReader;
} // namespace

TEST_F (CameraFilterReader, AClosedReaderAnswersSafelyAndOpeningIsIdempotent)
{
    EXPECT_FALSE (reader.open()); // no channel yet
    // Without a channel the age is huge and not zero, so a reader that is not connected cannot
    // look like one with a fresh frame.
    EXPECT_EQ (reader.secondsSinceWriterPublish(), 1e9);
    EXPECT_EQ (reader.writerState(), 0u);
    EXPECT_EQ (reader.latestSeq(), 0);
    mrcam::ds::FrameView view;
    EXPECT_FALSE (reader.readLatest (view));
    EXPECT_FALSE (reader.waitForNewer (0, 10));
    reader.touchHeartbeat();

    startWriter (0);
    EXPECT_FALSE (reader.open ("OtherCamera"));
    ASSERT_TRUE (reader.open());
    ASSERT_TRUE (reader.open());
    // Latest sequence 0: open, but no frame.
    EXPECT_EQ (reader.latestSeq(), 0);
    EXPECT_FALSE (reader.readLatest (view));
    EXPECT_EQ (reader.writerState(), mrcam::lx::writerRunning);
    // The age is already small although no frame has been published, so a writer that has just
    // opened is not mistaken for one that went silent.
    EXPECT_GE (reader.secondsSinceWriterPublish(), 0.0);
    EXPECT_LT (reader.secondsSinceWriterPublish(), 5.0);

    reader.close();
    reader.close();
    EXPECT_EQ (reader.secondsSinceWriterPublish(), 1e9);
    EXPECT_EQ (reader.writerState(), 0u);
    EXPECT_EQ (reader.latestSeq(), 0);
    EXPECT_FALSE (reader.isStillValid (view));
}

TEST_F (CameraFilterReader, ReadsTheNewestFrameAndRefusesOnesBeingWrittenOrOutOfBounds)
{
    startWriter (4);
    ASSERT_TRUE (reader.open());
    mrcam::ds::FrameView view;
    ASSERT_TRUE (reader.readLatest (view));
    EXPECT_EQ (view.sequence, 4);
    EXPECT_EQ (view.width, 1920u);
    EXPECT_EQ (view.height, 1080u);
    EXPECT_GT (view.frameTime, 0);
    // The colour plane follows the luma directly, 2,073,600 bytes after its start.
    EXPECT_EQ (view.uvPlane, view.yPlane + 1920 * 1080);
    EXPECT_EQ (view.yPlane[0], 0);
    EXPECT_EQ (view.uvPlane[0], 128);

    MappedChannel file (channelFile());
    ASSERT_NE (file.bytes, nullptr);
    auto& slot = file.slotOf (4);
    // Each case changes the slot of frame 4 and then puts this copy back, so the cases don't
    // affect one another.
    const auto kept = slot;
    struct Case
    {
        const char* what;
        std::int64_t stamp;
        std::uint32_t width, height, format;
    };
    // The limit is 1920 x 1080 = 2,073,600 pixels. 2 x 1036801 exceeds it by two but also has an
    // odd height, so 1922 x 1080 = 2,075,760 tests the limit with both sides even.
    const Case cases[] = {
        { "slot being rewritten", 0, 1920, 1080, 1 },
        { "stamp of another frame", 1, 1920, 1080, 1 },
        { "odd width", 4, 1921, 1080, 1 },
        { "empty", 4, 0, 0, 1 },
        { "format 2", 4, 1920, 1080, 2 },
        { "2,073,602 pixels", 4, 2, 1036801, 1 },
        { "even but too many pixels", 4, 1922, 1080, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        slot.seqStamp = c.stamp;
        slot.width = c.width;
        slot.height = c.height;
        slot.format = c.format;
        mrcam::ds::FrameView refused;
        EXPECT_FALSE (reader.readLatest (refused));
        slot = kept;
        // Reading works again as soon as the slot is restored: a refused frame must leave nothing
        // behind in the reader.
        EXPECT_TRUE (reader.readLatest (refused));
    }
}

TEST_F (CameraFilterReader, AStampChangedBetweenTheTwoReadsGivesNoFrame)
{
    startWriter (4);
    ASSERT_TRUE (reader.open());
    // Between the reader's two looks at slot 1 the writer moves on by three frames into it.
    struct Race
    {
        ChannelWriterChild& writer;
        bool ran = false;
    } race { writer };
    // The hook is a plain function pointer, so the lambda captures nothing and gets its data
    // through the context. Frames 5, 6 and 7 are published inside it, and 7 lands in slot 1 where
    // frame 4 was, so the second look finds stamp 7 instead of 4. Since send waits for the
    // answers, this has happened before the reader goes on.
    mrcam::lx::setReaderStampCheckHook (
        [] (void* context) {
            auto& r = *static_cast<Race*> (context);
            if (r.ran)
                return;
            r.ran = true;
            for (int i = 0; i < 3; ++i)
                r.writer.send (ChannelWriterChild::publishFrame);
        },
        &race);
    mrcam::ds::FrameView view;
    const bool read = reader.readLatest (view);
    // Removed at once, because the hook is set for the process and points to a local variable of
    // this test.
    mrcam::lx::setReaderStampCheckHook (nullptr, nullptr);
    EXPECT_TRUE (race.ran);
    EXPECT_FALSE (read);
    EXPECT_EQ (reader.latestSeq(), 7);
    ASSERT_TRUE (reader.readLatest (view));
    EXPECT_EQ (view.sequence, 7);
}

TEST_F (CameraFilterReader, AViewStaysValidUntilTheWriterStartsTheThirdFrameAfterIt)
{
    startWriter (1);
    ASSERT_TRUE (reader.open());
    mrcam::ds::FrameView view;
    ASSERT_TRUE (reader.readLatest (view));
    ASSERT_EQ (view.sequence, 1);
    EXPECT_TRUE (reader.isStillValid (view));
    ASSERT_GT (writer.send (ChannelWriterChild::publishFrame), 0);
    // Frame 3 goes to slot 0, and its smaller size must not disturb frame 1 in slot 1.
    ASSERT_GT (writer.send (ChannelWriterChild::publishFrame, 1280, 720), 0);
    EXPECT_TRUE (reader.isStillValid (view));
    {
        // The writer starting frame 4 in the slot of frame 1 zeroes its stamp first.
        MappedChannel file (channelFile());
        ASSERT_NE (file.bytes, nullptr);
        // Shows that the view turns invalid when the rewrite begins and not when it is complete.
        // The stamp is then put back, so the real fourth frame starts from an undisturbed file.
        file.slotOf (1).seqStamp = 0;
        EXPECT_FALSE (reader.isStillValid (view));
        file.slotOf (1).seqStamp = 1;
    }
    ASSERT_GT (writer.send (ChannelWriterChild::publishFrame), 0);
    EXPECT_FALSE (reader.isStillValid (view));
    mrcam::ds::FrameView newest;
    ASSERT_TRUE (reader.readLatest (newest));
    EXPECT_EQ (newest.sequence, 4);
}

TEST_F (CameraFilterReader, ARestartedWriterContinuesTheSequence)
{
    startWriter (2);
    ASSERT_TRUE (reader.open());
    ASSERT_GT (writer.send (ChannelWriterChild::closeWriter), 0);
    EXPECT_EQ (reader.writerState(), mrcam::lx::writerStopped);
    // The reader is not reopened. It sees the new writer through its old mapping, so a restart has
    // to reuse the existing file and count on from frame 2 to 3.
    ASSERT_GT (writer.send (ChannelWriterChild::openWriter), 0);
    EXPECT_EQ (reader.writerState(), mrcam::lx::writerRunning);
    ASSERT_GT (writer.send (ChannelWriterChild::publishFrame, 1280, 720), 0);
    EXPECT_EQ (reader.latestSeq(), 3);
    mrcam::ds::FrameView view;
    ASSERT_TRUE (reader.readLatest (view));
    EXPECT_EQ (view.sequence, 3);
    EXPECT_EQ (view.width, 1280u);
}

// Permissions that let other users read the file (0644) are refused, and 0600 is accepted again
// without any other change to the file.
TEST_F (CameraFilterReader, ATruncatedOrSharedFileIsNotOpened)
{
    startWriter (1);
    ASSERT_GT (writer.send (ChannelWriterChild::closeWriter), 0);
    const auto path = channelFile().getFullPathName().toStdString();

    ASSERT_EQ (::chmod (path.c_str(), 0644), 0);
    EXPECT_FALSE (reader.open());
    ASSERT_EQ (::chmod (path.c_str(), 0600), 0);
    ASSERT_TRUE (reader.open());
    reader.close();

    // The reader was closed first for two reasons: open() on an open reader just returns true and
    // would not look at the file again, and touching mapped pages beyond the new end of a file
    // raises SIGBUS.
    ASSERT_EQ (::truncate (path.c_str(), 4096), 0);
    EXPECT_FALSE (reader.open());
    EXPECT_FALSE (reader.isOpen());
    mrcam::ds::FrameView view;
    EXPECT_FALSE (reader.readLatest (view));
}

TEST_F (CameraFilterReader, TheHeartbeatWritesItsWordAndNothingElse)
{
    startWriter (2);
    ASSERT_TRUE (reader.open());
    MappedChannel file (channelFile());
    ASSERT_NE (file.bytes, nullptr);
    // The writer child is waiting for a command at this point, so any difference in the second
    // checksum would come from the heartbeat call.
    const auto before = file.checksumWithoutHeartbeat();
    const auto calledAt = mrcam::ds::qpcNow();
    reader.touchHeartbeat();
    std::int64_t heartbeat = 0;
    // Read through the test's own mapping, so the word must really be in the shared file. Its
    // value has to lie within 5 ms after calledAt.
    std::memcpy (&heartbeat, file.bytes + 48, sizeof (heartbeat));
    EXPECT_GE (heartbeat, calledAt);
    EXPECT_LT (heartbeat - calledAt, 5000000);
    EXPECT_EQ (file.checksumWithoutHeartbeat(), before);
}

TEST_F (CameraFilterReaderTiming, AWaitWithoutWriterActivityTakesItsTimeAndNoProcessorTime)
{
    startWriter (1);
    ASSERT_TRUE (reader.open());
    EXPECT_TRUE (reader.waitForNewer (0, 1000)); // a newer frame is there: at once
    const auto start = mrcam::ds::qpcNow();
    EXPECT_FALSE (reader.waitForNewer (1, 20));
    const double elapsedMs = millisecondsSince (start);
    EXPECT_GE (elapsedMs, 10.0);
    EXPECT_LE (elapsedMs, 30.0);

    // A timed sleep alone costs this machine's kernel some 30 µs of the thread's time: 50 waits
    // may cost what 50 sleeps cost, and no more than 1 ms besides (a spinning wait costs ~1 s).
    auto cpuStart = threadCpuNanoseconds();
    for (int i = 0; i < 50; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    const auto sleepsCpu = threadCpuNanoseconds() - cpuStart;
    cpuStart = threadCpuNanoseconds();
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE (reader.waitForNewer (1, 20));
    // If the 50 sleeps cost 1.5 ms of processor time, the 50 waits may cost up to 2.5 ms. Both
    // loops last about 50 x 20 ms = 1 s, nearly all of which a spinning wait would use.
    EXPECT_LT (threadCpuNanoseconds() - cpuStart, sleepsCpu + 1000000);
}

TEST_F (CameraFilterReaderTiming, AWaiterWakesAtThePublishNotAtItsTimeOut)
{
    startWriter (1);
    ASSERT_TRUE (reader.open());
    // Returns at once while the child pauses for 5 ms, so the test is normally already waiting
    // when the frame arrives. If it arrives earlier, the wait still succeeds, because frame 2 is
    // newer than 1.
    writer.post (ChannelWriterChild::publishFrame, 5);
    EXPECT_TRUE (reader.waitForNewer (1, 1000));
    const auto wokeAt = mrcam::ds::qpcNow();
    // Fetched after the wait, so that reading the pipe does not delay it. The writer takes this
    // time after publishing, so the difference can even be negative; just the upper limit is
    // checked.
    const auto publishedAt = writer.answer();
    ASSERT_GT (publishedAt, 0);
    // Woken by the publish, not by the 1 s time-out; how soon is the benchmark's (a loaded machine
    // schedules the waiter late now and then).
    EXPECT_LT (double (wokeAt - publishedAt) / 1.0e6, 50.0);
    EXPECT_EQ (reader.latestSeq(), 2);
}

TEST_F (CameraFilterReaderTiming, AClosingWriterWakesTheWaiterAndLeavesNothingSet)
{
    startWriter (1);
    ASSERT_TRUE (reader.open());
    writer.post (ChannelWriterChild::closeWriter, 5);
    const auto start = mrcam::ds::qpcNow();
    // The result is false because a closing writer brings no newer frame, yet the call must return
    // long before its 2000 ms are over.
    EXPECT_FALSE (reader.waitForNewer (1, 2000));
    EXPECT_LT (millisecondsSince (start), 500.0);
    ASSERT_GT (writer.answer(), 0);
    EXPECT_EQ (reader.writerState(), mrcam::lx::writerStopped);
    // Later waits must again last their full 30 ms. If the wake-up from closing stayed set, they
    // would return immediately and a caller's loop would spin.
    for (int i = 0; i < 3; ++i)
    {
        const auto again = mrcam::ds::qpcNow();
        EXPECT_FALSE (reader.waitForNewer (1, 30));
        EXPECT_GE (millisecondsSince (again), 30.0);
    }
}
