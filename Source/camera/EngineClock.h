#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace mrcam
{
// The camera engine's time in ms and its sleep on the render loop's wake event. Tests hand the
// engine one that runs on virtual time.
class EngineClock
{
public:
    virtual ~EngineClock() = default;

    virtual double nowMs() = 0;
    // Sleeps until the event is signalled or ms have passed; true when it was signalled.
    virtual bool wait (juce::WaitableEvent& wake, int ms) = 0;
};

// The high-resolution millisecond counter (the clock the audio side stamps claps with).
std::shared_ptr<EngineClock> realEngineClock();
} // namespace mrcam
