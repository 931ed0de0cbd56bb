// The recorder's queues and disk thread against a real-time producer: every stem holds the same
// frames in order (decoded with sox), a stalled disk drops whole slices from all stems at once,
// a failed write is reported and the stems stay readable, a take cut off by a kill keeps what
// was flushed, and destruction never waits for, nor kills, a stuck disk thread.
#include "ChildProcesses.h"
#include "Sox.h"
#include "TempFolder.h"
#include "TestEnv.h"
#include "platform/JobQueue.h"
#include "takes/SessionRecorder.h"

#include <gtest/gtest.h>
#include <chrono>
#include <csignal>
#include <random>
#include <sys/resource.h>
#include <thread>

namespace
{
constexpr double rate = 48000.0;
// The offset makes a mixed-up stem show: a processed vocal written into the backing file would
// decode as f + 2^20 - 3 * 2^20. The highest codes, 3 * 2^20 + f, must stay below 2^24, up to
// which a float holds every integer exactly.
constexpr int stemBase = 1 << 20; // frame codes of stem s start at s * stemBase

// Feeds slices of 1 to 4,096 frames whose samples encode the frame index: the mix (24-bit) as
// (f + 0.5) / 2^23, the float stems as (f + s * 2^20) / 2^24; right channels are negated.
struct Producer
{
    SessionRecorder& rec;
    bool paced = true;
    // Counts the frames handed over, taken or not, and is never reset, so a refused slice shows up
    // as a jump in the codes of the stems.
    juce::int64 frame = 0;
    // The fixed seed gives the same sequence of slice sizes on every run.
    std::mt19937 random { 7 };
    juce::AudioBuffer<float> buffers[SessionRecorder::numStems];

    // Holds the recorder by reference, so it must outlive the producer. The buffers get their full
    // size here, so slice() needs no allocation, but its n may not exceed maxSliceFrames.
    explicit Producer (SessionRecorder& r) : rec (r)
    {
        for (auto& b : buffers)
            b.setSize (2, SessionRecorder::maxSliceFrames);
    }

    // One slice; true when it was taken.
    bool slice (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto f = frame + i;
            // The half puts each sample in the middle of a 24-bit step, so a tiny scaling or
            // rounding error can't move it to a neighbouring code. Frame 10 is written as 10.5
            // steps and reads back as 10.
            const float mix = (float) (((double) f + 0.5) / (1 << 23));
            for (int s = 0; s < SessionRecorder::numStems; ++s)
            {
                // For example, frame 100 of stem 2 is (100 + 2097152) / 2^24; frameCodes()
                // multiplies by 2^24 and takes off 2 * 2^20 to get 100 again.
                const float v = s == 0 ? mix : (float) ((double) (f + s * stemBase) / (1 << 24));
                buffers[s].setSample (0, i, v);
                buffers[s].setSample (1, i, -v);
            }
        }
        // The rise of the recorder's own counter tells whether the slice was taken, so no other
        // thread may call writeBlock at the same time.
        const auto before = rec.samplesWritten.load();
        rec.writeBlock (n, buffers[0].getArrayOfReadPointers(), buffers[1].getArrayOfReadPointers(),
                        buffers[2].getReadPointer (0), buffers[3].getArrayOfReadPointers());
        // Advances for a refused slice too. This is what lets a test check that written plus
        // dropped frames equal the frames produced.
        frame += n;
        return rec.samplesWritten.load() > before;
    }

    // Real-time pace: slices until `seconds` of frames went out, or `until` says stop.
    template <class Stop>
    void run (double seconds, Stop&& until)
    {
        const auto t0 = std::chrono::steady_clock::now();
        while ((double) frame < seconds * rate && ! until())
        {
            slice (1 + (int) (random() % SessionRecorder::maxSliceFrames));
            // Sleeping until a time counted from t0, not for a slice's length, keeps late wake-ups
            // from adding up: once 48,000 frames are out, the next slice waits until t0 + 1 s. The
            // last slice may overshoot `seconds`, so tests compare against `frame`.
            if (paced)
                std::this_thread::sleep_until (t0 + std::chrono::duration<double> ((double) frame / rate));
        }
    }
    void run (double seconds) { run (seconds, [] { return false; }); }
};

