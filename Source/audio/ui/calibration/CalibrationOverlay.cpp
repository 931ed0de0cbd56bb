/*
 * Runs a measuring session as a page state machine driven by one timer. The timer pulls audio into
 * the calibrator, moves the page on by page time or collected audio, and fades the card in and
 * out. Clicks and keys end up in the same few transitions, which change the page through setPage
 * so that the page clock and buttons stay in step with it. The user's own settings, music mute and
 * notches are each copied under a "held" flag before being overridden, and finish and the
 * destructor use those flags to decide what to hand back.
 */
#include "CalibrationOverlay.h"

#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "platform/WindowUtilities.h"

namespace
{
constexpr double fadeMs = 200.0;
// Longest time in milliseconds that the collected audio may stand still while measuring before the
// run is failed.
constexpr double stallMs = 2500.0;
constexpr int headerHeight = 38;

// The order must match the fields array in finishAnalysis, which pairs both lists by index when it
// copies the current values.
const char* const micSettingIds[] = { "INPUT_TRIM_DB", "GATE_THRESH_DB", "GATE_RANGE_DB", "COMP_THRESH_DB",
                                      "COMP_RATIO", "COMP_MAKEUP_DB", "COMP_AMOUNT" };
} // namespace

// The index is clamped to 0..2, so an out-of-range step yields the nearest entry. The texts are
// marked for translation but stored untranslated, so the caller has to translate them when
// drawing.
const CalibrationOverlay::StepInfo& CalibrationOverlay::stepInfo (int s)
{
    static const StepInfo steps[] = {
        { 3.0, 5.0, NEEDS_TRANS ("Stay quiet"),
          NEEDS_TRANS ("We're measuring your room. Keep the mic where you normally sing and don't make a sound.") },
        { 2.0, 10.0, NEEDS_TRANS ("Sing at your normal volume"),
          NEEDS_TRANS ("Sing a verse the way you usually do on stream. Any song works - keep going until the ring fills.") },
        { 2.0, 6.0, NEEDS_TRANS ("Now sing your loudest"),
          NEEDS_TRANS ("Belt out the biggest chorus line you'd ever sing live. Don't hold back.") },
    };
    return steps[juce::jlimit (0, 2, s)];
}

CalibrationOverlay::CalibrationOverlay (LarimonAudioProcessor& p, ModernLookAndFeel& lf)
    : processor (p),
      lookAndFeel (lf),
      calibrator (p),
      helpFooter (&lf, "", { { NEEDS_TRANS ("Auto Mic Setup guide"), "auto-mic-setup" } }, false, 0),
      primary (TRANS ("Start setup"), PillButton::primary, &lf.palette),
      secondary (TRANS ("Not now"), PillButton::secondary, &lf.palette),
      before (TRANS ("Before"), PillButton::segment, &lf.palette),
      after (TRANS ("After"), PillButton::segment, &lf.palette)
{
    // Both functions are plain members that can be replaced after construction. Page times and
    // fades read the clock through now(), so a substitute clock drives them all.
    clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    isForeground = [] { return juce::Process::isForegroundProcess(); };

    setLookAndFeel (&lf);
    setOpaque (false);
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, true);

    // A click must not flip the toggle by itself. showBeforeAfter sets both toggles after it has
    // applied the settings, so the lit button matches what is being heard.
    before.setClickingTogglesState (false);
    after.setClickingTogglesState (false);
    primary.onClick = [this] { primaryClicked(); };
    secondary.onClick = [this] { secondaryClicked(); };
    before.onClick = [this] { showBeforeAfter (false); };
    after.onClick = [this] { showBeforeAfter (true); };
    for (auto* b : { &primary, &secondary, &before, &after })
    {
        // The buttons leave the keyboard focus with the card, whose keyPressed handles Escape and
        // Enter for every page.
        b->setWantsKeyboardFocus (false);
        addChildComponent (*b);
    }
    addChildComponent (helpFooter);
    resetResult();
    setVisible (false);
    setSize (720, 612);
}

