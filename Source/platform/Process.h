#pragma once

#include <juce_core/juce_core.h>
#include <functional>

namespace mirel::platform
{
// Starts a program with an argument list (never through a shell). The child is detached:
// it keeps running when this process ends. Returns the child's process id, or -1.
int launchProcess (const juce::File& executable, const juce::StringArray& arguments);

// Same, but finds the program on PATH when it is a bare name ("xdg-open").
int launchProgram (const juce::String& program, const juce::StringArray& arguments);

// Starts a program found on PATH (argument list, no shell) and waits up to timeoutMs for it to
// end. A program still running then is left to run (and reaped when it ends); shouldStop, when
// given, is asked every few milliseconds and ends the wait early as a time-out.
struct ProgramRun
{
    bool started = false;
    bool exited = false; // within the time
    int exitStatus = -1; // its exit code; -1 when it ended through a signal
};
ProgramRun runProgramAndWait (const juce::String& program, const juce::StringArray& arguments, int timeoutMs,
                              const std::function<bool()>& shouldStop = {});

// Opens a file, folder or web address with the desktop's default application (xdg-open).
bool openWithDefaultApp (const juce::String& fileOrUrl);

// The running executable.
juce::File currentExecutable();
} // namespace mirel::platform
