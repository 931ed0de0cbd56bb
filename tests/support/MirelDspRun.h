#pragma once

// The built mirel-dsp run with arguments; its standard output and error, and its exit code.

#include "BuildPaths.h"
#include <juce_core/juce_core.h>

namespace mireltest
{
struct ToolRun
{
    int exitCode = -1; // -1: not started, or killed after the time limit
    juce::String output;
};

inline ToolRun runMirelDsp (juce::StringArray args, int timeoutMs = 60000)
{
    args.insert (0, juce::File (MIREL_BINARY_DIR).getChildFile ("mirel-dsp").getFullPathName());
    juce::ChildProcess child;
    ToolRun r;
    if (! child.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return r;
    r.output = child.readAllProcessOutput();
    if (child.waitForProcessToFinish (timeoutMs))
        r.exitCode = (int) child.getExitCode();
    else
        child.kill();
    return r;
}
} // namespace mireltest
