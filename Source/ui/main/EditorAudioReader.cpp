/*
 * Reads sound server names on a thread of its own and posts the answers to the message thread.
 * request() stores the newest mix-out name under the lock, raises a counter and wakes run(), which
 * catches up with that counter in one read: requests 4 and 5 made during read 3 give a single
 * answer numbered 5.
 */
#include "ui/main/EditorAudioReader.h"

#include "audio/ui/AudioRoutingPanel.h"

namespace mainwindow
{
DeviceNameReader::DeviceNameReader (int timeout, Delivery delivery)
    : juce::Thread ("Device names"), timeoutMs (timeout), deliver (std::move (delivery))
{
}

DeviceNameReader::~DeviceNameReader()
{
    signalThreadShouldExit();
    wake.signal();
    // A read in flight ends within its server timeouts.
    // Never by force (a killed thread aborts the program); every wait in the loop is bounded.
    stopThread (-1);
}

int DeviceNameReader::request (const juce::String& mixOutName)
{
    int number = 0;
    {
        const juce::ScopedLock sl (lock);
        pendingMixOut = mixOutName;
        number = ++requested;
    }
    if (! isThreadRunning())
        startThread();
    wake.signal();
    return number;
}

void DeviceNameReader::run()
{
    while (! threadShouldExit())
    {
        wake.wait (-1);
        juce::String mixOut;
        Answer answer;
        {
            const juce::ScopedLock sl (lock);
            // Several requests can leave one wake more than there are reads; it finds the numbers
            // equal and goes back to waiting.
            if (taken == requested)
                continue;
            taken = answer.request = requested;
            mixOut = pendingMixOut;
        }
        if (threadShouldExit())
            return;
        answer.server = readSoundServerNames (timeoutMs, mixOut);
        // Each side name is looked up once and then kept. An unanswered read adds none, but its
        // answer still goes out with those known so far.
        if (answer.server.answered)
            for (const auto& name : { firstVirtualCableName (answer.server.sinks), mixOut })
                if (name.isNotEmpty() && ! knownSideNames.containsKey (name) && ! threadShouldExit())
                    knownSideNames.set (name, recordingSideName (name));
        answer.sideNames = knownSideNames;
        if (threadShouldExit())
            return;
        juce::MessageManager::callAsync ([deliver = deliver, answer] { deliver (answer); });
    }
}
} // namespace mainwindow
