#pragma once

// The frame channel's test reader (support/frame-reader) run as a process of its own, with the
// runtime folder it is given; its lines are read from a file.

#include "ChildProcesses.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <thread>

namespace mireltest
{
class FrameReaderProcess
{
public:
    FrameReaderProcess (const juce::File& runtimeFolder, const juce::StringArray& args)
        : output (runtimeFolder.getChildFile ("frame-reader-" + juce::String (++count()) + ".txt"))
    {
        pid = spawn (juce::File (MIREL_FRAME_READER_PATH), args, { "XDG_RUNTIME_DIR=" + runtimeFolder.getFullPathName() },
                     output);
    }

    ~FrameReaderProcess()
    {
        if (pid > 0 && ! finished)
            terminate (pid);
        output.deleteFile();
    }

    bool started() const { return pid > 0; }
    int processId() const { return pid; }

    // Waits for the process to end; its exit code, or -1 when it did not end in time.
    int finish (int timeoutMs = 20000)
    {
        int code = -1;
        if (pid > 0 && ! finished && waitFor (pid, timeoutMs, &code))
        {
            finished = true;
            exitCode = code;
        }
        return finished ? exitCode : -1;
    }

    bool hasEnded()
    {
        int code = -1;
        if (! finished && pid > 0 && waitFor (pid, 0, &code))
        {
            finished = true;
            exitCode = code;
        }
        return finished;
    }

    juce::StringArray lines() const
    {
        juce::StringArray result;
        result.addLines (output.loadFileAsString());
        result.removeEmptyStrings();
        return result;
    }

    // The "frame SEQ ..." lines so far, and how many of them did not follow the one before.
    struct Frames
    {
        int count = 0, gaps = 0;
    };
    Frames frames() const
    {
        Frames f;
        std::int64_t lastSeq = -1;
        for (const auto& line : lines())
            if (line.startsWith ("frame "))
            {
                const auto seq = line.fromFirstOccurrenceOf ("frame ", false, false).getLargeIntValue();
                f.gaps += lastSeq >= 0 && seq != lastSeq + 1 ? 1 : 0;
                lastSeq = seq;
                ++f.count;
            }
        return f;
    }

    // The first line starting with prefix, waiting up to timeoutMs for it; empty when none came.
    juce::String waitForLine (const juce::String& prefix, int timeoutMs = 10000)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        for (;;)
        {
            for (const auto& line : lines())
                if (line.startsWith (prefix))
                    return line;
            if (hasEnded() || juce::Time::getMillisecondCounterHiRes() > end)
            {
                for (const auto& line : lines())
                    if (line.startsWith (prefix))
                        return line;
                return {};
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    // Waits until the process sleeps in a futex wait (its kernel wait channel says so).
    bool waitUntilBlockedInFutex (int timeoutMs = 10000) const
    {
        const auto wchan = juce::File ("/proc/" + juce::String (pid) + "/wchan");
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            if (wchan.loadFileAsString().contains ("futex"))
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return false;
    }

private:
    static int& count()
    {
        static int runs = 0;
        return runs;
    }

    juce::File output;
    int pid = -1;
    bool finished = false;
    int exitCode = -1;
};
} // namespace mireltest
