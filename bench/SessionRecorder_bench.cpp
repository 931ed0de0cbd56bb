// The take recorder's audio-thread call against JUCE's ThreadedWriter::write of the same four
// stems (each call timed, the worst kept), and four stems at 192 kHz in real time for a minute
// (MIREL_RECORDER_BENCH_SECONDS) with the disk thread's write rate beside dd's.
#include "platform/Process.h"
#include "takes/SessionRecorder.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

namespace
{
// 512 frames last about 10.7 ms at 48 kHz and 2.7 ms at 192 kHz, which is the time a caller has
// between two blocks.
constexpr int slice = 512;
constexpr int callsPerTake = 200; // 102,400 frames: below the queue size, so no call is refused

// The name is fixed, so anything left there by an interrupted run is deleted before the folder is
// made again.
juce::File benchFolder (const char* name)
{
    auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    f.deleteRecursively();
    f.createDirectory();
    return f;
}

// Right is the inverse of left, and mono is a copy of left. The samples are computed once, before
// any timing starts.
struct Slice
{
    juce::AudioBuffer<float> stereo { 2, slice }, mono { 1, slice };
    Slice()
    {
        for (int i = 0; i < slice; ++i)
        {
            stereo.setSample (0, i, 0.3f * std::sin (0.03f * (float) i));
            stereo.setSample (1, i, -stereo.getSample (0, i));
            mono.setSample (0, i, stereo.getSample (0, i));
        }
    }
};

// Runs the call under test and restarts the take before its queue can fill. Both writers go
// through this function, so the cost of reading the clock is the same in both results.
template <class Call>
void timeCalls (benchmark::State& state, Call&& call, std::function<void()> restart)
{
    double worstNs = 0.0;
    int n = 0;
    for (auto _ : state)
    {
        // The restart comes before the 200th call, so the first take gets 199 calls and each later
        // one 200.
        if (++n == callsPerTake)
        {
            // Closing and opening files is far slower than the call under test, so it is kept out
            // of the average. The worst value doesn't include it either, as its clock starts after
            // the restart.
            state.PauseTiming();
            restart();
            n = 0;
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        call();
        // Keeps the longest single call, which the average would hide. On an audio thread one late
        // call is enough to be heard.
        worstNs = std::max (worstNs, std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["worst_ns"] = worstNs;
}

void BM_RecorderWriteBlock (benchmark::State& state)
{
    const auto folder = benchFolder ("mirel-bench-recorder");
    SessionRecorder rec;
    juce::String error;
    auto restart = [&] {
        // The take is stopped before its folder is deleted, so no file is removed while it is
        // still being written.
        rec.stop();
        rec.getLastTake().folder.deleteRecursively(); // a thousand takes would fill the disk
        if (! rec.start (48000.0, folder, error, 15))
            state.SkipWithError (error.toRawUTF8());
    };
    restart();
    Slice s;
    const auto* lr = s.stereo.getArrayOfReadPointers();
    // The one stereo pair serves as three of the stems and the mono buffer as the fourth, the same
    // data the ThreadedWriter benchmark writes.
    timeCalls (state, [&] { rec.writeBlock (slice, lr, lr, s.mono.getReadPointer (0), lr); }, restart);
    rec.stop();
    state.counters["dropped"] = (double) rec.droppedSamples.load();
    folder.deleteRecursively();
}
// The number of iterations is fixed and equal to that of the ThreadedWriter benchmark, so both
// worst values are taken over the same number of calls.
BENCHMARK (BM_RecorderWriteBlock)->Iterations (1000000)->Unit (benchmark::kNanosecond);

void BM_ThreadedWriterWrite (benchmark::State& state)
{
    const auto folder = benchFolder ("mirel-bench-threaded");
    juce::TimeSliceThread thread ("bench disk");
    thread.startThread (juce::Thread::Priority::high);
    // Declared after the thread, so on leaving the function the writers would be destroyed first;
    // they must not outlive the thread that serves them.
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> writers[4];
    auto restart = [&] {
        // Destroying a ThreadedWriter writes out what is still queued and closes the file, so this
        // has to come before the files are deleted and made again.
        for (auto& w : writers)
            w.reset();
        // One column per stem: the first is stereo at 24 bits, the second and fourth are stereo at
        // 32, and the third is mono at 32.
        const int channels[] = { 2, 2, 1, 2 }, bits[] = { 24, 32, 32, 32 };
        for (int i = 0; i < 4; ++i)
        {
            const auto file = folder.getChildFile (juce::String (i) + ".wav");
            file.deleteFile();
            auto* stream = new juce::FileOutputStream (file, 32768);
            // The writer takes over the stream, and the ThreadedWriter below takes over the
            // writer, so resetting the outermost one releases all three.
            auto* w = juce::WavAudioFormat().createWriterFor (stream, 48000.0, (unsigned int) channels[i], bits[i], {}, 0);
            // The queue has the recorder's own length, so neither side gains from a larger buffer.
            writers[i] = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (w, thread, SessionRecorder::queueFrames);
            // At 48 kHz this is one flush per second of audio.
            writers[i]->setFlushInterval (48000);
        }
    };
    restart();
    Slice s;
    const auto* lr = s.stereo.getArrayOfReadPointers();
    const auto* dry = s.mono.getArrayOfReadPointers();
    timeCalls (state, [&] {
        writers[0]->write (lr, slice);
        writers[1]->write (lr, slice);
        writers[2]->write (dry, slice);
        writers[3]->write (lr, slice);
    }, restart);
    // The writers finish their files and leave the thread before it is stopped and the folder
    // deleted.
    for (auto& w : writers)
        w.reset();
    thread.stopThread (2000);
    folder.deleteRecursively();
}
BENCHMARK (BM_ThreadedWriterWrite)->Iterations (1000000)->Unit (benchmark::kNanosecond);

// Four stems at 192 kHz, handed over in 512-frame slices at real-time pace.
void BM_Recorder192kHzRealTime (benchmark::State& state)
{
    // The length of the take in seconds, 60 if the variable is not set.
    const double seconds = juce::SystemStats::getEnvironmentVariable ("MIREL_RECORDER_BENCH_SECONDS", "60").getDoubleValue();
    const double rate = 192000.0;
    const auto folder = benchFolder ("mirel-bench-192k");
    for (auto _ : state)
    {
        SessionRecorder rec;
        juce::String error;
        if (! rec.start (rate, folder, error, 15))
        {
            state.SkipWithError (error.toRawUTF8());
            break;
        }
        Slice s;
        const auto* lr = s.stereo.getArrayOfReadPointers();
        const auto t0 = std::chrono::steady_clock::now();
        // For 60 seconds this makes 11,520,000 frames, or 22,500 slices.
        for (juce::int64 frames = 0; (double) frames < seconds * rate; frames += slice)
        {
            rec.writeBlock (slice, lr, lr, s.mono.getReadPointer (0), lr);
            // Each deadline is counted from the start and not from the last wake-up, so small
            // delays don't add up: slice k is due k x 2.67 ms after t0. After a late wake-up the
            // next sleeps are shorter until the pace is regained.
            std::this_thread::sleep_until (t0 + std::chrono::duration<double> ((double) (frames + slice) / rate));
        }
        // stop() is timed apart from the take, so the work left over at the end shows up as its
        // own counter.
        const auto w0 = std::chrono::steady_clock::now();
        rec.stop();
        const double drainSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - w0).count();
        state.counters["dropped_frames"] = (double) rec.droppedSamples.load();
        state.counters["stop_drain_ms"] = drainSeconds * 1000.0;

        // The disk thread's steady rate: bytes written over the take's length, against dd writing
        // the same bytes to the same folder as fast as it can.
        juce::int64 bytes = 0;
        // Read after stop(), when the files are finished. The sizes include the WAV headers.
        for (const auto& f : rec.getLastTake().folder.findChildFiles (juce::File::findFiles, false, "*.wav"))
            bytes += f.getSize();
        state.counters["stem_MB"] = (double) bytes / 1e6;
        state.counters["needed_MBps"] = (double) bytes / 1e6 / seconds;

        // As fast as the disk thread takes them: refused slices are handed again.
        const auto f0 = std::chrono::steady_clock::now();
        // A second take of ten seconds of audio, 3,750 slices, handed over without real-time
        // pacing to find the highest rate.
        if (rec.start (rate, folder, error, 15))
        {
            for (juce::int64 frames = 0; frames < (juce::int64) (10.0 * rate);)
            {
                // A rise in samplesWritten is the sign that the block was accepted. If it stays
                // the same, the frame count does not move, and the same slice is offered again
                // after a 1 ms pause that lets the queue empty.
                const auto before = rec.samplesWritten.load();
                rec.writeBlock (slice, lr, lr, s.mono.getReadPointer (0), lr);
                if (rec.samplesWritten.load() > before)
                    frames += slice;
                else
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            // Stopped before the clock is read, so finishing the files counts in the rate and not
            // just queueing the blocks.
            rec.stop();
            const double fastSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - f0).count();
            juce::int64 fastBytes = 0;
            for (const auto& f : rec.getLastTake().folder.findChildFiles (juce::File::findFiles, false, "*.wav"))
                fastBytes += f.getSize();
            state.counters["disk_thread_MBps"] = (double) fastBytes / 1e6 / fastSeconds;
        }
        const auto d0 = std::chrono::steady_clock::now();
        // dd writes in blocks of 1 MiB, with the count rounded down and at least one. conv=fsync
        // makes it force the data to the disk before it exits, so its time is not just that of
        // filling the page cache.
        const auto run = mirel::platform::runProgramAndWait (
            "dd", { "if=/dev/zero", "of=" + folder.getChildFile ("dd.bin").getFullPathName(), "bs=1048576",
                    "count=" + juce::String (juce::jmax ((juce::int64) 1, bytes / 1048576)), "conv=fsync", "status=none" }, 600000);
        const double ddSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - d0).count();
        // If dd is missing or fails, its counter is left out and the recorder's figures still
        // stand.
        if (run.exited && run.exitStatus == 0)
            state.counters["dd_MBps"] = (double) bytes / 1e6 / ddSeconds;
    }
    // Also reached by the break after a failed start, so the folder is removed then too.
    folder.deleteRecursively();
}
// A single iteration, as one pass already takes the whole take length. The counters are set and
// not summed, so they describe that one pass.
BENCHMARK (BM_Recorder192kHzRealTime)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
} // namespace
