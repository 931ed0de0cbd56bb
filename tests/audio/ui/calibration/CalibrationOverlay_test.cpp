// The calibration overlay on a real processor: the microphone setup driven by a scripted clock
// with audio sent through processBlock, every way out, the feedback test's tick and verdicts,
// and the card's layout.
#include "audio/ui/calibration/CalibrationOverlay.h"

#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "I18n.h"
#include "audio/ui/calibration/CalibrationDrawing.h"

#include "MessagePump.h"
#include "XServerWithWindowManager.h"
#include "ProcessorParameters.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
using Page = CalibrationOverlay::Page;

using mireltest::realParam;
using mireltest::setRealParam;

// A processor, an overlay on a driven clock, and a 1 kHz tone of a chosen level fed through the
// block at 10 ms per tick.
struct Fixture
{
    // Declared first, so JUCE's message manager and GUI start before the processor and overlay are
    // built and shut down after both are gone.
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<LarimonAudioProcessor> processor;
    ModernLookAndFeel lookAndFeel;
    std::unique_ptr<CalibrationOverlay> overlay;
    juce::MidiBuffer midi;
    // The clock starts well above zero and moves only in tick(). The phase is in radians and
    // carries over between blocks, so the tone has no jump at a block boundary.
    double clockMs = 1.0e6, phase = 0.0;
    float levelDb = -200.0f; // below -150: no audio at all reaches the block
    int closedCalls = 0;

    explicit Fixture (bool speakerMode = false)
    {
        // JUCE's AudioProcessor constructor picks up this wrapper type, so it has to be set before
        // the processor is made.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        i18n::applyTranslation (true); // after the processor, which loads the stored language
        // 480 samples at 48 kHz are 10 ms, the default step of tick(), so the audio and the
        // scripted clock advance together.
        processor->prepareToPlay (48000.0, 480);
        processor->setInputChannelMode (1);
        // Written for both values, so a test does not depend on the parameter's own default.
        setRealParam (*processor, "SPEAKER_MODE", speakerMode ? 1.0f : 0.0f);
        overlay = std::make_unique<CalibrationOverlay> (*processor, lookAndFeel);
        // The overlay measures time only through this hook, so seconds of setup pass as fast as
        // the loop runs.
        overlay->clock = [this] { return clockMs; };
        // Fixed to true so that the focus of the machine running the tests has no say.
        overlay->isForeground = [] { return true; };
        overlay->onClosed = [this] { ++closedCalls; };
    }

    // The overlay's callbacks capture this fixture. Resetting it here destroys it while the clock,
    // the counter and the MIDI buffer, which are declared after it, still exist.
    ~Fixture() { overlay = nullptr; }

    // The order matters: the clock moves, then the block is processed, then the overlay's timer
    // runs and sees both. The block is always 480 samples, whatever ms is, so a longer step means
    // time passing with less audio.
    void tick (double ms = 10.0)
    {
        clockMs += ms;
        if (levelDb > -150.0f)
        {
            juce::AudioBuffer<float> buffer (2, 480);
            // levelDb is an RMS level, and a sine's peak is the square root of 2 above its RMS.
            // For -20 dB the RMS is 0.1 and the peak about 0.141.
            const float amp = std::sqrt (2.0f) * std::pow (10.0f, levelDb / 20.0f);
            for (int i = 0; i < 480; ++i)
            {
                const float v = amp * (float) std::sin (phase);
                // 48 samples make one cycle, so each block holds ten whole cycles and its RMS does
                // not vary from tick to tick.
                phase += juce::MathConstants<double>::twoPi * 1000.0 / 48000.0;
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            processor->processBlock (buffer, midi);
        }
        // Called directly instead of waiting for a real timer, which keeps the number of callbacks
        // equal to the number of ticks.
        overlay->timerCallback();
    }

    // Runs 100 ticks per second at the given level. The level stays set afterwards, until the next
    // helper changes it.
    void runFor (double seconds, float level)
    {
        levelDb = level;
        // Rounded because a product such as 0.29 * 100 can land just below the whole number, and
        // truncation would then drop a tick.
        for (int i = 0, n = (int) std::lround (seconds * 100.0); i < n; ++i)
            tick();
    }

    // Ticks until the overlay leaves page p, for at most 2000 ticks or 20 s of scripted time.
    // Reaching the limit is not reported, so callers check the page themselves. If another page is
    // already showing, only the level is set.
    void waitWhile (Page p, float level)
    {
        levelDb = level;
        for (int i = 0; i < 2000 && overlay->page == p; ++i)
            tick();
    }

    // The three steps of the worked example: room -75, normal voice -36/-30/-28, loud -24 dBFS.
    void runSetup()
    {
        // Return starts the setup from the intro. After "Run again" the overlay is already on
        // getReady, where the key leaves the page as it is, so this helper serves both starts.
        overlay->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // A failed ASSERT only returns from this helper and the test goes on, which is why callers
        // assert the page after runSetup().
        ASSERT_EQ (overlay->page, Page::getReady);
        waitWhile (Page::getReady, -200.0f);
        // The measuring times fed here are 5 s for the room, 3 + 4 + 3 = 10 s for the normal voice
        // and 6 s for the loud voice, with a silent countdown before each.
        runFor (5.0, -75.0f);
        waitWhile (Page::getReady, -200.0f);
        runFor (3.0, -36.0f);
        runFor (4.0, -30.0f);
        runFor (3.0, -28.0f);
        waitWhile (Page::getReady, -200.0f);
        runFor (6.0, -23.98f);
        // No audio is sent during the analysis; the wait ends on whichever page follows, results
        // or failed.
        waitWhile (Page::analysing, -200.0f);
    }

    // 30 silent ticks, enough for the closing fade to finish. After 0.1 s the overlay still counts
    // as closing.
    void fadeOut() { runFor (0.3, -200.0f); }
};

// Starting values that differ clearly from what the worked example yields (trim 2 against 12,
// compressor -12 against -20), so the tests can tell which set is applied.
void setBefore (LarimonAudioProcessor& p)
{
    setRealParam (p, "INPUT_TRIM_DB", 2.0f);
    setRealParam (p, "GATE_THRESH_DB", -60.0f);
    setRealParam (p, "COMP_THRESH_DB", -12.0f);
}
} // namespace

