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
    // What is waiting is dispatched at least once after the time is up: a test that was not
    // scheduled for the whole wait still sees the messages posted before it.
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! done())
    {
        const bool late = juce::Time::getMillisecondCounterHiRes() > end;
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        if (late)
            return done();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}

inline void pumpFor (int ms)
{
    pumpUntil ([] { return false; }, ms);
}
} // namespace mireltest
