#pragma once

#include "platform/LoopbackSocket.h"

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

// A child process talking with this one over a connected socket pair.
struct ChannelChild
{
    int pid = -1;            // -1 when it could not be started
    LoopbackSocket channel;  // this process's end
};

// Starts the executable with an argument list (never a shell), the other end of a new socket pair
// as its descriptor 3, descriptors 0 to 2 as this process has them and every other descriptor
// closed, in a process group of its own, with this process's environment plus the "KEY=value"
// entries of extraEnvironment (which replace variables of the same name). The caller reaps it
// (stopChildGroup).
ChannelChild spawnWithChannel (const juce::File& executable, const juce::StringArray& arguments,
                               const juce::StringArray& extraEnvironment = {});

enum class ChildEnd
{
    exited,     // by itself within the first wait
    terminated, // after SIGTERM to its group
    killed,     // after SIGKILL to its group
    notAChild
};

// Ends a child started with spawnWithChannel and reaps it: waits up to termAfterMs for it to end
// (after the caller asked it to), then sends SIGTERM to its group, then SIGKILL at killAfterMs,
// and waits for it. Returns how it ended.
ChildEnd stopChildGroup (int pid, int termAfterMs = 1000, int killAfterMs = 2000);

// Opens a file, folder or web address with the desktop's default application (xdg-open).
bool openWithDefaultApp (const juce::String& fileOrUrl);

// The running executable.
juce::File currentExecutable();

// A file in the folder of the module this code is linked into (the program, or the plug-in's
// shared library inside its bundle), found by the module's own address, never through PATH.
juce::File fileBesideThisModule (const juce::String& name);
} // namespace mirel::platform