// Pins the rounding edges: -0.04 must lose its sign once it rounds to zero, zero gets no plus even
// when one is asked for, and 999.6 stays in Hz although it rounds to 1000.
TEST (CalibrationFormats, DbAndHz)
{
    using calibration::formatDb;
    using calibration::formatHz;
    // The formatter writes the real minus sign U+2212, not the ASCII hyphen, so the expected
    // strings are built from the code point.
    const juce::String minus = juce::String::charToString ((juce::juce_wchar) 0x2212);
    struct Case { juce::String got, want; };
    const Case cases[] = {
        { formatDb (-18.04f, 1), minus + "18.0 dB" },
        { formatDb (3.0f, 1, true), "+3.0 dB" },
        { formatDb (0.0f, 1, true), "0.0 dB" },
        { formatDb (-0.04f, 1), "0.0 dB" },
        { formatDb (-12.6f, 0), minus + "13 dB" },
        { formatHz (999.6f), "1000 Hz" },
        { formatHz (1234.0f), "1.2 kHz" },
        { formatHz (12400.0f), "12 kHz" },
        { formatHz (440.4f), "440 Hz" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.got, c.want);
}

TEST (CalibrationOverlay, FullSetupReachesResultsAndKeeps)
{
    Fixture f;
    setBefore (*f.processor);
    // Starts unmuted, so that the check after the analysis proves the mute was undone.
    f.processor->controls.musicMuted.store (false);
    f.overlay->startFresh();
    EXPECT_EQ (f.overlay->page, Page::intro);
    EXPECT_TRUE (f.overlay->isOnDesktop());
    EXPECT_FALSE (f.overlay->getPeer()->getStyleFlags() & juce::ComponentPeer::windowAppearsOnTaskbar);
    EXPECT_FALSE (f.overlay->getPeer()->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar);

    f.runSetup();
    // On failure the result's title is printed, which tells why the setup ended elsewhere.
    ASSERT_EQ (f.overlay->page, Page::results) << f.overlay->result.title;
    EXPECT_NEAR (realParam (*f.processor, "INPUT_TRIM_DB"), 12.0f, 0.1f);
    EXPECT_NEAR (realParam (*f.processor, "COMP_THRESH_DB"), -20.0f, 0.1f);
    EXPECT_FALSE (f.processor->controls.musicMuted.load()); // restored after the analysis
    EXPECT_TRUE (f.overlay->after.getToggleState());
    EXPECT_TRUE (f.overlay->before.isVisible());

    // Before/After switch the applied settings; the snapshot is the first one.
    f.overlay->before.triggerClick();
    // triggerClick() only posts a message; the click handler runs when the message loop is pumped.
    mireltest::pumpFor (20);
    EXPECT_NEAR (realParam (*f.processor, "INPUT_TRIM_DB"), 2.0f, 0.1f);
    f.overlay->after.triggerClick();
    mireltest::pumpFor (20);
    EXPECT_NEAR (realParam (*f.processor, "INPUT_TRIM_DB"), 12.0f, 0.1f);

    // Run again applies Before first and keeps the first snapshot.
    f.overlay->secondary.triggerClick();
    mireltest::pumpFor (20);
    EXPECT_EQ (f.overlay->page, Page::getReady);
    EXPECT_NEAR (realParam (*f.processor, "INPUT_TRIM_DB"), 2.0f, 0.1f);
    // The second run mutes the music again as soon as it reaches the countdown, before any
    // measuring.
    EXPECT_TRUE (f.processor->controls.musicMuted.load());
    f.runSetup();
    ASSERT_EQ (f.overlay->page, Page::results);
    // The second run must not take the first run's trim of 12 as its "before".
    EXPECT_NEAR (f.overlay->beforeSettings.inputTrimDb, 2.0f, 0.1f);

    // The gate indicator follows the processor's gate meter.
    EXPECT_GE (f.processor->meters.gateGainMeter.load(), 0.0f);

    // Applying the result is not saving it: the calibration is stored only once the settings are
    // kept.
    EXPECT_FALSE (hasMicCalibration (f.processor->parameters));
    f.overlay->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); // Keep settings
    EXPECT_TRUE (f.overlay->closing);
    EXPECT_TRUE (hasMicCalibration (f.processor->parameters));
    EXPECT_EQ (f.processor->parameters.state.getNumChildren() > 0, true);
    EXPECT_NEAR (realParam (*f.processor, "INPUT_TRIM_DB"), 12.0f, 0.1f);
    f.fadeOut();
    // The window is hidden and onClosed is called only when the fade has run out, and the callback
    // comes exactly once.
    EXPECT_FALSE (f.overlay->isVisible());
    EXPECT_EQ (f.closedCalls, 1);
}