CalibrationOverlay::~CalibrationOverlay()
{
    // The timer stops first so no tick can run during teardown. After that, whatever is still held
    // is given back: test mode and notches, the running calibrator, then the music mute. This also
    // covers a card destroyed in the middle of a measurement or a fade.
    stopTimer();
    endFeedbackTestForGood();
    if (calibrator.running)
        calibrator.stop();
    restoreMusicMute();
    if (isOnDesktop())
        removeFromDesktop();
    // JUCE needs a component to let go of its look-and-feel before that object is destroyed.
    setLookAndFeel (nullptr);
}

double CalibrationOverlay::now() const { return clock != nullptr ? clock() : juce::Time::getMillisecondCounterHiRes(); }

double CalibrationOverlay::secondsOnPage() const { return (now() - pageStartMs) / 1000.0; }

bool CalibrationOverlay::speakerModeOn() const
{
    // A missing parameter counts as speaker mode off. The raw value is a float, so anything above
    // 0.5 reads as on.
    auto* v = processor.parameters.getRawParameterValue ("SPEAKER_MODE");
    return v != nullptr && v->load() > 0.5f;
}

void CalibrationOverlay::resetResult()
{
    result = MicCalibrationResult {};
}

float CalibrationOverlay::collectedSeconds() const
{
    // Measures audio received, not time passed: 240000 samples at 48000 Hz give 5.0 s. A sample
    // rate of 0 gives 0 instead of a division by zero.
    return calibrator.sampleRate > 0.0 ? (float) ((double) calibrator.totalSamples / calibrator.sampleRate) : 0.0f;
}

void CalibrationOverlay::holdMusicMute()
{
    // The user's mute state is saved on the first hold alone. A second call while held would
    // otherwise save the overlay's own mute, and the music would stay muted after the restore.
    if (! musicMuteHeld)
    {
        savedMusicMute = processor.controls.musicMuted.load();
        musicMuteHeld = true;
    }
    processor.controls.musicMuted.store (true);
}

void CalibrationOverlay::restoreMusicMute()
{
    // Does nothing without a hold, so every exit path may call it, even several times, without
    // overwriting a mute the user has set since.
    if (! musicMuteHeld)
        return;
    processor.controls.musicMuted.store (savedMusicMute);
    musicMuteHeld = false;
}

//==============================================================================
void CalibrationOverlay::startFresh()
{
    closing = false;
    haveBefore = false;
    resetResult();
    // The opening fade counts from here. Alpha goes to 0 before the card is placed, so it does not
    // flash at full opacity before the first timer tick.
    openStartMs = now();
    setAlpha (0.0f);
    placeOnScreen();
    setPage (Page::intro);
    startTimer (16);
    // A component can take the keyboard focus only once it is showing, so this has to follow
    // placeOnScreen.
    if (isShowing())
        grabKeyboardFocus();
}

// Centres the card on the main window if that is showing, else on the primary display, then pushes
// it back inside the display's user area. With the 1280 x 720 fallback and speaker mode on, the
// card is 720 x 612 at x 280, y 54. With a main window centred at x 200 on that display, x would
// be -160 and becomes 0.
void CalibrationOverlay::placeOnScreen()
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const bool mainShowing = mainWindow != nullptr && mainWindow->isShowing();
    const auto mainBounds = mainShowing ? mainWindow->getScreenBounds() : juce::Rectangle<int>();
    const juce::Displays::Display* display =
        mainShowing ? displays.getDisplayForPoint (mainBounds.getCentre()) : displays.getPrimaryDisplay();
    const auto d = display != nullptr ? display->userArea : juce::Rectangle<int> (0, 0, 1280, 720);

    int w = juce::jmin (d.getWidth() - 20, 720);
    int h = juce::jmin (d.getHeight() - 20, speakerModeOn() ? 612 : 552);
    const auto centre = mainShowing ? mainBounds.getCentre() : d.getCentre();
    int x = centre.x - w / 2, y = centre.y - h / 2;
    x = x < d.getX() ? d.getX() : juce::jmin (x, d.getRight() - w);
    y = y < d.getY() ? d.getY() : juce::jmin (y, d.getBottom() - h);
    w = juce::jmin (w, d.getWidth());
    h = juce::jmin (h, d.getHeight());

    // A managed borderless window without a title bar or taskbar entry (not a temporary one).
    if (! isOnDesktop())
        addToDesktop (0);
    setBounds (x, y, w, h);
    setVisible (true);
    // Comes after addToDesktop because the native window handle exists only from then on.
    applyKeptAbove (isForeground == nullptr || isForeground());
    toFront (true);
}

