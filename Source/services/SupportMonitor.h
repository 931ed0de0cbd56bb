#pragma once

#include <juce_events/juce_events.h>
#include <atomic>
#include <functional>

namespace support
{
// What the audio-health monitor asks its owner at each tick.
struct Probes
{
    std::function<juce::String()> routeText;
    std::function<int()> xrunCount;           // -1 when unknown
    std::function<juce::String()> captureStatus;
    std::function<bool()> mixOutRunning;
    std::function<int()> musicUnderruns;
    std::function<int()> mixOutUnderruns;
};

// The audio-health event log.
class SupportMonitor : private juce::Timer
{
public:
    explicit SupportMonitor (Probes probes);
    ~SupportMonitor() override;

    void start (int intervalMs) { startTimer (intervalMs); }
    bool isRunning() const { return isTimerRunning(); }

    // The last device xrun count read, -1 before the first reading.
    int getLastXruns() const { return lastXruns.load(); }
    const Probes& getProbes() const { return probes; }

private:
    void timerCallback() override;

    const Probes probes;
    std::atomic<int> lastXruns { -1 };

    JUCE_DECLARE_NON_COPYABLE (SupportMonitor)
};
} // namespace support