// The frame codes of a stem's left channel, decoded by sox; the right must mirror it. Empty on failure.
std::vector<juce::int64> frameCodes (const juce::File& wav, int stem, juce::String& problem)
{
    const bool mix = stem == SessionRecorder::mixStem;
    const int channels = stem == SessionRecorder::dryStem ? 1 : 2;
    const auto raw = wav.getSiblingFile (wav.getFileNameWithoutExtension() + ".raw");
    // Both encodings are asked for as 32-bit samples, so one 4-byte stride serves for all stems.
    // The 24-bit mix arrives in the upper three bytes of each integer.
    if (! mireltest::runSox ({ wav.getFullPathName(), "-t", "raw", "-e", mix ? "signed-integer" : "floating-point", "-b", "32",
                               raw.getFullPathName() }))
    {
        problem = "sox could not decode " + wav.getFullPathName();
        return {};
    }
    juce::MemoryBlock data;
    raw.loadFileAsData (data);
    raw.deleteFile();
    const auto frames = data.getSize() / (sizeof (float) * (size_t) channels);
    std::vector<juce::int64> codes (frames);
    for (size_t i = 0; i < frames; ++i)
    {
        juce::int64 code[2] = {};
        for (int ch = 0; ch < channels; ++ch)
        {
            // The raw samples are interleaved: channel 1 of stereo frame 3 is at byte (3 * 2 + 1)
            // * 4 = 28.
            const auto at = static_cast<const char*> (data.getData()) + (i * (size_t) channels + (size_t) ch) * 4;
            if (mix)
            {
                int32_t v;
                std::memcpy (&v, at, 4);
                // Drops the empty low byte and keeps the sign, which the mirrored right channel
                // needs.
                code[ch] = (juce::int64) (v >> 8);
            }
            else
            {
                float v;
                std::memcpy (&v, at, 4);
                code[ch] = (juce::int64) std::llround ((double) v * (1 << 24));
            }
        }
        // The mix rounds down to a whole step, so its mirror is one lower: frame 10 gives 10 on
        // the left, and -10.5 becomes -11 on the right, which is -10 - 1. Float stems hold whole
        // codes and mirror exactly.
        if (channels == 2 && code[1] != (mix ? -code[0] - 1 : -code[0]))
        {
            problem = wav.getFileName() + ": right channel differs at frame " + juce::String ((juce::int64) i);
            return {};
        }
        // With the stem's offset removed, the codes of all stems can be compared directly.
        codes[i] = mix ? code[0] : code[0] - stem * stemBase;
    }
    return codes;
}

// Every stem of the take holds the same frame codes, strictly rising; returns the frame count.
juce::int64 expectAlignedStems (const SessionRecorder::TakeInfo& take, bool noGaps)
{
    // The order must match the recorder's stem indices, as s chooses both the file and the
    // decoding in frameCodes().
    const juce::File files[] = { take.mix, take.vocalProcessed, take.vocalDry, take.backing };
    std::vector<juce::int64> first;
    for (int s = 0; s < SessionRecorder::numStems; ++s)
    {
        // A stem that was not chosen for the take has an empty file here and is skipped.
        if (files[s] == juce::File())
            continue;
        juce::String problem;
        const auto codes = frameCodes (files[s], s, problem);
        EXPECT_TRUE (problem.isEmpty()) << problem;
        if (s == 0)
        {
            // The mix is the reference for the other stems, so a take checked here has to include
            // it; without it they would be compared with an empty list.
            first = codes;
            // Without noGaps a jump such as 5, 4102 passes, as dropped slices leave one, but a
            // repeated or earlier frame still fails. Only the first break is reported, since one
            // shift could otherwise print thousands of lines.
            for (size_t i = 1; i < codes.size(); ++i)
                if (codes[i] <= codes[i - 1] || (noGaps && codes[i] != codes[i - 1] + 1))
                {
                    ADD_FAILURE() << "mix frame " << i << " holds " << codes[i] << " after " << codes[i - 1];
                    break;
                }
        }
        else
            EXPECT_TRUE (codes == first) << files[s].getFileName() << ": " << codes.size() << " frames against "
                                         << first.size() << " in the mix, or not the same frames";
    }
    return (juce::int64) first.size();
}

