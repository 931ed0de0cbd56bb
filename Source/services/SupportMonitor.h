#pragma once

#include <juce_events/juce_events.h>
#include <array>
#include <atomic>
#include <deque>
#include <functional>

namespace support
{
// Watches the audio set-up once a second and keeps a short log of what changed (at most 50
// events) and the xruns of the last ten minutes, for support reports. Message thread, but
// snapshotEvents may be called from any thread.
class SupportMonitor : public juce::Timer
{
public:
    // What the monitor reads at each tick; an empty callable reads as its fallback.
    struct Sources
    {
        std::function<juce::String()> deviceSummary; // ""
        std::function<int()> xrunCount;              // -1 when unknown
        std::function<juce::String()> musicState;    // ""
        std::function<bool()> mixOutRunning;         // false
        std::function<int()> musicDropouts;          // 0
        std::function<int()> mixOutUnderruns;        // 0
    };

    // The two clocks of a tick; tests replace them.
    struct Clocks
    {
        std::function<double()> monotonicSeconds; // never goes backwards
        std::function<juce::int64()> wallMs;      // since 1970, UTC
    };

    struct Event
    {
        juce::int64 atMs = 0;
        juce::String kind, detail;
    };

    static constexpr int maxEvents = 50;
    static constexpr int maxDetailLength = 200;
    static constexpr int minutesKept = 10;
    static constexpr int burstWindowSeconds = 10;
    static constexpr int burstThreshold = 5;
    static constexpr double burstHoldSeconds = 30.0;

    explicit SupportMonitor (Sources sources, Clocks clocks = {});
    ~SupportMonitor() override;

    void start (int intervalMs) { startTimer (intervalMs); }
    bool isRunning() const { return isTimerRunning(); }

    // One comparison round at monotonic time nowSec and wall time nowMs.
    void checkHealth (double nowSec, juce::int64 nowMs);

    std::vector<Event> snapshotEvents() const;

    // {"events": [{"at", "kind", "detail"}...], "xrunsPerMinute": [10 counts, or none while unknown]}.
    juce::var eventsJson() const;

    // The device xrun count of the last tick, -1 when unknown or before the first tick.
    int getLastXruns() const { return lastXruns.load (std::memory_order_relaxed); }
    const Sources& getSources() const { return sources; }

private:
    void timerCallback() override;
    void addEvent (juce::int64 atMs, const juce::String& kind, const juce::String& detail);

    const Sources sources;
    const Clocks clocks;

    juce::CriticalSection lock;
    std::deque<Event> events; // guarded by lock, oldest first

    bool firstTick = true;
    juce::String lastDevice, lastMusic;
    bool lastMixOutRunning = false;
    std::atomic<int> lastXruns { -1 }; // also read by the processor's diagnostics
    int lastMusicDropouts = 0, lastMixOutUnderruns = 0;
    std::deque<std::pair<double, int>> burstWindow;
    double lastBurstSec = -1.0e9;
    std::array<int, minutesKept> perMinute {};
    juce::int64 minuteIndex = -1;
    double startSec = -1.0;

    JUCE_DECLARE_NON_COPYABLE (SupportMonitor)
};
} // namespace support
