#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <thread>

namespace juce
{
// JUCE's own message pump step (builds without modal loops have no runDispatchLoopUntil).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace mireltest
{
// Runs the message loop until done() holds; false when timeoutMs passed first.
template <typename Done>
bool pumpUntil (Done&& done, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}

inline void pumpFor (int ms)
{
    pumpUntil ([] { return false; }, ms);
}
} // namespace mireltest