juce::var readJson (const juce::File& f)
{
    juce::var v;
    // A parse failure is recorded but does not end the test; the caller's lookups then find no
    // properties.
    EXPECT_TRUE (juce::JSON::parse (f.loadFileAsString(), v).wasOk()) << f.getFullPathName();
    return v;
}

std::unique_ptr<SessionRecorder> makeRecorder()
{
    auto rec = std::make_unique<SessionRecorder>();
    // Claims 2^40 free bytes, so start()'s check for free space passes whatever the test machine
    // has left.
    rec->freeBytesOverride = [] (const juce::File&) { return (juce::int64) 1 << 40; };
    return rec;
}

template <class Condition>
bool waitUntil (Condition&& condition, int ms)
{
    // `ms` counts polls with a sleep of at least 1 ms each, so the real wait can be longer. The
    // condition is evaluated once more at the end and must bear repeated calls.
    for (int i = 0; i < ms && ! condition(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return condition();
}
} // namespace

TEST (SessionRecorderDisk, PacedSlicesReachEveryStemInOrder)
{
    mireltest::ScopedTempFolder root ("rec-paced");
    auto rec = makeRecorder();
    juce::String error;
    // 15 has the four lowest bits set and selects all four stems.
    ASSERT_TRUE (rec->start (rate, root.folder, error, 15)) << error;
    Producer producer (*rec);
    std::thread audio ([&] { producer.run (3.0); });
    audio.join();
    rec->stop();

    const auto take = rec->getLastTake();
    // A busy machine may drop slices even at this pace, so gapless codes and the full frame count
    // are demanded only when nothing was dropped. The stems must be aligned in either case.
    const bool noDrops = rec->droppedSamples.load() == 0;
    const auto frames = expectAlignedStems (take, noDrops);
    EXPECT_EQ (frames, rec->samplesWritten.load());
    if (noDrops)
    {
        EXPECT_EQ (frames, producer.frame);
    }
    // The length comes from the frames in the files, not from the time that passed between start
    // and stop.
    EXPECT_DOUBLE_EQ (take.seconds, (double) frames / rate);
    const auto doc = readJson (take.folder.getChildFile ("recording.json"));
    EXPECT_DOUBLE_EQ ((double) doc["seconds"], (double) frames / rate);
    EXPECT_TRUE ((bool) doc["finished"]);
    EXPECT_FALSE (doc.hasProperty ("writeFailed"));
    EXPECT_FALSE (rec->hasWriteFailed());
}

TEST (SessionRecorderDisk, AStalledDiskDropsWholeSlicesFromEveryStem)
{
    mireltest::ScopedTempFolder root ("rec-stall");
    auto rec = makeRecorder();
    juce::String error;
    ASSERT_TRUE (rec->start (rate, root.folder, error, 15)) << error;
    // Set before the producer starts, so the queues fill during the feed. The stall has to outlast
    // what they can hold, or nothing would be dropped.
    rec->stallDiskOnce (5000);
    Producer producer (*rec);
    std::thread audio ([&] { producer.run (4.0); });
    audio.join();
    rec->stop(); // does not wait for the stalled thread: it drains the rest itself

    EXPECT_GT (rec->droppedSamples.load(), 0);
    // Each frame is counted exactly once, as written or as dropped.
    EXPECT_EQ (rec->samplesWritten.load() + rec->droppedSamples.load(), producer.frame);
    const auto take = rec->getLastTake();
    // Gaps are allowed here, but they must be the same in every stem: a slice dropped from one
    // stem alone would shift it against the mix.
    const auto frames = expectAlignedStems (take, false);
    EXPECT_EQ (frames, rec->samplesWritten.load());
    const auto doc = readJson (take.folder.getChildFile ("recording.json"));
    EXPECT_DOUBLE_EQ ((double) doc["seconds"], (double) frames / rate);
    EXPECT_EQ ((juce::int64) doc["droppedSamples"], rec->droppedSamples.load());
}

// Records under a 2 MB file size limit until a stem's write fails, then starts a second take.
TEST (SessionRecorderDisk, ChildRecordsUnderAFileSizeLimit)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("MIREL_RECORDER_FSIZE_CHILD", {});
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of AFailedWriteIsReportedAndTheStemsStayReadable";
    // By default this signal ends the process. Ignored, it lets the write past the limit fail with
    // an error that the recorder can report.
    std::signal (SIGXFSZ, SIG_IGN);
    // The limit holds for each file the process writes, and an ordinary process can't raise its
    // hard limit again, hence the child. A stereo float stem takes 8 bytes a frame, so it reaches
    // 2 MB after about 262,144 frames, or 5.5 s of audio.
    const rlimit limit { 2 * 1024 * 1024, 2 * 1024 * 1024 };
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limit), 0);

    auto rec = makeRecorder();
    juce::String error;
    ASSERT_TRUE (rec->start (rate, juce::File (folder).getChildFile ("first"), error, 15)) << error;
    Producer producer (*rec);
    producer.paced = false;
    const auto t0 = std::chrono::steady_clock::now();
    // The time limit turns a failure that never comes into a failed assertion below instead of an
    // endless loop.
    while (! rec->hasWriteFailed() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds (60))
    {
        producer.slice (4096);
        std::this_thread::sleep_for (std::chrono::microseconds (500));
    }
    ASSERT_TRUE (rec->hasWriteFailed());
    const auto dropped = rec->droppedSamples.load();
    producer.slice (4096);
    EXPECT_EQ (rec->droppedSamples.load(), dropped + 4096) << "refused after the failure";
    rec->stop();

    // A new start must clear the failure. One slice of a single stem stays far below the file size
    // limit, which is still in force.
    ASSERT_TRUE (rec->start (rate, juce::File (folder).getChildFile ("second"), error, 1)) << error;
    EXPECT_FALSE (rec->hasWriteFailed());
    producer.slice (4096);
    rec->stop();
    EXPECT_EQ (rec->getLastTake().seconds, 4096 / rate);
}

