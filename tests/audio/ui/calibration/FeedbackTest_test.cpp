// The speaker feedback test: the ramp, howl handling and verdicts with scripted howl reports,
// and the overlay's test on a real processor (test mode, saved notches, every way out).
#include "audio/ui/calibration/CalibrationOverlay.h"

#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "I18n.h"

#include "MessagePump.h"
#include "XServerWithWindowManager.h"

#include <gtest/gtest.h>
#include <cmath>
#include <map>

// The suppressor's howl report, as its analysis leaves it: frequency first, then the flag.
struct FeedbackSuppressorTestAccess
{
    static void report (FeedbackSuppressor& s, float hz)
    {
        s.lastDetectedHz.store (hz);
        s.detectedFlag.store (true);
    }
};

namespace
{
constexpr double tickSec = 0.016;

// Runs ticks until the test ends or the time runs out; `howlAt` maps tick numbers to reports.
FeedbackTestState run (const std::map<int, float>& howlAt, double maxSec = 30.0)
{
    FeedbackTestState t;
    t.start();
    for (int i = 0; t.state == FeedbackTestState::running && i * tickSec < maxSec; ++i)
    {
        const auto it = howlAt.find (i);
        t.advance (tickSec, it != howlAt.end(), it != howlAt.end() ? it->second : 0.0f);
    }
    return t;
}
} // namespace

TEST (FeedbackTest, TickTable)
{
    i18n::applyTranslation (true);
    // No howl: 24 steps of 0.4 s from -12 to +12 dB and one more held step: about 10 s.
    {
        const auto t = run ({});
        EXPECT_EQ (t.endReason, 2);
        EXPECT_NEAR (t.elapsedSec, 10.0, 0.1);
        EXPECT_EQ (t.gainDb, 12.0f);
        EXPECT_EQ (feedbackVerdict (t).title, "No howl at all");
    }
    // The same semitone deepens -9, -12, ..., -18 and stays in one slot.
    {
        std::map<int, float> howls;
        for (int k = 0; k < 5; ++k)
            howls[100 + k * 120] = 1000.0f * (k % 2 == 0 ? 1.0f : 1.02f);
        const auto t = run (howls, 10.0);
        EXPECT_EQ (t.activeSlots(), 1);
        EXPECT_EQ (t.slots[0].depthDb, -18.0f);
        EXPECT_EQ (t.slots[0].saved, 1);
        EXPECT_EQ (t.howlCount, 5);
    }
    // Three accepted howls within one second.
    {
        const auto t = run ({ { 100, 500.0f }, { 130, 800.0f }, { 160, 1300.0f } });
        EXPECT_EQ (t.endReason, 3);
        EXPECT_EQ (t.activeSlots(), 2);
        EXPECT_TRUE (feedbackVerdict (t).note.startsWith ("Several spots"));
    }
    // A fifth frequency when all four slots are used.
    {
        const auto t = run ({ { 100, 500.0f }, { 200, 800.0f }, { 300, 1300.0f }, { 400, 2100.0f }, { 500, 3400.0f } });
        EXPECT_EQ (t.endReason, 1);
        EXPECT_EQ (t.activeSlots(), 4);
        EXPECT_EQ (t.howlCount, 5);
    }
    // A report within 0.3 s and a semitone of the last accepted one is the same howl.
    {
        const auto t = run ({ { 100, 1000.0f }, { 110, 1030.0f } }, 3.0);
        EXPECT_EQ (t.howlCount, 1);
        EXPECT_EQ (t.slots[0].depthDb, -9.0f);
        const auto u = run ({ { 100, 1000.0f }, { 110, 1100.0f } }, 3.0);
        EXPECT_EQ (u.howlCount, 2);
        EXPECT_EQ (u.activeSlots(), 2);
    }
    // 20 s of running time when howls keep holding the ramp.
    {
        std::map<int, float> howls;
        for (int k = 0; k < 30; ++k)
            howls[10 + k * 70] = 1000.0f;
        EXPECT_EQ (run (howls).endReason, 4);
    }
}

