// Gallery pages of the calibration overlay: the six microphone setup pages and the three pages
// of the speaker feedback test, each at a fixed moment of its animation.

#include "Gallery.h"

#include "PluginProcessor.h"
#include "audio/ui/calibration/CalibrationOverlay.h"

namespace
{
using Page = CalibrationOverlay::Page;
using Setup = std::function<void (CalibrationOverlay&, double& clockMs)>;

// A finished measurement with made-up levels. advice changes the peak, its verdict and text, and
// adds the advice; the rest is the same for both.
MicCalibrationResult fixtureResult (bool advice)
{
    MicCalibrationResult r;
    r.ok = true;
    // The levels keep the order a real voice would have: floor -75, quiet -36, normal -30, loud
    // -24. That is 12 dB from quiet to loud, with the normal voice 45 dB above the floor.
    r.noiseFloorDb = -75.0f;
    r.quietVoiceDb = -36.0f;
    r.voiceDb = -30.0f;
    r.loudVoiceDb = -24.0f;
    // Leaves 2.1 dB below full scale with advice and 9.4 dB without. The verdict and text below
    // are chosen by the same flag, so they agree with it.
    r.peakDb = advice ? -2.1f : -9.4f;
    r.settings = { 12.0f, -63.0f, -40.0f, -26.0f, 3.0f, 5.0f, 50.0f };
    r.roomVerdict = 0;
    r.levelVerdict = 1;
    r.peakVerdict = advice ? 1 : 0;
    r.roomText = TRANS ("Quiet room");
    r.levelText = TRANS ("A bit quiet - boosted digitally");
    r.peakText = advice ? TRANS ("Very close to clipping") : TRANS ("Safe headroom");
    r.dynamicsText = TRANS ("Wide dynamics - firmer compression");
    if (advice)
        r.adviceText = TRANS ("Turn the GAIN knob on your audio interface DOWN a little, then run setup again. "
                              "Clipping happens before the software and can't be repaired.");
    return r;
}

class OverlayPage : public juce::Component
{
public:
    // The overlay is put into its state by setup before it becomes visible, with the processor and
    // the clock already in place.
    OverlayPage (const gallery::Context& ctx, bool speakerMode, const Setup& setup)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        // The host value is normalised, so 1 and 0 are the two ends of the switch. An unknown
        // parameter id gives null and is skipped.
        if (auto* p = processor->parameters.getParameter ("SPEAKER_MODE"))
            p->setValueNotifyingHost (speakerMode ? 1.0f : 0.0f);
        overlay = std::make_unique<CalibrationOverlay> (*processor, ctx.lookAndFeel);
        // Time stands still unless setup moves clockMs, which is how an animation is caught at a
        // fixed moment. It must be replaced before setup runs, since that changes pages.
        overlay->clock = [this] { return clockMs; };
        overlay->setAlpha (1.0f);
        setup (*overlay, clockMs);
        overlay->setVisible (true);
        addAndMakeVisible (*overlay);
    }

    void resized() override { overlay->setBounds (getLocalBounds()); }

    // Declared before the overlay, which refers to it, so it is destroyed after it.
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<CalibrationOverlay> overlay;
    // Starts well above zero, so a setup can place an event before the present by subtracting from
    // it.
    double clockMs = 1.0e7;
};

// Speaker mode is the default; the get-ready and headphones pages turn it off, and they are the
// two that are 552 high instead of 612.
gallery::Page makePage (const gallery::Context& ctx, Setup setup, bool speakerMode = true)
{
    return std::make_unique<OverlayPage> (ctx, speakerMode, setup);
}

// A step of audio already collected: the calibrator counts the samples at its rate.
void collected (CalibrationOverlay& o, int step, double seconds, float level, float peak, float floorDb)
{
    o.step = step;
    o.calibrator.sampleRate = 48000.0;
    // The length is given to the calibrator as a sample count: 6.2 s at 48000 becomes 297600, and
    // 2 s becomes 96000.
    o.calibrator.totalSamples = (juce::int64) (seconds * 48000.0);
    o.calibrator.liveLevelDb = level;
    o.calibrator.livePeakDb = peak;
    o.calibrator.liveNoiseFloorDb = floorDb;
    // The displayed levels are set to the measured ones, so the meters do not start from an older
    // value.
    o.displayedLevelDb = level;
    o.displayedPeakDb = peak;
}

// The result is filled in before the page is changed, and the clock then moves 1000 ms past that
// change.
void results (CalibrationOverlay& o, double& clock, bool advice)
{
    o.result = fixtureResult (advice);
    o.haveBefore = true;
    // Switches the button without telling its listeners, so the picture changes but no click
    // action runs.
    o.after.setToggleState (true, juce::dontSendNotification);
    o.setPage (Page::results);
    clock += 1000.0;
    // No audio runs here, so the meters the page shows are written by hand.
    o.processor.meters.gateGainMeter.store (1.0f);
    o.processor.meters.compressorReductionMeter.store (4.5f);
}

// Plays a whole feedback test in steps: 250 of 0.04 s, 10 s in all. One howl comes at step 120,
// about 4.8 s in; with howls above 1 two more follow at steps 170 and 215, so passing 2 would also
// give three. Only step 215 reports 2480 Hz, the others 1210.
void feedbackRun (CalibrationOverlay& o, double howls)
{
    auto& t = o.feedbackTest;
    t.start();
    for (int i = 0; i < 250; ++i)
        t.advance (0.04, i == 120 || (howls > 1 && (i == 170 || i == 215)), i == 215 ? 2480.0f : 1210.0f);
}
} // namespace