TEST (SessionRecorderDisk, AFailedWriteIsReportedAndTheStemsStayReadable)
{
    mireltest::ScopedTempFolder root ("rec-fsize");
    const auto log = root.folder.getChildFile ("child.txt");
    // Runs this same executable with only the child test; the variable both enables that test and
    // tells it where to record.
    const int child = mireltest::spawn (juce::File::getSpecialLocation (juce::File::currentExecutableFile),
                                        { "--gtest_filter=SessionRecorderDisk.ChildRecordsUnderAFileSizeLimit" },
                                        { "MIREL_RECORDER_FSIZE_CHILD=" + root.folder.getFullPathName() }, log);
    ASSERT_GT (child, 0);
    int status = -1;
    // Longer than the 60 s the child allows itself, so its own assertion reaches the log before
    // this wait gives up.
    ASSERT_TRUE (mireltest::waitFor (child, 120000, &status));
    ASSERT_EQ (status, 0) << log.loadFileAsString();

    // A skipped child also exits with 0, so finding exactly one take is what shows that it really
    // recorded.
    const auto takes = root.folder.getChildFile ("first").findChildFiles (juce::File::findDirectories, false);
    ASSERT_EQ (takes.size(), 1);
    const auto doc = readJson (takes[0].getChildFile ("recording.json"));
    EXPECT_TRUE ((bool) doc["writeFailed"]);
    EXPECT_TRUE ((bool) doc["finished"]);
    const double seconds = doc["seconds"];
    EXPECT_GT (seconds, 0.0);
    double shortest = 1e9;
    for (const auto& name : { "Mix.wav", "Vocal (processed).wav", "Vocal (dry).wav", "Backing.wav" })
    {
        juce::String problem;
        const int stem = juce::String (name) == "Mix.wav" ? 0 : juce::String (name).contains ("processed") ? 1 : juce::String (name).contains ("dry") ? 2 : 3;
        const auto codes = frameCodes (takes[0].getChildFile (name), stem, problem);
        EXPECT_TRUE (problem.isEmpty()) << problem;
        // The stems may end at different frames after the failure, so each may hold more than the
        // stated length but none may hold less.
        EXPECT_GE ((double) codes.size() / rate, seconds) << name;
        shortest = juce::jmin (shortest, (double) codes.size() / rate);
    }
    EXPECT_DOUBLE_EQ (seconds, shortest) << "the frames the shortest stem really holds";

    const auto second = root.folder.getChildFile ("second").findChildFiles (juce::File::findDirectories, false);
    ASSERT_EQ (second.size(), 1);
    EXPECT_FALSE (readJson (second[0].getChildFile ("recording.json")).hasProperty ("writeFailed"));
}