TEST (CalibrationOverlay, ExitTable)
{
    // Each way out of a page: music mute restored, tap off, which settings stay.
    struct Case
    {
        const char* name;
        // True runs the whole setup before leaving; false hands over the overlay on its intro
        // page.
        bool reachResults;
        std::function<void (Fixture&)> leave;
        // Checked only for cases that reach the results: true expects the calibrated trim of 12,
        // false the original 2.
        bool afterStays;
        bool saved;
    };
    const Case cases[] = {
        { "Escape on results", true, [] (Fixture& f) { f.overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); }, false, false },
        { "close button on results", true,
          [] (Fixture& f) {
              // The area comes from the overlay's own layout, so the click follows the button if
              // it moves.
              const auto p = f.overlay->closeArea.getCentre();
              f.overlay->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), {},
                                                      0.0f, 0.0f, 0.0f, 0.0f, 0.0f, f.overlay.get(), f.overlay.get(),
                                                      juce::Time::getCurrentTime(), p.toFloat(), juce::Time::getCurrentTime(), 1, false));
          }, false, false },
        { "Run again then Cancel", true,
          [] (Fixture& f) {
              f.overlay->secondary.triggerClick();
              mireltest::pumpFor (20);
              f.waitWhile (Page::getReady, -200.0f);
              // One second of the five-second room step, so Cancel arrives in the middle of
              // measuring.
              f.runFor (1.0, -75.0f);
              f.overlay->secondary.triggerClick();
              mireltest::pumpFor (20);
          }, false, false },
        { "Keep settings", true, [] (Fixture& f) { f.overlay->primary.triggerClick(); mireltest::pumpFor (20); }, true, true },
        { "voice-range card", true,
          [] (Fixture& f) {
              const auto p = f.overlay->voiceRangeArea.getCentre();
              // The area is filled in by painting. If it were empty, its centre would be a
              // meaningless point and the click would test nothing.
              ASSERT_FALSE (f.overlay->voiceRangeArea.isEmpty());
              f.overlay->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), {},
                                                      0.0f, 0.0f, 0.0f, 0.0f, 0.0f, f.overlay.get(), f.overlay.get(),
                                                      juce::Time::getCurrentTime(), p.toFloat(), juce::Time::getCurrentTime(), 1, false));
          }, true, true },
        { "Escape while measuring", false,
          [] (Fixture& f) {
              f.overlay->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
              f.waitWhile (Page::getReady, -200.0f);
              f.runFor (1.0, -75.0f);
              f.overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
          }, false, false },
        { "destroyed while measuring", false,
          [] (Fixture& f) {
              f.overlay->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
              f.waitWhile (Page::getReady, -200.0f);
              f.runFor (1.0, -75.0f);
              // No closing step comes first, so the destructor alone has to restore the mute and
              // switch the tap off.
              f.overlay = nullptr;
          }, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture f;
        setBefore (*f.processor);
        // Starting muted catches an exit that simply unmutes instead of putting the earlier state
        // back.
        f.processor->controls.musicMuted.store (true); // talk mode had muted it
        int voiceRange = 0;
        f.overlay->onMeasureVoiceRange = [&voiceRange] { ++voiceRange; };
        f.overlay->startFresh();
        if (c.reachResults)
        {
            f.runSetup();
            ASSERT_EQ (f.overlay->page, Page::results);
            juce::Image image (juce::Image::ARGB, 720, 552, true);
            juce::Graphics g (image);
            f.overlay->paintEntireComponent (g, false); // places the option cards' hit areas
        }
        c.leave (f);
        // The last case has destroyed the overlay, so only the processor can be examined there.
        if (f.overlay != nullptr)
        {
            EXPECT_TRUE (f.overlay->closing);
            EXPECT_FALSE (f.overlay->calibrator.running);
            EXPECT_FALSE (f.overlay->primary.isVisible() || f.overlay->secondary.isVisible());
        }
        EXPECT_TRUE (f.processor->controls.musicMuted.load());
        EXPECT_FALSE (f.processor->micTap.micTapEnabled.load());
        if (c.reachResults)
        {
            EXPECT_NEAR (realParam (*f.processor, "INPUT_TRIM_DB"), c.afterStays ? 12.0f : 2.0f, 0.1f);
        }
        EXPECT_EQ (hasMicCalibration (f.processor->parameters), c.saved);
        EXPECT_EQ (voiceRange, juce::String (c.name) == "voice-range card" ? 1 : 0);
    }
}

