/*
 * Runs the sound server's command line tools and the loop program as child processes, all pointed
 * at one server through PULSE_SERVER, and works out from a recording how late each echo came. The
 * sinks and the microphone have to exist before the processes that name them start. Once
 * finishRecording() has given the two channels, onsets() turns a channel into times and
 * matchDelays() pairs click times with echo times. Process ids and module indexes are collected
 * along the way, so that the destructor can undo them.
 */
#include "RoundTripRig.h"
#include "BuildPaths.h"
#include "ChildProcesses.h"
#include "PrivatePulseServer.h"
#include "TempFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <signal.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace mireltest
{
RoundTripRig::RoundTripRig (const juce::String& serverAddress) : address (serverAddress)
{
    dir = makeTempFolder ("mirel-roundtrip");
}

RoundTripRig::~RoundTripRig()
{
    // The processes go first, then the modules they were using. Modules are unloaded newest first,
    // since a remapped sink or source sits on a master loaded before it. The folder goes last
    // because pactl() still writes its output there.
    stopLoop();
    for (auto* pid : { &feedPid, &recorderPid })
        if (*pid > 0)
            terminate (*pid);
    for (auto pid : players)
        terminate (pid);
    for (auto it = modules.rbegin(); it != modules.rend(); ++it)
        pactl ({ "unload-module", juce::String (*it) });
    dir.deleteRecursively();
}

int RoundTripRig::spawnTool (const juce::String& tool, const juce::StringArray& args, const juce::File& output)
{
    return spawn (PrivatePulseServer::findProgram (tool), args, { "PULSE_SERVER=" + address }, output);
}

// Returns the tool's exit code, or -1 when it did not start or was ended after 10 seconds. The
// output is handed over after a failure too, as loadModule() puts it in its error text; if the
// tool did not start, the caller's string stays as it was.
int RoundTripRig::pactl (const juce::StringArray& args, juce::String* output) const
{
    const auto out = dir.getNonexistentChildFile ("pactl", ".out");
    const int child = spawn (PrivatePulseServer::findProgram ("pactl"), args, { "PULSE_SERVER=" + address }, out);
    int code = -1;
    if (child <= 0)
        return -1;
    if (! waitFor (child, 10000, &code))
    {
        terminate (child);
        code = -1;
    }
    if (output != nullptr)
        *output = out.loadFileAsString();
    out.deleteFile();
    return code;
}

namespace
{
int loadModule (const RoundTripRig& rig, const juce::StringArray& args, juce::String& error, std::vector<int>& modules)
{
    juce::String out;
    juce::StringArray all { "load-module" };
    all.addArray (args);
    if (rig.pactl (all, &out) != 0)
    {
        error = "pactl " + all.joinIntoString (" ") + ": " + out;
        return -1;
    }
    // On success pactl prints the new module's index and nothing else. It is remembered for the
    // destructor.
    const int index = out.trim().getIntValue();
    modules.push_back (index);
    return index;
}
} // namespace

int RoundTripRig::addSink (const juce::String& name, int rate, juce::String& error)
{
    return loadModule (*this, { "module-null-sink", "sink_name=" + name, "rate=" + juce::String (rate), "channels=2",
                                "channel_map=front-left,front-right", "sink_properties=device.description=" + name },
                       error, modules);
}

int RoundTripRig::addSinkOnto (const juce::String& name, const juce::String& master, juce::String& error, int rate)
{
    juce::StringArray args { "module-remap-sink", "sink_name=" + name, "master=" + master, "channels=2",
                             "master_channel_map=front-left,front-right", "channel_map=front-left,front-right",
                             "sink_properties=device.description=" + name };
    if (rate > 0)
        args.add ("rate=" + juce::String (rate));
    return loadModule (*this, args, error, modules);
}

int RoundTripRig::addMic (const juce::String& sink, juce::String& error)
{
    // Taking front-left alone keeps the echo, which the program plays on the right, out of the
    // microphone.
    return loadModule (*this, { "module-remap-source", "source_name=mic", "master=" + sink + ".monitor", "channels=1",
                                "master_channel_map=front-left", "channel_map=mono",
                                "source_properties=device.description=Microphone" },
                       error, modules);
}

std::vector<double> RoundTripRig::writeClickTrain (const juce::File& file, double seconds, int rate)
{
    std::vector<double> times;
    const int total = (int) (seconds * rate);
    juce::AudioBuffer<float> buffer (2, total);
    buffer.clear();
    // The fixed seed gives the same train on each run. Clicks are 0.18 to 0.418 s apart (0.18 +
    // 0.007 * 34), wider than the 0.1 s of quiet that onsets() needs between two of them.
    juce::Random random (2301);
    for (double t = 0.5; t < seconds - 0.5; t += 0.18 + 0.007 * random.nextInt (35))
    {
        const int at = (int) std::round (t * rate);
        // A click lasts one millisecond, 48 samples at 48000 Hz.
        for (int i = 0; i < rate / 1000 && at + i < total; ++i)
            buffer.setSample (0, at + i, 0.9f);
        // The time of the rounded sample, not t itself, so the list agrees with what is in the
        // file.
        times.push_back ((double) at / rate);
    }
    // A FileOutputStream appends to a file that already exists, so an old one has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 32, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (buffer, 0, total);
    return times;
}

bool RoundTripRig::startFeed (const juce::File& wav, const juce::String& sink)
{
    feedPid = spawnTool ("paplay", { "-d", sink, wav.getFullPathName() }, dir.getChildFile ("feed.out"));
    return feedPid > 0;
}

bool RoundTripRig::startPlayer (const juce::File& wav, const juce::String& sink)
{
    // Several players may run at once, so each gets an output file of its own.
    const int pid = spawnTool ("paplay", { "-d", sink, wav.getFullPathName() },
                               dir.getNonexistentChildFile ("player", ".out"));
    if (pid > 0)
        players.push_back (pid);
    return pid > 0;
}

bool RoundTripRig::startRecording (const juce::String& sink, int rate)
{
    recording = dir.getChildFile ("recording.wav");
    recorderPid = spawnTool ("parecord", { "-d", sink + ".monitor", "--file-format=wav", "--format=float32le",
                                           "--rate=" + juce::String (rate), "--channels=2", "--latency-msec=20",
                                           recording.getFullPathName() },
                             dir.getChildFile ("recorder.out"));
    recordingStart = juce::Time::getMillisecondCounterHiRes();
    // recordedSeconds() needs this rate to turn bytes into seconds.
    recordingRate = rate;
    return recorderPid > 0;
}

double RoundTripRig::recordedSeconds() const
{
    // The samples follow the header's "data" chunk: 2 channels of 32-bit floats.
    juce::FileInputStream in (recording);
    if (! in.openedOk())
        return 0.0;
    char header[512] = {};
    const int n = in.read (header, (int) sizeof (header));
    // The search starts behind the 12 bytes of "RIFF", size and "WAVE". The length comes from the
    // file's size, so it grows while the recorder writes. With "data" at byte 36 and 384044 bytes
    // in all, 384000 / (8 * 48000) gives 1 second. Without a complete header yet, the result is 0.
    for (int i = 12; i + 8 <= n; ++i)
        if (std::memcmp (header + i, "data", 4) == 0)
            return juce::jmax<juce::int64> (0, recording.getSize() - (i + 8)) / (8.0 * recordingRate);
    return 0.0;
}

double RoundTripRig::secondsSinceRecordingStart() const
{
    return (juce::Time::getMillisecondCounterHiRes() - recordingStart) / 1000.0;
}

bool RoundTripRig::finishRecording (std::vector<float>& left, std::vector<float>& right, double& rate)
{
    // An interrupt lets parecord close its file properly before it is read; it is terminated only
    // if it has not ended after 5 seconds. Clearing the pid keeps the destructor from signalling a
    // process that is gone.
    if (recorderPid > 0)
    {
        ::kill (recorderPid, SIGINT);
        if (! waitFor (recorderPid, 5000))
            terminate (recorderPid);
        recorderPid = -1;
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (recording), true));
    if (reader == nullptr || reader->numChannels < 2)
        return false;
    const int n = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> buffer (2, n);
    reader->read (&buffer, 0, n, 0, true, true);
    left.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    right.assign (buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
    rate = reader->sampleRate;
    return n > 0;
}

int RoundTripRig::startLoop (const juce::StringArray& args, int timeoutMs)
{
    stopLoop();
    const auto out = dir.getChildFile ("loop.out");
    // A "ready" left by an earlier loop would otherwise end the wait at once.
    out.deleteFile();
    loopPid = spawn (juce::File (MIREL_SOUNDSERVER_LOOP_PATH), args, { "PULSE_SERVER=" + address }, out);
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (loopPid > 0 && juce::Time::getMillisecondCounterHiRes() < end)
    {
        if (out.loadFileAsString().contains ("ready"))
            return loopPid;
        // Zero timeout: just asks whether the loop has already ended, in which case waiting on is
        // pointless. The pid is cleared so that stopLoop() does not signal it.
        if (waitFor (loopPid, 0))
        {
            loopPid = -1;
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    stopLoop();
    return -1;
}

juce::String RoundTripRig::loopOutput() const
{
    return dir.getChildFile ("loop.out").loadFileAsString();
}

void RoundTripRig::stopLoop()
{
    // A process halted by SIGSTOP cannot act on a termination request until it is continued, so
    // SIGCONT comes first.
    if (loopPid > 0)
    {
        ::kill (loopPid, SIGCONT);
        terminate (loopPid);
    }
    loopPid = -1;
}

std::vector<double> RoundTripRig::onsets (const std::vector<float>& x, double rate)
{
    std::vector<double> result;
    const int quiet = (int) (0.1 * rate);
    // Far enough back that a loud sample at index 0 counts as an onset.
    int lastLoud = -quiet - 1;
    for (int i = 0; i < (int) x.size(); ++i)
        if (std::abs (x[(size_t) i]) > 0.25f)
        {
            // Measured from the last loud sample, not from the last onset, so a long sound counts
            // once. At 48000 Hz, after a click ending at sample 10047, a loud sample at 14000 is
            // ignored and one at 15000 starts a new onset.
            if (i - lastLoud > quiet)
                result.push_back (i / rate);
            lastLoud = i;
        }
    return result;
}

std::vector<RoundTripRig::Delay> RoundTripRig::matchDelays (const std::vector<double>& clicks, const std::vector<double>& echoes,
                                                            double maxDelay)
{
    // A delay is right when the next echoes also have clicks that far back (some may be missing).
    constexpr double tolerance = 0.008;
    // The binary search relies on the clicks being in ascending order.
    auto hasClickNear = [&] (double t) {
        const auto it = std::lower_bound (clicks.begin(), clicks.end(), t - tolerance);
        return it != clicks.end() && *it <= t + tolerance;
    };
    std::vector<Delay> result;
    for (size_t j = 0; j < echoes.size(); ++j)
    {
        // Goes from the latest click backwards, so the delay grows and the shortest one with
        // enough support wins. Clicks at 1.0, 1.3, 1.7, 1.95 and echoes at 1.5, 1.8, 2.2, 2.45:
        // for the first echo 0.2 finds no clicks at 1.6, 2.0 and 2.25, while 0.5 finds all three.
        for (size_t i = clicks.size(); i-- > 0;)
        {
            const double d = echoes[j] - clicks[i];
            if (d < 0)
                continue;
            if (d > maxDelay)
                break;
            int support = 0, tried = 0;
            for (size_t k = j + 1; k < echoes.size() && tried < 6; ++k, ++tried)
                support += hasClickNear (echoes[k] - d) ? 1 : 0;
            // Three of up to six following echoes must agree, so the last three echoes of a
            // recording stay unpaired.
            if (support >= 3)
            {
                result.push_back ({ echoes[j], d });
                break;
            }
        }
    }
    return result;
}
std::vector<double> RoundTripRig::delaysBetween (const std::vector<Delay>& delays, double from, double to)
{
    std::vector<double> out;
    for (auto& d : delays)
        if (d.time >= from && d.time < to)
            out.push_back (d.seconds);
    return out;
}

// For an even count this is the upper of the two middle values: 1, 2, 3, 4 gives 3. An empty list
// gives 0, which looks like no delay, so callers should check for emptiness themselves.
double RoundTripRig::median (std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace mireltest