TEST (FeedbackTest, VerdictTable)
{
    i18n::applyTranslation (true);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const juce::String minus = juce::String::charToString ((juce::juce_wchar) 0x2212);
    struct Case
    {
        float first, max;
        int reason;
        const char* title;
        juce::String room, won;
    };
    const Case cases[] = {
        { -3.0f, 8.0f, 2, "Safe", "+8 dB", "+11 dB" },
        { -3.0f, 4.0f, 4, "Fine, but at the limit", "+4 dB", "+7 dB" },
        { 0.0f, 1.0f, 4, "Close to howling", "+1 dB", "+1 dB" },
        { -12.0f, nan, 5, "The speakers are too loud", minus + "13 dB", "0 dB" },
        { nan, -2.0f, 5, "The speakers are too loud", juce::String::charToString ((juce::juce_wchar) 0x2014), "0 dB" },
        { nan, 12.0f, 2, "No howl at all", "+12 dB", "0 dB" },
        { 5.0f, 14.0f, 2, "Safe", "+12 dB", "+9 dB" },
    };
    for (const auto& c : cases)
    {
        FeedbackTestState t;
        t.state = FeedbackTestState::done;
        t.firstHowlGainDb = c.first;
        t.maxGainDb = c.max;
        t.endReason = c.reason;
        const auto v = feedbackVerdict (t);
        SCOPED_TRACE (c.title);
        EXPECT_EQ (v.title, c.title);
        EXPECT_EQ (v.roomFigure, c.room);
        EXPECT_EQ (v.wonFigure, c.won);
        EXPECT_EQ (v.spotsFigure, "0 / 4");
        EXPECT_EQ (v.note.isNotEmpty(), c.reason == 5);
    }
    FeedbackTestState t;
    t.firstHowlGainDb = -12.0f;
    t.endReason = 5;
    EXPECT_EQ (feedbackVerdict (t).message,
               "At today's level they howl. Turn them down by at least 13 dB, put them in front of you and point "
               "them away from the mic, then measure again.");
}

namespace
{
struct TestFixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<LarimonAudioProcessor> processor;
    ModernLookAndFeel lookAndFeel;
    std::unique_ptr<CalibrationOverlay> overlay;
    double clockMs = 1.0e6;

    TestFixture()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        i18n::applyTranslation (true); // after the processor, which loads the stored language
        processor->prepareToPlay (48000.0, 480);
        overlay = std::make_unique<CalibrationOverlay> (*processor, lookAndFeel);
        overlay->clock = [this] { return clockMs; };
        overlay->isForeground = [] { return true; };

        FeedbackNotches old = FeedbackTestState::emptySlots();
        old[0] = { 2500.0f, -6.0f, 0.1f, 1, 1 };
        processor->setFeedbackNotches (old);
        processor->controls.musicMuted.store (false);
        overlay->startFresh();
        overlay->setPage (CalibrationOverlay::Page::feedbackIntro);
        overlay->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    }

    void tick (double ms = 16.0)
    {
        clockMs += ms;
        overlay->timerCallback();
    }
};
} // namespace