void CalibrationOverlay::applyKeptAbove (bool above)
{
    // Remembered even when off the desktop, since the timer compares this value with the
    // foreground state to detect a change.
    keptAbove = above;
    if (isOnDesktop())
        mirel::platform::setKeptAbove (getWindowHandle(), above);
}

// Restarts the page clock as well as switching the page. The countdown and the analysing delay
// both measure from this moment, so assigning the page member directly would let them run on an
// old start time.
void CalibrationOverlay::setPage (Page p)
{
    page = p;
    pageStartMs = now();
    refreshButtons();
    repaint();
}

void CalibrationOverlay::refreshButtons()
{
    struct Row
    {
        const char* primaryText;
        const char* secondaryText;
        bool beforeAfter, help;
    };
    // One row per Page value in enum order, indexed by the page itself, so a new page needs a row
    // at the same position. A null text hides that button: Page::measuring is 2 and shows Cancel
    // alone, while Page::analysing shows no button at all.
    static const Row rows[] = {
        { NEEDS_TRANS ("Start setup"), NEEDS_TRANS ("Not now"), false, true },
        { nullptr, NEEDS_TRANS ("Cancel"), false, false },
        { nullptr, NEEDS_TRANS ("Cancel"), false, false },
        { nullptr, nullptr, false, false },
        { NEEDS_TRANS ("Keep settings"), NEEDS_TRANS ("Run again"), true, false },
        { NEEDS_TRANS ("Try again"), NEEDS_TRANS ("Close"), false, false },
        { NEEDS_TRANS ("Start the test"), NEEDS_TRANS ("Not now"), false, false },
        { nullptr, NEEDS_TRANS ("Stop"), false, false },
        { NEEDS_TRANS ("Keep result"), NEEDS_TRANS ("Measure again"), false, false },
    };
    const auto& row = rows[(int) page];
    // While closing, every button is hidden. Enter checks the visibility of the primary button, so
    // this also keeps it from starting something during the fade.
    primary.setVisible (! closing && row.primaryText != nullptr);
    secondary.setVisible (! closing && row.secondaryText != nullptr);
    before.setVisible (! closing && row.beforeAfter);
    after.setVisible (! closing && row.beforeAfter);
    helpFooter.setVisible (! closing && row.help);
    if (row.primaryText != nullptr)
        primary.setButtonText (TRANS (row.primaryText));
    if (row.secondaryText != nullptr)
        secondary.setButtonText (TRANS (row.secondaryText));
    before.setButtonText (TRANS ("Before"));
    after.setButtonText (TRANS ("After"));
    // The secondary button moves to the right edge when the primary one is hidden, so a change of
    // visibility needs a new layout.
    resized();
}

//==============================================================================
void CalibrationOverlay::startMeasurement()
{
    // The music is muted from the first countdown until the analysis, a stall or finish restores
    // it, so it stays silent between the steps too.
    holdMusicMute();
    displayedLevelDb = displayedPeakDb = -90.0f;
    step = 0;
    setPage (Page::getReady);
}

