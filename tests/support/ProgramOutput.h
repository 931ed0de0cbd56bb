#pragma once

#include <juce_core/juce_core.h>

namespace mireltest
{
// Runs a program (argument list, no shell) to its end and gives its standard output, or
// "(could not start NAME)".
inline juce::String programOutput (const juce::StringArray& command, int timeoutMs = 60000)
{
    juce::ChildProcess p;
    if (! p.start (command))
        return "(could not start " + command[0] + ")";
    auto out = p.readAllProcessOutput();
    p.waitForProcessToFinish (timeoutMs);
    return out;
}
} // namespace mireltest
