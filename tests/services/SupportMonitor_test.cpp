// The audio-health monitor: scripted ticks of its six sources, and a real device on JACK's dummy
// driver whose callback overruns now and then.
#include "PluginProcessor.h"
#include "MessagePump.h"
#include "PrivateJackServer.h"
#include "StandaloneHost.h"
#include "services/SupportMonitor.h"

#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>

using support::SupportMonitor;

namespace
{
// The values the sources answer, changed by the script between ticks.
struct Readings
{
    // Every script starts from these defaults, so its start event carries this text unless the
    // first step changes it.
    juce::String device = "JACK | system -> system";
    juce::String music = "starting";
    bool mixOut = false;
    // Running totals, as the sources report them; the monitor works out the rise between two ticks
    // itself.
    int dropouts = 0, underruns = 0, xruns = 0;
};

// The lambdas refer to r and read it afresh at each call, so a change made between two ticks is
// seen by the next one. r has to outlive the monitor, and the tests declare it first.
SupportMonitor::Sources sourcesOf (Readings& r)
{
    SupportMonitor::Sources s;
    s.deviceSummary = [&r] { return r.device; };
    s.musicState = [&r] { return r.music; };
    s.mixOutRunning = [&r] { return r.mixOut; };
    s.musicDropouts = [&r] { return r.dropouts; };
    s.mixOutUnderruns = [&r] { return r.underruns; };
    s.xrunCount = [&r] { return r.xruns; };
    return s;
}

// Flattens the log, oldest event first, to texts such as "mixOut: started", so that one comparison
// covers kinds, details and order.
juce::StringArray kindsAndDetails (const SupportMonitor& m)
{
    juce::StringArray out;
    for (const auto& e : m.snapshotEvents())
        out.add (e.kind + ": " + e.detail);
    return out;
}

// Takes the counts from the JSON document, newest minute last. An empty result means that xruns
// are unknown, which differs from ten zeros.
std::vector<int> perMinute (const SupportMonitor& m)
{
    std::vector<int> out;
    const auto doc = m.eventsJson();
    if (auto* list = doc["xrunsPerMinute"].getArray())
        for (const auto& v : *list)
            out.push_back ((int) v);
    return out;
}
} // namespace

