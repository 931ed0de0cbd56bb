#pragma once

#include "AsyncLifetime.h"

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>

// Looks for new versions of the program and installs them.
class UpdateManager
{
public:
    UpdateManager();
    ~UpdateManager(); // running workers drop their results

    // Starts a check; onDone (may be empty) runs on the message thread only while the manager lives.
    void checkAsync (bool manual, std::function<void()> onDone);

    juce::String currentVersion { "1.13.0" };
    std::atomic<bool> shuttingDown { false };
    std::shared_ptr<AsyncLifetime> lifetime = AsyncLifetime::create();

    JUCE_DECLARE_NON_COPYABLE (UpdateManager)
};