TEST (SessionRecorderDisk, ChildRecordsUntilKilled)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("MIREL_RECORDER_KILL_CHILD", {});
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of ATakeCutOffByAKillKeepsWhatWasFlushed";
    auto rec = makeRecorder();
    juce::String error;
    ASSERT_TRUE (rec->start (rate, juce::File (folder), error, 15)) << error;
    Producer producer (*rec);
    // Far longer than the parent lets it live; the take is never stopped, so nothing gets a chance
    // to finish it.
    producer.run (600.0);
}

TEST (SessionRecorderDisk, ATakeCutOffByAKillKeepsWhatWasFlushed)
{
    mireltest::ScopedTempFolder root ("rec-kill");
    // Lies beside the temp folder, not in it, so this test deletes it itself.
    const auto log = root.folder.getParentDirectory().getChildFile (root.folder.getFileName() + ".txt");
    const int child = mireltest::spawn (juce::File::getSpecialLocation (juce::File::currentExecutableFile),
                                        { "--gtest_filter=SessionRecorderDisk.ChildRecordsUntilKilled" },
                                        { "MIREL_RECORDER_KILL_CHILD=" + root.folder.getFullPathName() }, log);
    ASSERT_GT (child, 0);
    juce::File take;
    ASSERT_TRUE (waitUntil ([&] {
        const auto found = root.folder.findChildFiles (juce::File::findDirectories, false);
        // `take` stays empty, and so does not exist, until its "recording.json" is there; the kill
        // can't come before the file that is read afterwards.
        if (found.size() == 1 && found[0].getChildFile ("recording.json").existsAsFile())
            take = found[0];
        return take.exists();
    }, 60000)) << log.loadFileAsString();
    std::this_thread::sleep_for (std::chrono::seconds (3));
    ::kill (child, SIGKILL);
    mireltest::waitFor (child, 10000);
    log.deleteFile();

    EXPECT_FALSE ((bool) readJson (take.getChildFile ("recording.json"))["finished"]);
    const char* names[] = { "Mix.wav", "Vocal (processed).wav", "Vocal (dry).wav", "Backing.wav" };
    for (int s = 0; s < SessionRecorder::numStems; ++s)
    {
        juce::String problem;
        const auto codes = frameCodes (take.getChildFile (names[s]), s, problem);
        EXPECT_TRUE (problem.isEmpty()) << problem;
        // About 3 s were recorded before the kill, so this allows roughly the last second to be
        // lost unflushed.
        EXPECT_GE ((double) codes.size() / rate, 2.0) << names[s];
    }
}

