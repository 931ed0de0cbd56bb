#pragma once

// A desktop on which no file manager answers: while it lives, this process's PATH holds only an
// xdg-open that logs what it was asked to open and fails, as xdg-open does when no application
// opens folders, and no gdbus to reach a file manager on the session bus.

#include "support/ScopedEnvironmentVariable.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace mireltest
{
class NoFileManager
{
public:
    explicit NoFileManager (const juce::File& ownFolder) : bin (ownFolder.getChildFile ("no-file-manager"))
    {
        bin.deleteRecursively();
        const auto opener = bin.getChildFile ("xdg-open");
        // Each call's record is written beside it, then renamed: never seen half written.
        ready = bin.createDirectory()
             && opener.replaceWithText ("#!/bin/sh\nn='" + bin.getFullPathName() + "'/$$\n"
                                            "printf '%s\\n' \"$1\" > \"$n.part\" && /bin/mv \"$n.part\" \"$n.rec\"\nexit 3\n",
                                        false, false, "\n")
             && opener.setExecutePermission (true);
        if (ready)
            path = std::make_unique<ScopedEnvironmentVariable> ("PATH", bin.getFullPathName());
    }

    bool isReady() const { return ready; }

    // Every path xdg-open was given so far.
    juce::StringArray askedPaths() const
    {
        juce::StringArray paths;
        for (const auto& record : bin.findChildFiles (juce::File::findFiles, false, "*.rec"))
            paths.add (record.loadFileAsString().trim());
        return paths;
    }

private:
    juce::File bin;
    bool ready = false;
    std::unique_ptr<ScopedEnvironmentVariable> path;
};
} // namespace mireltest