// Handles one tick of a measuring step. It ends the step as failed when audio stops arriving, or
// moves on once enough audio is collected. Progress is judged by collected seconds, so a stalled
// device cannot complete a step just by waiting.
void CalibrationOverlay::tickMeasuring (double nowMs)
{
    const double collected = collectedSeconds();
    if (collected > bestProgressSec + 1e-6)
    {
        bestProgressSec = collected;
        bestProgressMs = nowMs;
    }
    // The stall time runs from the last tick that saw new audio. With the last growth at 10000 ms,
    // the run fails on the first tick after 12500 ms.
    if (nowMs - bestProgressMs > stallMs)
    {
        calibrator.stop();
        restoreMusicMute();
        resetResult();
        result.title = TRANS ("No audio from the microphone");
        result.message = TRANS ("The input device stopped sending audio. Open Settings, check your sound card "
                                      "and input channel, then try again.");
        setPage (Page::failed);
        return;
    }
    // Step 0 is the quiet one, so voice is looked for from step 1 on. With a noise floor of -60
    // dB, a level above -50 dB counts as voice.
    if (step > 0 && calibrator.liveLevelDb > calibrator.liveNoiseFloorDb + 10.0f)
        lastVoiceMs = nowMs;
    if (collected >= stepInfo (step).neededSec)
    {
        // Stopped before the page changes, so the next countdown runs without capture and the
        // displayed levels sink towards -90 dB.
        calibrator.stop();
        if (step < 2)
        {
            ++step;
            setPage (Page::getReady);
        }
        else
            setPage (Page::analysing);
    }
}

// Turns the collected steps into settings and applies them at once, so the results page opens with
// After in effect. A failed analysis leaves the parameters alone.
void CalibrationOverlay::finishAnalysis()
{
    restoreMusicMute();
    result = analyseMicCalibration (calibrator);
    if (! result.ok)
    {
        setPage (Page::failed);
        return;
    }
    // The snapshot is taken on the first successful run alone. After "Run again" it still holds
    // the settings from before the session, not those of an earlier run. A parameter that is not
    // found leaves its field as it was.
    if (! haveBefore)
    {
        float* fields[] = { &beforeSettings.inputTrimDb, &beforeSettings.gateThreshDb, &beforeSettings.gateRangeDb,
                            &beforeSettings.compThreshDb, &beforeSettings.compRatio, &beforeSettings.compMakeupDb,
                            &beforeSettings.compAmount };
        for (int i = 0; i < 7; ++i)
            if (auto* v = processor.parameters.getRawParameterValue (micSettingIds[i]))
                *fields[i] = v->load();
    }
    haveBefore = true;
    showingAfter = true;
    applyMicSettings (processor.parameters, result.settings);
    before.setToggleState (false, juce::dontSendNotification);
    after.setToggleState (true, juce::dontSendNotification);
    setPage (Page::results);
}

// Swaps the live parameters between the snapshot and the result. Without a snapshot there is
// nothing to compare, so the call is ignored.
void CalibrationOverlay::showBeforeAfter (bool showAfter)
{
    if (! haveBefore)
        return;
    showingAfter = showAfter;
    applyMicSettings (processor.parameters, showAfter ? result.settings : beforeSettings);
    before.setToggleState (! showAfter, juce::dontSendNotification);
    after.setToggleState (showAfter, juce::dontSendNotification);
    repaint();
}

// The common way out. It ends whatever is running, settles the settings and starts the closing
// fade; the timer hides the card and calls onClosed later. With keep the result is applied again
// first, because the user may be listening to Before at that moment. The closing flag makes a
// second call harmless.
void CalibrationOverlay::finish (bool keep)
{
    if (closing)
        return;
    endFeedbackTestForGood();
    if (calibrator.running)
        calibrator.stop();
    restoreMusicMute();
    // False when nothing was measured or when the settings were already saved on the way to the
    // feedback test. In both cases closing must not touch the parameters.
    if (haveBefore)
    {
        if (keep)
        {
            applyMicSettings (processor.parameters, result.settings);
            saveMicCalibration (processor.parameters, result);
        }
        else
            applyMicSettings (processor.parameters, beforeSettings);
        haveBefore = false;
    }
    closing = true;
    closeStartMs = now();
    refreshButtons();
}

void CalibrationOverlay::primaryClicked()
{
    switch (page)
    {
        case Page::intro:
        case Page::failed: startMeasurement(); break;
        case Page::results: finish (true); break;
        case Page::feedbackIntro: startFeedbackTest(); break;
        case Page::feedbackResult:
            // Dropping the hold first makes finish leave the newly found notches in place.
            // Otherwise endFeedbackTestForGood would put the old ones back.
            notchBackupHeld = false;
            finish (true);
            break;
        default: break;
    }
}

