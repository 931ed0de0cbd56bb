/*
 * Installs itself as JUCE's current logger on construction and leaves none current on destruction.
 * Messages are stored under a lock, and readers get a copy made under that lock.
 */
#pragma once

#include <juce_core/juce_core.h>

namespace mireltest
{
// Collects what the program writes through juce::Logger while it lives. Any thread.
class CapturedLog : public juce::Logger
{
public:
    CapturedLog() { juce::Logger::setCurrentLogger (this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger (nullptr); }

    juce::StringArray lines() const
    {
        const juce::ScopedLock sl (lock);
        return captured;
    }

    // Runs on the copy from lines(), so logging threads are not held up by the comparisons.
    int count (const juce::String& start) const
    {
        int n = 0;
        for (auto& l : lines())
            n += l.startsWith (start) ? 1 : 0;
        return n;
    }

private:
    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        captured.add (message);
    }

    juce::CriticalSection lock;
    juce::StringArray captured;
};
} // namespace mireltest