TEST (SessionRecorderDisk, StartsAndStopsWhileTheProducerRuns)
{
    mireltest::ScopedTempFolder root ("rec-churn");
    auto rec = makeRecorder();
    // A frozen clock gives every take the same time, so the folder names can differ only by their
    // number, up to "_200".
    rec->clock = [] { return juce::Time (2026, 0, 2, 3, 4, 5); };
    std::atomic<bool> done { false };
    Producer producer (*rec);
    std::thread audio ([&] {
        producer.run (1e9, [&] { return done.load(); });
    });
    juce::String error;
    for (int i = 0; i < 200; ++i)
    {
        // Each start comes while the previous take still runs and the producer feeds. i % 16 goes
        // through every choice of stems, none included; the last, 199 % 16 = 7, is the take
        // checked at the end.
        ASSERT_TRUE (rec->start (rate, root.folder, error, i % 16)) << error;
        std::this_thread::sleep_for (std::chrono::microseconds (500 * (i % 5)));
    }
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    // Stops while slices still arrive, and only then ends the producer, so stop() too is tested
    // against a running writeBlock.
    rec->stop();
    done.store (true);
    audio.join();

    EXPECT_EQ (root.folder.findChildFiles (juce::File::findDirectories, false).size(), 200);
    const auto last = rec->getLastTake();
    EXPECT_TRUE (last.folder.getFileName().endsWith ("_200"));
    expectAlignedStems (last, false);
}

TEST (SessionRecorderDisk, DestructionLeavesAStuckDiskThreadToEndOnItsOwn)
{
    mireltest::ScopedTempFolder root ("rec-destroy");
    // Earlier tests in this process may have left threads of their own, so only the difference
    // counts.
    const int before = mirel::platform::JobQueue::lingeringThreads();
    {
        auto rec = makeRecorder();
        juce::String error;
        ASSERT_TRUE (rec->start (rate, root.folder, error, 15)) << error;
        Producer (*rec).slice (4096);
        rec->stallDiskOnce (5000);
        // Destroying the recorder before the thread is really stuck would test an ordinary
        // shutdown instead.
        ASSERT_TRUE (waitUntil ([&] { return rec->isDiskStalled(); }, 10000));
        rec.reset();
    }
    EXPECT_EQ (mirel::platform::JobQueue::lingeringThreads(), before + 1) << "still held, not killed";
    const auto take = root.folder.findChildFiles (juce::File::findDirectories, false);
    ASSERT_EQ (take.size(), 1);
    EXPECT_TRUE ((bool) readJson (take[0].getChildFile ("recording.json"))["finished"]) << "the take was finished first";
    EXPECT_TRUE (waitUntil ([&] { return mirel::platform::JobQueue::lingeringThreads() == before; }, 10000));
}

TEST (SessionRecorderDisk, TheDiskThreadStartsWithTheFirstTake)
{
    // Threads of this process named like the disk thread (Linux keeps 15 bytes of a name).
    auto diskThreads = [] {
        int n = 0;
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            n += task.getChildFile ("comm").loadFileAsString().trim() == "Session Recorde" ? 1 : 0;
        return n;
    };
    mireltest::ScopedTempFolder root ("rec-thread");
    auto rec = makeRecorder();
    EXPECT_EQ (diskThreads(), 0) << "not made by the constructor";
    juce::String error;
    // No free space makes start() fail before it needs the disk thread.
    rec->freeBytesOverride = [] (const juce::File&) { return (juce::int64) 0; };
    EXPECT_FALSE (rec->start (rate, root.folder, error, 1));
    EXPECT_EQ (diskThreads(), 0) << "nor by a failed start";
    rec = makeRecorder();
    // Two takes in a row must share one thread, hence the count of exactly 1 below.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE (rec->start (rate, root.folder, error, 1)) << error;
    // The new thread names itself once it runs, which a busy machine can delay.
    for (int waited = 0; diskThreads() == 0 && waited < 5000; waited += 10)
        juce::Thread::sleep (10);
    EXPECT_EQ (diskThreads(), 1);
    rec.reset();
    EXPECT_EQ (diskThreads(), 0) << "ended with the recorder";
}