TEST (SupportMonitor, TickScripts)
{
    struct Step
    {
        double at;                                  // seconds
        std::function<void (Readings&)> change;     // before the tick
        // The complete list for the tick: an empty array claims that nothing was written. The
        // order counts too, so with both counters rising musicDropout comes before mixOutUnderrun.
        juce::StringArray newEvents;                // written by this tick
    };
    struct Script
    {
        const char* name;
        std::vector<Step> steps;
    };
    const auto none = [] (Readings&) {};
    // The first tick only takes the counters as a baseline, so totals of 9 or 50 xruns at that
    // point are no burst. After that a rise is reported as its difference, and a fall sets a new
    // baseline without an event: underruns of 3, 7, 0 and 1 give +3, +4, nothing and +1.
    const std::vector<Script> scripts = {
        { "first tick writes only start",
          { { 0, [] (Readings& r) { r.mixOut = true; r.dropouts = 4; r.underruns = 2; r.xruns = 9; },
              { "start: JACK | system -> system" } },
            { 1, none, {} } } },
        { "device changes and an empty summary",
          { { 0, none, { "start: JACK | system -> system" } },
            { 1, [] (Readings& r) { r.device = "ALSA | hw:0 -> hw:0 | 48000 Hz / 256"; }, { "device: ALSA | hw:0 -> hw:0 | 48000 Hz / 256" } },
            { 2, [] (Readings& r) { r.device = ""; }, { "device: none" } } } },
        { "music state, Mix Out, counters",
          { { 0, none, { "start: JACK | system -> system" } },
            { 1, [] (Readings& r) { r.music = "ok"; }, { "music: starting -> ok" } },
            { 2, [] (Readings& r) { r.mixOut = true; }, { "mixOut: started" } },
            { 3, [] (Readings& r) { r.mixOut = false; }, { "mixOut: stopped" } },
            { 4, [] (Readings& r) { r.underruns = 3; }, { "mixOutUnderrun: +3, total 3" } },
            { 5, [] (Readings& r) { r.underruns = 7; r.dropouts = 1; },
              { "musicDropout: music cushion ran dry, total 1", "mixOutUnderrun: +4, total 7" } },
            { 6, [] (Readings& r) { r.underruns = 0; r.dropouts = 0; }, {} },   // restarted counters: new baseline
            { 7, [] (Readings& r) { r.underruns = 1; }, { "mixOutUnderrun: +1, total 1" } } } },
        { "bursts at 4 and 5 xruns, the 30 s hold",
          { { 0, none, { "start: JACK | system -> system" } },
            { 1, [] (Readings& r) { r.xruns = 2; }, {} },
            { 5, [] (Readings& r) { r.xruns = 4; }, {} },                      // 4 within 10 s: no burst
            { 9, [] (Readings& r) { r.xruns = 5; }, { "xrunBurst: 5 xruns in 10 s" } },
            { 12, [] (Readings& r) { r.xruns = 20; }, {} },                    // held for 30 s
            { 38, [] (Readings& r) { r.xruns = 30; }, {} },
            { 39.5, [] (Readings& r) { r.xruns = 35; }, { "xrunBurst: 15 xruns in 10 s" } } } },
        { "bursts leave the 10 s window",
          { { 0, none, { "start: JACK | system -> system" } },
            { 1, [] (Readings& r) { r.xruns = 3; }, {} },
            { 12, [] (Readings& r) { r.xruns = 5; }, {} } } },                // the first 3 are older than 10 s
        { "a new device starts lower",
          { { 0, [] (Readings& r) { r.xruns = 50; }, { "start: JACK | system -> system" } },
            { 1, [] (Readings& r) { r.xruns = 2; }, {} },
            { 2, [] (Readings& r) { r.xruns = 6; }, {} },
            { 3, [] (Readings& r) { r.xruns = 7; }, { "xrunBurst: 5 xruns in 10 s" } } } },
    };

    // In the script with the 30 s hold the total reaches 5 at second 9, all within 10 s, which
    // writes a burst. The rises at 12 and 38 fall inside the hold that lasts until 39. At 39.5 the
    // window contains the 10 xruns from second 38 and 5 new ones, hence 15.
    for (const auto& script : scripts)
    {
        SCOPED_TRACE (script.name);
        Readings r;
        SupportMonitor m (sourcesOf (r));
        // The steps of a script share one monitor, so each builds on those before. When the total
        // drops from 50 to 2, the 2 is a new baseline and not two xruns; 6 and 7 then make 4 and 5
        // in the window, and the burst comes at 7.
        for (const auto& step : script.steps)
        {
            SCOPED_TRACE (step.at);
            step.change (r);
            const int before = (int) m.snapshotEvents().size();
            // Both clocks get the same offset: a step at 39.5 becomes 139.5 s on one and
            // 1700000039500 ms on the other. The windows follow these values, so the script needs
            // no real waiting.
            m.checkHealth (100.0 + step.at, 1700000000000 + (juce::int64) (step.at * 1000));
            auto all = kindsAndDetails (m);
            // The log is cumulative, so the events from earlier ticks are cut off the front. This
            // relies on the scripts staying below the number at which the log drops old events.
            all.removeRange (0, before);
            EXPECT_EQ (all, step.newEvents);
        }
    }
}

TEST (SupportMonitor, MinutesShiftAndUnknownXruns)
{
    Readings r;
    SupportMonitor m (sourcesOf (r));
    EXPECT_TRUE (perMinute (m).empty()) << "nothing known before the first tick";
    m.checkHealth (0.0, 0);
    EXPECT_EQ (perMinute (m), std::vector<int> (10, 0));
    r.xruns = 3;
    m.checkHealth (1.0, 1000);
    // The ticks from 2 to 59 s bring no new xruns, so the 3 counted at second 1 stay in the newest
    // slot until the time reaches 60 s.
    for (int t = 2; t < 60; ++t)
        m.checkHealth (t, t * 1000);
    EXPECT_EQ (perMinute (m).back(), 3) << "still the first minute after 59 ticks";
    m.checkHealth (60.0, 60000);
    auto minutes = perMinute (m);
    EXPECT_EQ (minutes[8], 3);
    EXPECT_EQ (minutes[9], 0) << "60 ticks shift the minutes once";
    // The total rises from 3 to 4, so the minute that began at 60 s gets 1.
    r.xruns = 4;
    m.checkHealth (61.0, 61000);
    EXPECT_EQ (perMinute (m)[9], 1);

    // A pause of several minutes counts as minutes without xruns; a long one clears everything.
    m.checkHealth (60.0 * 4 + 1, 241000);
    // Between 61 s and 241 s the minute boundaries at 120, 180 and 240 s pass, so both counts move
    // three slots: the 3 from index 8 to 5 and the 1 from index 9 to 6.
    minutes = perMinute (m);
    EXPECT_EQ (minutes[5], 3);
    EXPECT_EQ (minutes[6], 1);
    EXPECT_EQ (minutes[9], 0);
    // From minute 4 to minute 40 the shift is 36, more than the ten slots, so no old count is
    // left.
    m.checkHealth (60.0 * 40, 2400000);
    EXPECT_EQ (perMinute (m), std::vector<int> (10, 0));

    // A total of -1 stands for unknown. The list then becomes empty instead of showing zeros that
    // would read as a clean run.
    r.xruns = -1;
    m.checkHealth (60.0 * 40 + 1, 2401000);
    EXPECT_TRUE (perMinute (m).empty()) << "without a device the per-minute counts are left out";
    EXPECT_EQ (m.getLastXruns(), -1);
}

