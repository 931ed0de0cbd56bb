/*
 * Supplies one shared clock for the whole process, built on first use, that reads JUCE's
 * high-resolution counter and waits in real time.
 */
#include "camera/EngineClock.h"

namespace mrcam
{
namespace
{
class RealEngineClock final : public EngineClock
{
public:
    double nowMs() override { return juce::Time::getMillisecondCounterHiRes(); }
    bool wait (juce::WaitableEvent& wake, int ms) override { return wake.wait (ms); }
};
} // namespace

std::shared_ptr<EngineClock> realEngineClock()
{
    static auto clock = std::make_shared<RealEngineClock>();
    return clock;
}
} // namespace mrcam
