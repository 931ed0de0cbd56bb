#pragma once

#include <juce_core/juce_core.h>

namespace mirel::platform
{
// Starts a program with an argument list (never through a shell). The child is detached:
// it keeps running when this process ends. Returns the child's process id, or -1.
int launchProcess (const juce::File& executable, const juce::StringArray& arguments);

// Same, but finds the program on PATH when it is a bare name ("xdg-open").
int launchProgram (const juce::String& program, const juce::StringArray& arguments);

// Opens a file, folder or web address with the desktop's default application (xdg-open).
bool openWithDefaultApp (const juce::String& fileOrUrl);

// The running executable.
juce::File currentExecutable();
} // namespace mirel::platform
