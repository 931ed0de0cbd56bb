#pragma once

#include "ui/main/EditorAudioNames.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace mainwindow
{
// Asks the sound server for the names behind the device picture on a thread of its own, so the
// message thread never waits for the server. Requests made while a read runs fold into one more
// read. Each answer is handed to the message thread.
class DeviceNameReader : private juce::Thread
{
public:
    using Answer = DeviceNamesAnswer;
    // Called on the message thread; must itself guard against its receiver being gone.
    using Delivery = std::function<void (const Answer&)>;

    DeviceNameReader (int timeoutMs, Delivery delivery);
    ~DeviceNameReader() override;

    // Message thread. Returns the request's number.
    int request (const juce::String& mixOutName);

private:
    void run() override;

    const int timeoutMs;
    const Delivery deliver;
    juce::WaitableEvent wake;
    juce::CriticalSection lock;
    juce::String pendingMixOut; // guarded by lock
    int requested = 0, taken = 0; // guarded by lock
    juce::StringPairArray knownSideNames; // reader thread only
};
} // namespace mainwindow
