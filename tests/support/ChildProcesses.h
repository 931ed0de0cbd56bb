#pragma once

#include <juce_core/juce_core.h>

namespace mireltest
{
// Starts a program with an argument list; extra "KEY=value" entries override the environment and
// both output streams go to outputFile (appended). Returns the child's id, or -1.
int spawn (const juce::File& program, const juce::StringArray& args, const juce::StringArray& extraEnv,
           const juce::File& outputFile);

// Waits for a child; false when it is still running after timeoutMs.
bool waitFor (int child, int timeoutMs, int* exitCode = nullptr);

// Runs one test case of this test executable in a child with the extra "KEY=value" entries in
// its environment, its output appended to outputFile; the child's exit code, or -1 when it could
// not start or did not end within timeoutMs (it is then stopped).
int runTestCaseInChild (const juce::String& testName, const juce::StringArray& extraEnv, const juce::File& outputFile,
                        int timeoutMs);

// Stops a child with SIGTERM, then SIGKILL when it does not end within 3 s.
void terminate (int child);
} // namespace mireltest