TEST (CalibrationOverlay, StallFailsAndKeysAndReopen)
{
    Fixture f;
    f.overlay->startFresh();
    f.overlay->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    f.waitWhile (Page::getReady, -200.0f);
    f.runFor (5.0, -75.0f);
    f.waitWhile (Page::getReady, -200.0f);
    f.runFor (10.0, -30.0f);
    f.waitWhile (Page::getReady, -200.0f);
    // Steps count from 0: room, normal voice, loud voice.
    ASSERT_EQ (f.overlay->step, 2);
    f.runFor (1.0, -24.0f);
    // 2.4 s without a block is still tolerated and 0.2 s more is not, so the stall limit lies
    // between 2.4 and 2.6 s.
    f.runFor (2.4, -200.0f); // the device stops delivering
    EXPECT_EQ (f.overlay->page, Page::measuring);
    f.runFor (0.2, -200.0f);
    EXPECT_EQ (f.overlay->page, Page::failed);
    EXPECT_EQ (f.overlay->result.title, "No audio from the microphone");
    EXPECT_FALSE (f.processor->controls.musicMuted.load());

    // Return without a visible primary does nothing; other keys are swallowed.
    f.overlay->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    f.waitWhile (Page::getReady, -200.0f);
    f.runFor (0.5, -75.0f);
    ASSERT_EQ (f.overlay->page, Page::measuring);
    EXPECT_FALSE (f.overlay->primary.isVisible());
    // True means the key was consumed, even though nothing happened.
    EXPECT_TRUE (f.overlay->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (f.overlay->keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (f.overlay->page, Page::measuring);

    // Opening during the fade-out restarts at intro.
    f.overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    f.runFor (0.1, -200.0f);
    ASSERT_TRUE (f.overlay->closing);
    f.overlay->startFresh();
    EXPECT_FALSE (f.overlay->closing);
    EXPECT_EQ (f.overlay->page, Page::intro);
    // Closing hides the buttons, so reopening has to show them again.
    EXPECT_TRUE (f.overlay->primary.isVisible());
}

TEST (CalibrationOverlay, Layout)
{
    Fixture f (true);
    struct Case { int w, h; };
    // The last size is smaller than the margins: 60 - 64 and 170 - 180 are negative, and the
    // widths and heights must clamp to 0.
    for (const auto c : { Case { 720, 612 }, Case { 720, 552 }, Case { 60, 170 } })
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        f.overlay->setPage (Page::results);
        f.overlay->setSize (c.w, c.h);
        EXPECT_EQ (f.overlay->closeArea, juce::Rectangle<int> (c.w - 36, 6, 28, 26));
        // Margins are 32 at the sides, 108 above and 72 below. At 720 x 552 that leaves 656 x 372.
        EXPECT_EQ (f.overlay->contentArea, juce::Rectangle<int> (32, 108, juce::jmax (0, c.w - 64), juce::jmax (0, c.h - 180)));
        const int pw = juce::jmax (0, juce::jmin (c.w - 64, 150));
        // Right-aligned to the content: at width 720 the button is 150 wide and starts at 32 + 656
        // - 150 = 538.
        EXPECT_EQ (f.overlay->primary.getBounds(), juce::Rectangle<int> (32 + (c.w - 64) - pw, c.h - 54, pw, 36));
        EXPECT_EQ (f.overlay->before.getBounds(), juce::Rectangle<int> (32, c.h - 52, juce::jmax (0, juce::jmin (82, c.w - 64)), 32));
        if (c.w == 720)
        {
            // Placed 10 px left of the primary button, so x is 404.
            EXPECT_EQ (f.overlay->secondary.getBounds(), juce::Rectangle<int> (720 - 32 - 150 - 10 - 124, c.h - 54, 124, 36));
            EXPECT_EQ (f.overlay->after.getBounds(), juce::Rectangle<int> (118, c.h - 52, 82, 32));
        }
    }

    // The option cards' hit areas after a paint; the feedback card only with speaker mode on.
    f.overlay->result = MicCalibrationResult {};
    // The loop ended on the tiny size, whose content area is empty, so the cards need the full
    // size back before painting.
    f.overlay->setSize (720, 612);
    juce::Image image (juce::Image::ARGB, 720, 612, true);
    {
        juce::Graphics g (image);
        f.overlay->paintEntireComponent (g, false);
    }
    EXPECT_FALSE (f.overlay->voiceRangeArea.isEmpty());
    EXPECT_FALSE (f.overlay->feedbackArea.isEmpty());
    EXPECT_EQ (f.overlay->voiceRangeArea.getX(), 32);
    EXPECT_EQ (f.overlay->feedbackArea.getY(), f.overlay->voiceRangeArea.getBottom() + 8);
    EXPECT_LE (f.overlay->feedbackArea.getBottom(), f.overlay->contentArea.getBottom());
    setRealParam (*f.processor, "SPEAKER_MODE", 0.0f);
    {
        juce::Graphics g (image);
        f.overlay->paintEntireComponent (g, false);
    }
    // Painting with speaker mode off must also clear the old area, or a click there would still
    // hit a card that is no longer drawn.
    EXPECT_TRUE (f.overlay->feedbackArea.isEmpty());
}

TEST (CalibrationOverlay, WindowUnderAWindowManager)
{
    if (! xserver.hasWindowManager())
        GTEST_SKIP() << xserver.problem();
    Fixture f;
    // Captured by reference, so changing the variable changes what the overlay sees on its next
    // tick.
    bool front = true;
    f.overlay->isForeground = [&front] { return front; };
    f.overlay->startFresh();
    // The window manager maps the window asynchronously, so its bounds are read only once it is
    // showing.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return f.overlay->isShowing(); }));
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_TRUE (area.contains (f.overlay->getScreenBounds()));
    EXPECT_EQ (f.overlay->getWidth(), juce::jmin (area.getWidth() - 20, 720));
    EXPECT_TRUE (f.overlay->keptAbove);

    // Kept above only while the program is in front.
    front = false;
    f.tick();
    EXPECT_FALSE (f.overlay->keptAbove);
    front = true;
    f.tick();
    EXPECT_TRUE (f.overlay->keptAbove);

    // Dragging the header moves the window.
    const auto start = f.overlay->getScreenPosition();
    // A point in the header near the left, well away from the close button at the right edge.
    const auto grab = start + juce::Point<int> (200, 20);
    ASSERT_TRUE (xserver.moveMouse (grab.x, grab.y));
    mireltest::pumpFor (100);
    ASSERT_TRUE (xserver.setMouseButtonDown (true));
    mireltest::pumpFor (100);
    // Five steps of (-8, +6) add up to the expected move of (-40, +30). The pump after each lets
    // the window follow before the next.
    for (int i = 1; i <= 5; ++i)
    {
        xserver.moveMouse (grab.x - 8 * i, grab.y + 6 * i);
        mireltest::pumpFor (40);
    }
    xserver.setMouseButtonDown (false);
    // Polled for up to 2 s, since the last move may reach the window after the button is released.
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return f.overlay->getScreenPosition() == start + juce::Point<int> (-40, 30); }, 2000))
        << f.overlay->getScreenPosition().toString() << " from " << start.toString();
}