TEST (SupportMonitor, EmptySourcesReadAsFallbacks)
{
    // With no source set, the monitor has to supply each value itself: an empty summary and an
    // xrun count of -1. The second tick sees the same fallbacks, so it adds no event.
    SupportMonitor m ({});
    m.checkHealth (0.0, 0);
    m.checkHealth (1.0, 1000);
    EXPECT_EQ (kindsAndDetails (m), juce::StringArray ("start: "));
    EXPECT_EQ (m.getLastXruns(), -1);
}

TEST (SupportMonitor, LogKeepsTheLast50EventsAndCutsDetails)
{
    Readings r;
    SupportMonitor m (sourcesOf (r));
    // The detail of the start event is the summary alone, so 250 characters show the cut to 200
    // directly.
    r.device = juce::String::repeatedString ("d", 250);
    m.checkHealth (0.0, 0);
    EXPECT_EQ (m.snapshotEvents()[0].detail.length(), 200);
    // The start event and 50 device changes make 51 events, so the start event is the one to go.
    for (int i = 1; i <= 50; ++i)
    {
        r.device = "device " + juce::String (i);
        m.checkHealth (i, i * 1000);
    }
    const auto events = m.snapshotEvents();
    ASSERT_EQ (events.size(), 50u) << "the 51st event pushes out the oldest";
    EXPECT_EQ (events.front().detail, "device 1");
    EXPECT_EQ (events.back().detail, "device 50");
    EXPECT_EQ (events.back().atMs, 50000);

    const auto doc = m.eventsJson();
    // A DynamicObject keeps its properties in the order they were added, so checking names by
    // position pins the order of the written text.
    ASSERT_EQ (doc.getDynamicObject()->getProperties().getName (0).toString(), "events");
    ASSERT_EQ (doc.getDynamicObject()->getProperties().getName (1).toString(), "xrunsPerMinute");
    const auto& first = doc["events"][0];
    EXPECT_EQ (first.getDynamicObject()->getProperties().getName (0).toString(), "at");
    // The oldest event left is "device 1", written by the tick at 1000 ms.
    EXPECT_EQ (first["at"].toString(), juce::Time ((juce::int64) 1000).toISO8601 (true));
    EXPECT_EQ (first["kind"].toString(), "device");
}

TEST (SupportMonitor, TimerUsesTheInjectedClocks)
{
    Readings r;
    double now = 5.0;
    // The first clock gives seconds for the time windows, the second the milliseconds that stamp
    // the events. Both stand still here, so a stamp of 1234 can only come from the injected clock.
    SupportMonitor m (sourcesOf (r), { [&now] { return now; }, [] { return (juce::int64) 1234; } });
    m.start (10);
    // JUCE timers call back on the message thread, so no tick happens unless the message loop is
    // pumped.
    mireltest::pumpFor (200);
    m.stopTimer();
    ASSERT_FALSE (m.snapshotEvents().empty());
    EXPECT_EQ (m.snapshotEvents()[0].atMs, 1234);
}