TEST (FeedbackTest, OverlayStopKeepAndClamp)
{
    {
        TestFixture f;
        ASSERT_EQ (f.overlay->page, CalibrationOverlay::Page::feedbackRunning);
        EXPECT_TRUE (f.processor->calibration.calibrationActive.load());
        EXPECT_EQ (f.processor->calibration.calibrationGainDb.load(), -12.0f);
        EXPECT_TRUE (f.processor->controls.musicMuted.load());
        EXPECT_EQ (f.processor->getSavedFeedbackNotches()[0].active, 0); // cleared during the test

        // A stalled message loop advances at most 0.25 s.
        f.tick (5000.0);
        EXPECT_NEAR (f.overlay->feedbackTest.elapsedSec, 0.25, 1e-9);

        f.overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); // Stop
        EXPECT_EQ (f.overlay->page, CalibrationOverlay::Page::feedbackResult);
        EXPECT_EQ (f.overlay->feedbackTest.endReason, 5);
        EXPECT_FALSE (f.processor->calibration.calibrationActive.load());
        EXPECT_EQ (f.processor->calibration.calibrationGainDb.load(), 0.0f);
        EXPECT_FALSE (f.processor->controls.musicMuted.load());

        f.overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); // close: the backup returns
        const auto saved = f.processor->getSavedFeedbackNotches();
        EXPECT_EQ (saved[0].active, 1);
        EXPECT_FLOAT_EQ (saved[0].hz, 2500.0f);
    }
    {
        // A howl reported by the suppressor becomes a stored notch; "Keep result" keeps it.
        TestFixture f;
        f.tick();
        FeedbackSuppressorTestAccess::report (f.processor->feedbackSuppressor, 1200.0f);
        f.tick();
        EXPECT_EQ (f.overlay->feedbackTest.howlCount, 1);
        EXPECT_EQ (f.overlay->displayedHowlHz, 1200.0f);
        auto saved = f.processor->getSavedFeedbackNotches();
        EXPECT_EQ (saved[0].active, 1);
        EXPECT_FLOAT_EQ (saved[0].hz, 1200.0f);
        f.overlay->secondary.triggerClick(); // Stop
        mireltest::pumpFor (20);
        f.overlay->primary.triggerClick(); // Keep result
        mireltest::pumpFor (20);
        EXPECT_TRUE (f.overlay->closing);
        saved = f.processor->getSavedFeedbackNotches();
        EXPECT_FLOAT_EQ (saved[0].hz, 1200.0f);
        EXPECT_EQ (saved[1].active, 0);
    }
    {
        // Destroyed while the test runs: test mode off at gain 0, old notches back, music unmuted.
        TestFixture f;
        f.tick();
        f.overlay = nullptr;
        EXPECT_FALSE (f.processor->calibration.calibrationActive.load());
        EXPECT_EQ (f.processor->calibration.calibrationGainDb.load(), 0.0f);
        EXPECT_FLOAT_EQ (f.processor->getSavedFeedbackNotches()[0].hz, 2500.0f);
        EXPECT_FALSE (f.processor->controls.musicMuted.load());
    }
}

TEST (FeedbackTest, AcousticLoopThroughTheProcessor)
{
    // Speaker output comes back to the microphone after 10 ms through a room resonance at 1 kHz.
    TestFixture f;
    auto& p = *f.processor;
    constexpr int block = 128, delay = 480;
    constexpr double rate = 48000.0, resonanceHz = 1000.0, loopGain = 1.0;
    const double w = juce::MathConstants<double>::twoPi * resonanceHz / rate, q = 8.0;
    const double alpha = std::sin (w) / (2.0 * q), a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos (w) / a0, a2 = (1.0 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    std::vector<float> line (delay, 0.0f);
    size_t linePos = 0;
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    int64_t samples = 0;

    while (f.overlay->page == CalibrationOverlay::Page::feedbackRunning && samples < (int64_t) (25.0 * rate))
    {
        for (int i = 0; i < block; ++i)
        {
            const double back = line[(linePos + (size_t) i) % delay];
            const double y = b0 * back + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = back;
            y2 = y1;
            y1 = y;
            const float v = 0.003f * (random.nextFloat() * 2.0f - 1.0f) + (float) (loopGain * y);
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
        p.processBlock (buffer, midi);
        for (int i = 0; i < block; ++i)
        {
            const float out = buffer.getSample (0, i);
            peak = juce::jmax (peak, std::abs (out), std::abs (buffer.getSample (1, i)));
            line[(linePos + (size_t) i) % delay] = out;
        }
        linePos = (linePos + block) % delay;
        samples += block;
        if (samples % 768 == 0)
            f.tick (16.0);
    }

    ASSERT_EQ (f.overlay->page, CalibrationOverlay::Page::feedbackResult);
    EXPECT_GE (f.overlay->feedbackTest.howlCount, 1);
    EXPECT_LE (peak, std::pow (10.0f, -0.6f) * 1.001f);
    const auto saved = p.getSavedFeedbackNotches();
    bool nearResonance = false;
    for (const auto& n : saved)
        nearResonance = nearResonance || (n.active && sameSemitone (n.hz, (float) resonanceHz));
    EXPECT_TRUE (nearResonance) << saved[0].hz;
}
