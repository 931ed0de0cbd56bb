/*
 * Compares the current state of the audio set-up with that of the previous tick and logs the
 * differences as events. The timer reads both clocks and passes them to checkHealth, which also
 * counts xruns per minute and looks for bursts. The last values are stored at the end of a round
 * and are the base of the next. Events are kept under a lock and copied out for the JSON report,
 * while the per-minute counts have no lock and belong to the message thread.
 */
#include "services/SupportMonitor.h"
#include "LifecycleTrace.h"
#include <algorithm>
#include <cmath>

namespace support
{
namespace
{
SupportMonitor::Clocks withDefaults (SupportMonitor::Clocks c)
{
    // Filling the gaps here lets timerCallback call both clocks without a test.
    if (! c.monotonicSeconds)
        c.monotonicSeconds = [] { return juce::Time::getMillisecondCounterHiRes() * 0.001; };
    if (! c.wallMs)
        c.wallMs = [] { return juce::Time::currentTimeMillis(); };
    return c;
}
} // namespace

SupportMonitor::SupportMonitor (Sources s, Clocks c) : sources (std::move (s)), clocks (withDefaults (std::move (c)))
{
    lifecycle::note ("SupportMonitor made");
}

SupportMonitor::~SupportMonitor()
{
    // Stopped first, so that no tick runs while the members are being destroyed.
    stopTimer();
    lifecycle::note ("SupportMonitor deleted");
}

void SupportMonitor::timerCallback()
{
    checkHealth (clocks.monotonicSeconds(), clocks.wallMs());
}

void SupportMonitor::checkHealth (double nowSec, juce::int64 nowMs)
{
    // Minutes are counted from the first tick, not from construction.
    if (startSec < 0.0)
        startSec = nowSec;

    const auto device = sources.deviceSummary ? sources.deviceSummary() : juce::String();
    const auto music = sources.musicState ? sources.musicState() : juce::String();
    const bool mixOut = sources.mixOutRunning ? sources.mixOutRunning() : false;
    const int dropouts = sources.musicDropouts ? sources.musicDropouts() : 0;
    const int underruns = sources.mixOutUnderruns ? sources.mixOutUnderruns() : 0;
    const int xruns = sources.xrunCount ? sources.xrunCount() : -1;

    // The first round has nothing to compare with, so it logs a single "start" and takes the
    // readings as the base.
    if (firstTick)
    {
        firstTick = false;
        addEvent (nowMs, "start", device);
    }
    else
    {
        if (device != lastDevice)
            addEvent (nowMs, "device", device.isEmpty() ? juce::String ("none") : device);
        if (music != lastMusic)
            addEvent (nowMs, "music", lastMusic + " -> " + music);
        if (mixOut != lastMixOutRunning)
            addEvent (nowMs, "mixOut", mixOut ? "started" : "stopped");
        // Only growth is logged; a counter that restarts at a lower value silently becomes the new
        // base.
        if (dropouts > lastMusicDropouts)
            addEvent (nowMs, "musicDropout", "music cushion ran dry, total " + juce::String (dropouts));
        if (underruns > lastMixOutUnderruns)
            addEvent (nowMs, "mixOutUnderrun",
                      "+" + juce::String (underruns - lastMixOutUnderruns) + ", total " + juce::String (underruns));
    }

    // With a start at 100 s, a tick at 225 s gives floor (125 / 60) = 2.
    const auto minute = (juce::int64) std::floor ((nowSec - startSec) / 60.0);
    if (minuteIndex < 0)
        minuteIndex = minute;
    // A long pause shifts at most the whole array: skipped minutes count as minutes without xruns.
    if (minute - minuteIndex >= minutesKept)
    {
        perMinute.fill (0);
        minuteIndex = minute;
    }
    while (minuteIndex < minute)
    {
        // The oldest count moves from the front to the back, where it is zeroed and becomes the
        // current minute. Going from minute 3 to 5 does this twice.
        std::rotate (perMinute.begin(), perMinute.begin() + 1, perMinute.end());
        perMinute.back() = 0;
        ++minuteIndex;
    }

    const int previousXruns = lastXruns.load (std::memory_order_relaxed);
    if (xruns >= 0)
    {
        // Both readings must be known: a step from -1 to 7 adds nothing, as it is unclear when
        // those 7 happened.
        if (previousXruns >= 0 && xruns > previousXruns)
        {
            const int d = xruns - previousXruns;
            perMinute.back() += d;
            burstWindow.emplace_back (nowSec, d);
        }
        while (! burstWindow.empty() && burstWindow.front().first < nowSec - burstWindowSeconds)
            burstWindow.pop_front();
        int sum = 0;
        for (const auto& entry : burstWindow)
            sum += entry.second;
        // 3 xruns at 100 s and 2 at 104 s make 5 and log a burst at 104 s; the next can be logged
        // from 134 s on. The very low initial lastBurstSec lets the first one through.
        if (sum >= burstThreshold && nowSec - lastBurstSec >= burstHoldSeconds)
        {
            addEvent (nowMs, "xrunBurst",
                      juce::String (sum) + " xruns in " + juce::String (burstWindowSeconds) + " s");
            lastBurstSec = nowSec;
        }
    }

    lastDevice = device;
    lastMusic = music;
    lastMixOutRunning = mixOut;
    lastMusicDropouts = dropouts;
    lastMixOutUnderruns = underruns;
    // An unknown count is stored as well, so the next known one starts a fresh base.
    lastXruns.store (xruns, std::memory_order_relaxed);
}

void SupportMonitor::addEvent (juce::int64 atMs, const juce::String& kind, const juce::String& detail)
{
    const juce::ScopedLock sl (lock);
    events.push_back ({ atMs, kind, detail.substring (0, maxDetailLength) });
    // The 51st event pushes out the oldest.
    while ((int) events.size() > maxEvents)
        events.pop_front();
}

std::vector<SupportMonitor::Event> SupportMonitor::snapshotEvents() const
{
    const juce::ScopedLock sl (lock);
    return { events.begin(), events.end() };
}

juce::var SupportMonitor::eventsJson() const
{
    juce::Array<juce::var> list;
    // Works on a copy, so the lock is not held while the JSON is built.
    for (const auto& e : snapshotEvents())
    {
        auto* item = new juce::DynamicObject();
        item->setProperty ("at", juce::Time (e.atMs).toISO8601 (true));
        item->setProperty ("kind", e.kind);
        item->setProperty ("detail", e.detail);
        list.add (juce::var (item));
    }
    juce::Array<juce::var> minutes;
    // Oldest minute first, the current one last; the list stays empty while the count is unknown,
    // so that zeros are not taken for a measurement.
    if (lastXruns.load (std::memory_order_relaxed) >= 0)
        for (int count : perMinute)
            minutes.add (count);

    auto* root = new juce::DynamicObject();
    root->setProperty ("events", list);
    root->setProperty ("xrunsPerMinute", minutes);
    return juce::var (root);
}
} // namespace support