// A processor on JACK's dummy driver. The device callback around it sleeps past the period every
// so often: the device manager counts these as xruns and the monitor reports a burst.
TEST (SupportMonitor, XrunBurstOnJackDummy)
{
    if (! juce::File ("/usr/bin/jackd").existsAsFile())
        GTEST_SKIP() << "jackd is not installed";
    // 256 frames at 48000 Hz make a period of about 5.3 ms. The device setup below asks for the
    // same two figures.
    mireltest::PrivateJackServer server ("mirel-monitor-test", 48000, 256);
    ASSERT_TRUE (server.waitUntilReady()) << "jackd did not start";

    LarimonAudioProcessor processor;
    struct Callback : juce::AudioIODeviceCallback
    {
        LarimonAudioProcessor& p;
        std::atomic<int> blocks { 0 };
        juce::AudioBuffer<float> buffer { 2, 4096 };
        juce::MidiBuffer midi;
        explicit Callback (LarimonAudioProcessor& proc) : p (proc) {}
        void audioDeviceAboutToStart (juce::AudioIODevice* d) override
        {
            // Done before prepareToPlay so that getSampleRate and getBlockSize already return the
            // device's values inside it.
            p.setRateAndBufferSizeDetails (d->getCurrentSampleRate(), d->getCurrentBufferSizeSamples());
            p.prepareToPlay (d->getCurrentSampleRate(), d->getCurrentBufferSizeSamples());
        }
        void audioDeviceStopped() override {}
        void audioDeviceIOCallbackWithContext (const float* const* in, int numIn, float* const* out, int numOut, int n,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            // The last argument avoids reallocation: blocks of up to 4096 frames reuse the memory
            // reserved above, and the audio thread does not allocate.
            buffer.setSize (2, n, false, false, true);
            // An input channel that is missing or null is replaced by the first one, so this
            // relies on at least one open input.
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, numIn > c && in[c] != nullptr ? in[c] : in[0], n);
            p.processBlock (buffer, midi);
            for (int c = 0; c < numOut; ++c)
                juce::FloatVectorOperations::copy (out[c], buffer.getReadPointer (juce::jmin (c, 1)), n);
            // fetch_add returns the count before the addition, so the sleep comes at blocks 40,
            // 80, 120 and so on. With about 187 blocks a second that is roughly four sleeps a
            // second, enough for five xruns in 10 s.
            if (blocks.fetch_add (1) % 40 == 39)
                juce::Thread::sleep (20); // past the 5.3 ms period
        }
    } callback (processor);

    juce::AudioDeviceManager manager;
    manager.setCurrentAudioDeviceType ("JACK", true);
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.sampleRate = 48000;
    setup.bufferSize = 256;
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
    const auto error = manager.initialise (2, 2, nullptr, false, {}, &setup);
    ASSERT_TRUE (error.isEmpty()) << error;
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);

    // A copy of the processor's sources with one member replaced, so this monitor counts the xruns
    // of the device manager opened here.
    auto sources = processor.supportMonitor->getSources();
    sources.xrunCount = [&manager] { return xrunCountOf (&manager); };
    SupportMonitor m (sources);

    // No device holder in this process: the processor's own monitor knows no xruns.
    EXPECT_EQ (standaloneXrunCount(), -1);
    processor.supportMonitor->checkHealth (0.0, 0);
    const auto doc = processor.supportMonitor->eventsJson();
    // Unknown xruns leave the member in place as an empty array; it is not missing.
    EXPECT_TRUE (doc["xrunsPerMinute"].getArray()->isEmpty());

    manager.addAudioCallback (&callback);
    // This tick sets the xrun baseline, so the later ticks count only what comes after it.
    m.checkHealth (0.0, 0);
    bool burst = false;
    // Ticks in real time, once a second, and stops at the first burst or after 12 s.
    for (int t = 1; t <= 12 && ! burst; ++t)
    {
        juce::Thread::sleep (1000);
        m.checkHealth (t, t * 1000);
        for (const auto& e : m.snapshotEvents())
            burst = burst || e.kind == "xrunBurst";
    }
    // Once this has returned, the device no longer calls the callback, so the block count read
    // below is final.
    manager.removeAudioCallback (&callback);
    manager.closeAudioDevice();

    EXPECT_GT (callback.blocks.load(), 100);
    EXPECT_TRUE (burst) << kindsAndDetails (m).joinIntoString ("\n");
    // The run stays within its first minute, so the sum over the slots holds at least the 5 xruns
    // a burst needs.
    int counted = 0;
    for (int v : perMinute (m))
        counted += v;
    EXPECT_GE (counted, 5);
}