MIREL_GALLERY_PAGE ("calibration/intro", 720, 612)
{
    return makePage (ctx, [] (CalibrationOverlay& o, double& clock) {
        o.setPage (Page::intro);
        // Moving the clock after setPage makes the page look as if it had been open for 1000 ms;
        // moved before it, the page would be seen at its first instant.
        clock += 1000.0;
    });
}

MIREL_GALLERY_PAGE ("calibration/get-ready", 720, 552)
{
    return makePage (ctx, [] (CalibrationOverlay& o, double& clock) {
        // The step is chosen before the page that shows it.
        o.step = 1;
        o.setPage (Page::getReady);
        clock += 700.0;
    }, false);
}

MIREL_GALLERY_PAGE ("calibration/measuring", 720, 612)
{
    return makePage (ctx, [] (CalibrationOverlay& o, double& clock) {
        collected (o, 1, 6.2, -27.0f, -14.0f, -74.0f);
        o.setPage (Page::measuring);
        // With the 1000 ms added on the next line, the last voice lies 3000 ms back when the page
        // is drawn. The too-loud page sets it to the present, so there it is 1000 ms.
        o.lastVoiceMs = clock - 2000.0;
        clock += 1000.0;
    });
}

MIREL_GALLERY_PAGE ("calibration/measuring-too-loud", 720, 612)
{
    return makePage (ctx, [] (CalibrationOverlay& o, double& clock) {
        // The second step, with a peak only 0.4 dB below full scale.
        collected (o, 2, 2.0, -9.0f, -0.4f, -70.0f);
        o.setPage (Page::measuring);
        o.lastVoiceMs = clock;
        clock += 1000.0;
    });
}

MIREL_GALLERY_PAGE ("calibration/analysing", 720, 612)
{
    return makePage (ctx, [] (CalibrationOverlay& o, double& clock) {
        o.setPage (Page::analysing);
        clock += 500.0;
    });
}

MIREL_GALLERY_PAGE ("calibration/results", 720, 612)
{
    return makePage (ctx, [] (CalibrationOverlay& o, double& clock) { results (o, clock, false); });
}

MIREL_GALLERY_PAGE ("calibration/results-advice", 720, 612)
{
    return makePage (ctx, [] (CalibrationOverlay& o, double& clock) {
        results (o, clock, true);
        // Sets the hover state directly, so the picture does not depend on where the mouse is.
        o.feedbackHover = true;
    });
}

MIREL_GALLERY_PAGE ("calibration/results-headphones", 720, 552)
{
    return makePage (ctx, [] (CalibrationOverlay& o, double& clock) { results (o, clock, false); }, false);
}

MIREL_GALLERY_PAGE ("calibration/failed", 720, 612)
{
    return makePage (ctx, [] (CalibrationOverlay& o, double& clock) {
        // The text has to be in the result before the failed page is opened.
        o.result.title = TRANS ("No audio from the microphone");
        o.result.message = TRANS ("The input device stopped sending audio. Open Settings, check your sound card "
                                  "and input channel, then try again.");
        o.setPage (Page::failed);
        clock += 1000.0;
    });
}

MIREL_GALLERY_PAGE ("calibration/feedback-intro", 720, 612)
{
    return makePage (ctx, [] (CalibrationOverlay& o, double& clock) {
        o.setPage (Page::feedbackIntro);
        clock += 1000.0;
    });
}

MIREL_GALLERY_PAGE ("calibration/feedback-running", 720, 612)
{
    return makePage (ctx, [] (CalibrationOverlay& o, double& clock) {
        feedbackRun (o, 1);
        // The helper has already advanced the test by 10 s, so the state and the elapsed time are
        // put back to a moment in mid-run, while the one howl it recorded stays.
        o.feedbackTest.state = FeedbackTestState::running;
        o.feedbackTest.elapsedSec = 7.4;
        // The same frequency as the howl reported by the helper, so the readout and the record
        // agree.
        o.displayedHowlHz = 1210.0f;
        o.setPage (Page::feedbackRunning);
        clock += 1000.0;
    });
}

MIREL_GALLERY_PAGE ("calibration/feedback-result", 720, 612)
{
    return makePage (ctx, [] (CalibrationOverlay& o, double& clock) {
        feedbackRun (o, 3);
        // Ends the test the way the user would, after its three howls, before the result page is
        // opened.
        o.feedbackTest.stopByUser();
        o.setPage (Page::feedbackResult);
        clock += 1000.0;
    });
}

MIREL_GALLERY_PAGE ("calibration/feedback-no-howl", 720, 612)
{
    return makePage (ctx, [] (CalibrationOverlay& o, double& clock) {
        o.feedbackTest.start();
        // Advances without a howl until the test leaves the running state by itself. The limit of
        // 400 steps, 20 s of test time, keeps the loop finite if it does not.
        for (int i = 0; i < 400 && o.feedbackTest.state == FeedbackTestState::running; ++i)
            o.feedbackTest.advance (0.05, false, 0.0f);
        o.setPage (Page::feedbackResult);
        clock += 1000.0;
    });
}