void CalibrationOverlay::secondaryClicked()
{
    switch (page)
    {
        case Page::feedbackRunning:
            stopFeedbackTestByUser();
            break;
        case Page::feedbackResult: startFeedbackTest(); break;
        case Page::results:
            // Puts the earlier settings back before measuring again. haveBefore stays set, so
            // cancelling the new run still returns to them.
            showBeforeAfter (false);
            startMeasurement();
            break;
        default: finish (false); break;
    }
}

//==============================================================================
void CalibrationOverlay::timerCallback()
{
    const double nowMs = now();
    if (! closing && isOnDesktop())
    {
        const bool front = isForeground == nullptr || isForeground();
        if (front != keptAbove)
            applyKeptAbove (front);
    }

    // The closing fade replaces all other work of the tick. Alpha is the cube of the remaining
    // share: 100 ms into the 200 ms fade it is 0.125.
    if (closing)
    {
        const double t = juce::jlimit (0.0, 1.0, (nowMs - closeStartMs) / fadeMs);
        setAlpha ((float) std::pow (1.0 - t, 3.0));
        if (t >= 1.0)
        {
            stopTimer();
            setVisible (false);
            closing = false;
            // Called after the timer is stopped, the card hidden and the flag cleared, so the
            // owner finds the overlay in a finished state.
            if (onClosed)
                onClosed();
        }
        return;
    }

    const double t = juce::jlimit (0.0, 1.0, (nowMs - openStartMs) / fadeMs);
    // The mirror image of the closing curve: fast at first, with alpha already at 0.875 after 100
    // ms.
    setAlpha ((float) (1.0 - std::pow (1.0 - t, 3.0)));

    if (calibrator.running)
        calibrator.pull();
    const float levelTarget = calibrator.running ? calibrator.liveLevelDb : -90.0f;
    const float peakTarget = calibrator.running ? calibrator.livePeakDb : -90.0f;
    // Each tick covers a share of the distance, larger when rising than when falling. From -90 dB
    // towards -30 dB the level jumps to -57 dB in one tick, but falling from -30 dB towards -90 dB
    // it first reaches only -37.2 dB. The peak rises faster and falls more slowly still.
    displayedLevelDb += (levelTarget - displayedLevelDb) * (levelTarget > displayedLevelDb ? 0.55f : 0.12f);
    displayedPeakDb += (peakTarget - displayedPeakDb) * (peakTarget > displayedPeakDb ? 0.8f : 0.05f);

    switch (page)
    {
        case Page::getReady:
            if (secondsOnPage() >= stepInfo (step).countdownSec)
            {
                calibrator.beginStep (step);
                // The stall check needs a fresh start for each step. Values left from the previous
                // step could make it fail the new one before its audio has had time to arrive.
                bestProgressSec = 0.0;
                bestProgressMs = lastVoiceMs = nowMs;
                setPage (Page::measuring);
            }
            break;
        case Page::measuring: tickMeasuring (nowMs); break;
        case Page::analysing:
            // Keeps the analysing page up for at least 0.9 s, since finishAnalysis leaves it
            // within the same call.
            if (secondsOnPage() >= 0.9)
                finishAnalysis();
            break;
        case Page::feedbackRunning: feedbackTick (nowMs); break;
        default: break;
    }
    repaint();
}

//==============================================================================
bool CalibrationOverlay::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown()
        && ! mods.isAltDown())
    {
        // Escape during the feedback test leads to its result page. On the other pages it closes
        // the card without keeping the result.
        if (page == Page::feedbackRunning)
            stopFeedbackTestByUser();
        else
            finish (false);
    }
    else if (key.getKeyCode() == juce::KeyPress::returnKey && ! mods.isAnyModifierKeyDown())
    {
        if (primary.isVisible())
            primaryClicked();
    }
    // Reports every key as handled, so unused keys do not travel on from the card.
    return true;
}

void CalibrationOverlay::mouseDown (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    dragging = false;
    // Tested before the drag strip because the close area lies inside the header, from y 6 to 32
    // of its 38 pixels.
    if (closeArea.contains (pos))
    {
        finish (false);
        return;
    }
    // The two card areas are not cleared on a page change, so they may count as clickable only on
    // the results page.
    if (page == Page::results && ! closing)
    {
        if (voiceRangeArea.contains (pos))
        {
            // Settings are saved and the fade is started before the callback runs, so the voice
            // range measurement begins with the new settings in effect.
            finish (true);
            if (onMeasureVoiceRange)
                onMeasureVoiceRange();
            return;
        }
        if (feedbackArea.contains (pos))
        {
            // Going on to the feedback test accepts the result. Clearing haveBefore keeps a later
            // "Not now" or Escape from undoing it.
            if (haveBefore)
            {
                applyMicSettings (processor.parameters, result.settings);
                saveMicCalibration (processor.parameters, result);
                haveBefore = false;
            }
            setPage (Page::feedbackIntro);
            return;
        }
    }
    if (pos.y < headerHeight)
    {
        dragging = true;
        dragger.startDraggingComponent (this, e);
    }
}

void CalibrationOverlay::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        dragger.dragComponent (this, e, nullptr);
}

void CalibrationOverlay::mouseMove (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    const bool onResults = page == Page::results && ! closing;
    const bool c = closeArea.contains (pos);
    const bool v = onResults && voiceRangeArea.contains (pos);
    const bool f = onResults && feedbackArea.contains (pos);
    // Compared before the new states are stored, so a move within the same area causes no repaint.
    const bool changed = c != closeHover || v != voiceRangeHover || f != feedbackHover;
    closeHover = c;
    voiceRangeHover = v;
    feedbackHover = f;
    setMouseCursor (c || v || f ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    if (changed)
        repaint();
}

void CalibrationOverlay::mouseExit (const juce::MouseEvent&)
{
    closeHover = voiceRangeHover = feedbackHover = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

//==============================================================================
void CalibrationOverlay::resized()
{
    const int w = getWidth(), h = getHeight();
    cardArea = { 0, 0, w, h };
    closeArea = { w - 36, 6, 28, 26 };
    // Leaves 108 pixels above for the header and stepper and 72 below for the buttons. A 720 x 612
    // card gets a content area of 656 x 432.
    contentArea = { 32, 108, juce::jmax (0, w - 64), juce::jmax (0, h - 180) };

    const int rowY = h - 54;
    const int right = 32 + (w - 64);
    int secondaryRight = right;
    // Laid out from the right. At a width of 720 the primary button spans 538 to 688 and the
    // secondary 404 to 528; without the primary, the secondary moves to 564 to 688.
    if (primary.isVisible())
    {
        const int pw = juce::jmax (0, juce::jmin (w - 64, 150));
        primary.setBounds (right - pw, rowY, pw, 36);
        secondaryRight = right - pw - 10;
    }
    const int rest = juce::jmax (0, secondaryRight - 32);
    const int sw = juce::jmin (rest, 124);
    secondary.setBounds (secondaryRight - sw, rowY, sw, 36);

    float linksWidth = 0.0f;
    linksWidth += juce::Font (11.5f, juce::Font::bold).getStringWidthFloat (TRANS ("Auto Mic Setup guide")) + 33.0f;
    helpFooter.setBounds (32, h - 51, juce::jmax (0, juce::jmin (w - 64, (int) std::ceil (linksWidth))), 30);

    // The pair shrinks on a narrow card, After first. At full size both are 82 wide with a gap of
    // 4; at a card width of 200 the pair has 136, so Before keeps 82 and After gets 50.
    const int pair = juce::jmax (0, juce::jmin (w - 64, 168));
    const int bw = juce::jmin (82, pair);
    before.setBounds (32, h - 52, bw, 32);
    const int aw = juce::jmax (0, juce::jmin (82, pair - bw - 4));
    after.setBounds (before.getRight() + 4, h - 52, aw, 32);
}
