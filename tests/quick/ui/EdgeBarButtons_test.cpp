/*
 * Drives an EdgeBar built on a real processor through clicks, wheel turns, flyout and undo, then
 * checks parameter values, toggles and the wording of the last change. The fixture replaces the
 * bar's clock, pointer, mouse button state and display list, so timing rules are met by adding to
 * a number instead of waiting. Host callbacks are counters or small lambdas set by the tests that
 * need them. One test sends mouse events through the X server and has to run the message loop
 * before it can check a result; the others call the bar directly.
 */
#include "quick/ui/EdgeBar.h"

#include "PluginProcessor.h"
#include "XServerWithWindowManager.h"
#include "ProcessorHarness.h"
#include "presets/PresetReference.h"
#include "quick/EdgeBarSettings.h"
#include "quick/QuickActions.h"
#include "quick/ui/EdgeBarFlyout.h"
#include "I18n.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
class EdgeBarButtonsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // FAIL and ASSERT_NE leave SetUp early. GoogleTest then skips the test body but still runs
        // TearDown, which must therefore not touch bar: it may still be null.
        if (! xserver.available() || ! xserver.hasWindowManager())
            FAIL() << "no private X server with a window manager: " << xserver.problem();
        ASSERT_NE (quick(), nullptr);
        i18n::ensureLoaded();
        i18n::applyTranslation (true);
        bar = std::make_unique<EdgeBar> (*processor, lookAndFeel);
        bar->clock = [this] { return clockMs; };
        bar->pointerPosition = [this] { return pointer; };
        bar->isMouseButtonDown = [] { return false; };
        juce::Displays::Display d;
        d.totalArea = d.userArea = { 0, 0, 1280, 800 };
        d.isMain = true;
        bar->listDisplays = [d] { return juce::Array<juce::Displays::Display> { d }; };
        // Puts all 14 kinds on the bar so that each test finds its button. The list is written
        // before relayout and placeOnScreen, because later checks ask for button positions on
        // screen.
        edgebar::writeEdgeBarButtons (*processor, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 });
        bar->relayout();
        bar->placeOnScreen();
    }

    void TearDown() override { i18n::applyTranslation (false); }

    QuickActions* quick() { return processor->quickActions.get(); }
    // Gives the value in the parameter's own units, such as 40 for 40 %, not the normalised 0 to
    // 1. The id must exist, since the returned pointer is used without a check.
    float value (const char* id) { return processor->parameters.getRawParameterValue (id)->load(); }
    void set (const char* id, float v) { QuickActions::setParameterValue (processor->parameters, id, v); }

    // Rests the mouse on the kind long enough for the wheel.
    void rest (int kind)
    {
        // Leaving first makes the next line count as a new arrival even if the mouse was already
        // on this kind, so the resting time starts again. With the 300 ms here and the default 50
        // ms in wheel, the first turn comes 350 ms after arrival, past the 250 ms limit.
        bar->setHoverItem (-1);
        bar->setHoverItem (kind);
        clockMs += 300.0;
    }
    bool wheel (int kind, float delta, double after = 50.0, bool ctrl = false, bool inertial = false)
    {
        // The clock moves before the event, so after is the gap since the previous step. The
        // result tells whether the bar took the turn.
        clockMs += after;
        return bar->wheelOverButton (kind, delta, false, ctrl, inertial, clockMs);
    }

    // Members are destroyed in reverse order, so the bar goes before the look and feel and the
    // processor it was built with. Keep it declared after both.
    std::unique_ptr<LarimonAudioProcessor> processor = ProcessorHarness::make();
    ModernLookAndFeel lookAndFeel;
    std::unique_ptr<EdgeBar> bar;
    double clockMs = 1.0e6;
    juce::Point<int> pointer { -500, -500 };
};

TEST_F (EdgeBarButtonsTest, TheWheelWaitsForTheMouseToRestAndForItsSetting)
{
    quick()->setToggle (QuickActions::Reverb, true);
    set ("REVERB_MIX", 40.0f);

    // Reached 200 ms ago: ignored, and still while the gaps stay under 250 ms.
    bar->setHoverItem (edgebar::Reverb);
    EXPECT_FALSE (wheel (edgebar::Reverb, 0.1f, 200.0));
    EXPECT_FALSE (wheel (edgebar::Reverb, 0.1f, 200.0));
    // This turn comes 640 ms after the mouse arrived and is still refused: an ignored turn
    // restarts the wait, so only the gap before each turn counts. The next one, after exactly 250
    // ms, is accepted.
    EXPECT_FALSE (wheel (edgebar::Reverb, 0.1f, 240.0));
    EXPECT_FLOAT_EQ (value ("REVERB_MIX"), 40.0f);
    EXPECT_TRUE (wheel (edgebar::Reverb, 0.1f, 250.0)) << "after the pause";
    EXPECT_FLOAT_EQ (value ("REVERB_MIX"), 42.0f);

    struct Case { const char* mode; bool ctrl, inertial, works; };
    const Case cases[] = { { "on", false, false, true },        { "on", false, true, false },
                           { "modifier", false, false, false }, { "modifier", true, false, true },
                           { "off", true, false, false } };
    for (const auto& c : cases)
    {
        processor->parameters.state.setProperty ("edgeBarWheel", c.mode, nullptr);
        // A new rest plus the 300 ms gap below satisfies the pause in each case, so a refusal can
        // only come from the mode, the Ctrl key or the inertial flag. Accepted cases keep raising
        // the level, which is why before is read anew each time.
        rest (edgebar::Reverb);
        const float before = value ("REVERB_MIX");
        EXPECT_EQ (wheel (edgebar::Reverb, 0.1f, 300.0, c.ctrl, c.inertial), c.works) << c.mode << c.ctrl << c.inertial;
        EXPECT_EQ (value ("REVERB_MIX") != before, c.works) << c.mode;
    }
    processor->parameters.state.setProperty ("edgeBarWheel", "on", nullptr);

    // Kinds without a level and the grip take no wheel.
    rest (edgebar::Talk);
    EXPECT_FALSE (wheel (edgebar::Talk, 1.0f));
}

TEST_F (EdgeBarButtonsTest, MicStopsAtFullThenGoesOnAfterAPause)
{
    quick()->setToggle (QuickActions::Mic, true);
    set ("MIC_VOLUME", 92.0f);
    rest (edgebar::Mic);
    EXPECT_TRUE (wheel (edgebar::Mic, 0.5f)); // 9 steps
    // 92 + 9 would be 101, but a turn that crosses 100 is held there. Going above 100 takes a new
    // turn after a pause: 100 ms is too short, 400 ms is enough and gives 109.
    EXPECT_FLOAT_EQ (value ("MIC_VOLUME"), 100.0f);
    EXPECT_FALSE (wheel (edgebar::Mic, 0.5f, 100.0));
    EXPECT_FLOAT_EQ (value ("MIC_VOLUME"), 100.0f) << "a fast scroll stays at the stop";
    EXPECT_TRUE (wheel (edgebar::Mic, 0.5f, 400.0));
    EXPECT_FLOAT_EQ (value ("MIC_VOLUME"), 109.0f);
    // Ten turns of 9 would take 109 to 199. The level passes the limit on the fifth (154) and has
    // to stay at 150 for the rest.
    for (int i = 0; i < 10; ++i)
        wheel (edgebar::Mic, 0.5f, 50.0);
    EXPECT_FLOAT_EQ (value ("MIC_VOLUME"), bar->levelMaxOf (edgebar::Mic));
    EXPECT_FLOAT_EQ (bar->levelMaxOf (edgebar::Mic), 150.0f);
}

TEST_F (EdgeBarButtonsTest, WheelOverMutedMusicSwitchesItOnOnlyWhenRaising)
{
    quick()->setToggle (QuickActions::Music, false);
    set ("MUSIC_VOLUME", 50.0f);
    rest (edgebar::Music);
    EXPECT_TRUE (wheel (edgebar::Music, -0.5f));
    EXPECT_FLOAT_EQ (value ("MUSIC_VOLUME"), 41.0f);
    EXPECT_FALSE (quick()->isToggleOn (QuickActions::Music)) << "down only lowers";
    EXPECT_TRUE (wheel (edgebar::Music, 0.5f));
    EXPECT_FLOAT_EQ (value ("MUSIC_VOLUME"), 50.0f);
    EXPECT_TRUE (quick()->isToggleOn (QuickActions::Music));
    // Closes the gesture by hand, as no time passes here to end it; until then getLastChange would
    // not report it.
    bar->endLevelChange();
    const auto& change = bar->getLastChange();
    EXPECT_EQ (change.type, EdgeBar::Level) << "one change for both";
    // The level went 50, 41, 50, so old and new are equal. The change is still recorded because
    // the switch went from off to on, and undo needs both.
    EXPECT_FLOAT_EQ (change.oldValue, 50.0f);
    EXPECT_FALSE (change.onBefore);
    EXPECT_TRUE (change.onAfter);
    // The text contains bytes outside ASCII, so it has to go through fromUTF8 to compare equal.
    EXPECT_EQ (describeChange (change), juce::String::fromUTF8 ("Music 50 % \xe2\x86\x92 50 % (on)"));

    // Pad, Monitor and Speaker step their parameters.
    const std::pair<int, const char*> stepped[] = { { edgebar::Pad, "SFX_VOLUME" }, { edgebar::Monitor, "MONITOR_LEVEL" },
                                                    { edgebar::Speaker, "AFS_SENS" } };
    for (auto [kind, id] : stepped)
    {
        set (id, 50.0f);
        rest (kind);
        EXPECT_TRUE (wheel (kind, -0.25f)) << id;
        // A delta of 0.5 moves 9 points, so 0.25 is worth 4.5. The tolerance accepts 45 as well as
        // 46, whichever way the half step is rounded.
        EXPECT_NEAR (value (id), 50.0f - 4.5f, 0.51f) << id;
    }
}

TEST_F (EdgeBarButtonsTest, WheelOverPresetMovesTheSelectionWithoutApplying)
{
    std::vector<PresetPicker::Entry> list;
    // Ids run from 1 to 5 while rows run from 0 to 4, so the current preset 3 sits in row 2.
    // Mixing up the two would show as an offset of one.
    for (int i = 0; i < 5; ++i)
        list.push_back ({ i + 1, 1, "P" + juce::String (i), {}, {}, false });
    int applied = 0;
    bar->getPresets = [list] { return list; };
    bar->getCurrentPreset = [] { return 3; };
    bar->onApplyPreset = [&] (int) { ++applied; };
    rest (edgebar::Preset);
    wheel (edgebar::Preset, 0.1f);
    EXPECT_EQ (bar->getFlyoutCode(), (int) edgebar::Preset);
    EXPECT_EQ (bar->getPresetRow(), 1) << "up moves toward the top from the current row 2";
    // From row 1 these two turns give 0 and 0: the selection stops at the top and does not wrap.
    // The seven turns down stop at row 4 in the same way.
    wheel (edgebar::Preset, 0.1f);
    wheel (edgebar::Preset, 0.1f);
    EXPECT_EQ (bar->getPresetRow(), 0);
    for (int i = 0; i < 7; ++i)
        wheel (edgebar::Preset, -0.1f);
    EXPECT_EQ (bar->getPresetRow(), 4);
    EXPECT_EQ (applied, 0);
}

TEST_F (EdgeBarButtonsTest, HeadphonesRememberTheirLevel)
{
    auto& state = processor->parameters.state;
    set ("MONITOR_LEVEL", 65.0f);
    bar->clickButton (edgebar::Monitor);
    EXPECT_FLOAT_EQ (value ("MONITOR_LEVEL"), 0.0f);
    // Muting stores the level in the state before it is lost, and the next click reads it back
    // from there.
    EXPECT_DOUBLE_EQ ((double) state.getProperty ("edgeBarMonitorLast"), 65.0);
    EXPECT_EQ (bar->getLastChange().type, EdgeBar::Level);
    bar->clickButton (edgebar::Monitor);
    EXPECT_FLOAT_EQ (value ("MONITOR_LEVEL"), 65.0f);

    set ("MONITOR_LEVEL", 0.0f);
    // With no remembered level, a click at 0 falls back to 80.
    state.removeProperty ("edgeBarMonitorLast", nullptr);
    bar->clickButton (edgebar::Monitor);
    EXPECT_FLOAT_EQ (value ("MONITOR_LEVEL"), 80.0f);

    set ("MONITOR_LEVEL", 0.0f);
    // A remembered level below 1 comes back as 1, not as 0.4 and not as the fallback of 80, so the
    // click still moves the headphones off zero.
    state.setProperty ("edgeBarMonitorLast", 0.4, nullptr);
    bar->clickButton (edgebar::Monitor);
    EXPECT_FLOAT_EQ (value ("MONITOR_LEVEL"), 1.0f);
}

TEST_F (EdgeBarButtonsTest, SpeakersAskFirstAndRecOpensAJustSavedTake)
{
    bool speakers = false;
    int asked = 0, records = 0, opened = 0;
    // This local hides the fixture's set function, so parameters can't be set by that name inside
    // this test.
    std::vector<bool> set;
    bar->isSpeakersOn = [&] { return speakers; };
    bar->onAskSpeakersOn = [&] { ++asked; };
    bar->onSetSpeakers = [&] (bool on) { set.push_back (on); speakers = on; };
    bar->onRecord = [&] { ++records; };
    bar->onOpenRecordings = [&] { ++opened; };

    // While the speakers are off a click only asks. Nothing has been switched yet, so there is no
    // change to undo.
    bar->clickButton (edgebar::Speaker);
    EXPECT_EQ (asked, 1);
    EXPECT_TRUE (set.empty());
    EXPECT_EQ (bar->getLastChange().type, EdgeBar::None);

    speakers = true;
    bar->clickButton (edgebar::Speaker);
    EXPECT_EQ (set, std::vector<bool> { false });
    EXPECT_EQ (bar->getLastChange().type, EdgeBar::Speakers);
    EXPECT_EQ (describeChange (bar->getLastChange()), "Sing through speakers turned off");
    // Undo goes through onSetSpeakers too, so the host sees the off and the on in order.
    bar->undoLastChange();
    EXPECT_EQ (set, (std::vector<bool> { false, true }));

    bar->takeSavedUntil = clockMs + 5000.0;
    // 100 ms of the saved state are left, so Rec opens the recordings instead of starting one.
    // That click also clears the state, and the next one records although the time hasn't run out.
    clockMs += 4900.0;
    bar->clickButton (edgebar::Rec);
    EXPECT_EQ (opened, 1);
    EXPECT_EQ (records, 0);
    bar->clickButton (edgebar::Rec);
    EXPECT_EQ (records, 1) << "the saved state was used up";
    bar->takeSavedUntil = clockMs + 100.0;
    // The clock now equals takeSavedUntil exactly, which already counts as expired.
    clockMs += 100.0;
    bar->clickButton (edgebar::Rec);
    EXPECT_EQ (records, 2);
    EXPECT_EQ (opened, 1);

    // Without callbacks nothing happens and everything reads as off.
    EdgeBar plain (*processor, lookAndFeel);
    for (int kind : { (int) edgebar::Speaker, (int) edgebar::Rec, (int) edgebar::Karaoke, (int) edgebar::Score })
    {
        plain.clickButton (kind);
        EXPECT_EQ (plain.getLastChange().type, EdgeBar::None);
    }
    EXPECT_FALSE (plain.isButtonOn (edgebar::Speaker));
    EXPECT_FALSE (plain.isButtonOn (edgebar::Karaoke));
    EXPECT_FALSE (plain.isButtonOn (edgebar::Score));
    plain.contextMenuChosen (1);
    plain.contextMenuChosen (3);
    plain.choosePreset (2);
    EXPECT_EQ (plain.getLastChange().type, EdgeBar::None);
}

TEST_F (EdgeBarButtonsTest, AWheelGestureIsOneChangeThatUndoesOnceAndEndsWhenIdle)
{
    quick()->setToggle (QuickActions::Reverb, false);
    set ("REVERB_MIX", 30.0f);
    rest (edgebar::Reverb);
    wheel (edgebar::Reverb, 0.5f);
    wheel (edgebar::Reverb, 0.5f);
    // Two turns of 9 points, 30 to 39 to 48. The first upward turn also switched the reverb on,
    // and both belong to the one open gesture.
    EXPECT_FLOAT_EQ (value ("REVERB_MIX"), 48.0f);
    EXPECT_TRUE (quick()->isToggleOn (QuickActions::Reverb));
    EXPECT_EQ (bar->changeTextFor (edgebar::Reverb), juce::String::fromUTF8 ("Reverb 30 % \xe2\x86\x92 48 % (on)"));
    EXPECT_EQ (bar->getLastChange().type, EdgeBar::None) << "still open";

    // Not ended while the mouse is over the flyout, ended 2000 ms after the last update otherwise.
    ASSERT_NE (bar->getFlyout(), nullptr);
    pointer = bar->getFlyout()->getScreenBounds().getCentre();
    clockMs += 2100.0;
    // Called directly, so the idle check runs on the test's clock and not on a real timer.
    bar->timerCallback();
    EXPECT_EQ (bar->getLastChange().type, EdgeBar::None);
    pointer = bar->itemScreenBounds (edgebar::Reverb).getCentre();
    // Only 1000 ms pass after the pointer leaves the flyout, but 3100 ms have passed since the
    // last turn. Time spent over the flyout delays the end of the gesture without restarting the
    // 2000 ms.
    clockMs += 1000.0;
    bar->timerCallback();
    EXPECT_EQ (bar->getLastChange().type, EdgeBar::Level);

    bar->undoLastChange();
    EXPECT_FLOAT_EQ (value ("REVERB_MIX"), 30.0f);
    EXPECT_FALSE (quick()->isToggleOn (QuickActions::Reverb));
    // A different value shows whether a second undo does anything: repeating the first would bring
    // back 30.
    set ("REVERB_MIX", 70.0f);
    bar->undoLastChange();
    EXPECT_FLOAT_EQ (value ("REVERB_MIX"), 70.0f) << "only once";

    // Switches and Talk.
    quick()->setToggle (QuickActions::Music, true);
    bar->clickButton (edgebar::Music);
    EXPECT_EQ (describeChange (bar->getLastChange()), "Background music turned off");
    bar->undoLastChange();
    EXPECT_TRUE (quick()->isToggleOn (QuickActions::Music));
    bar->clickButton (edgebar::Talk);
    EXPECT_TRUE (quick()->isTalking());
    EXPECT_EQ (describeChange (bar->getLastChange()), "Talk turned on");
    bar->undoLastChange();
    EXPECT_FALSE (quick()->isTalking());

    // Built by hand to check the wording alone. With both on flags left at their defaults the text
    // has no "(on)" at the end.
    EdgeBar::Change level;
    level.type = EdgeBar::Level;
    level.kind = edgebar::Music;
    level.oldValue = 80.0f;
    level.newValue = 65.0f;
    EXPECT_EQ (describeChange (level), juce::String::fromUTF8 ("Music 80 % \xe2\x86\x92 65 %"));
    EdgeBar::Change preset;
    preset.type = EdgeBar::Preset;
    preset.presetName = "Warm";
    EXPECT_EQ (describeChange (preset), "Preset: Warm");
    EXPECT_EQ (describeChange ({}), "");
}

TEST_F (EdgeBarButtonsTest, UndoingAChosenPresetRestoresTheWholeSound)
{
    auto& state = processor->parameters.state;
    setUserPresetReference (*processor, "My song");
    auto reference = state.getOrCreateChildWithName ("PresetReference", nullptr);
    // Two marker properties stand for the old reference. The apply callback below wipes them and
    // writes "fresh", so undo has to put back the whole child and not just merge into it.
    reference.setProperty ("REVERB_MIX", 12.5, nullptr);
    reference.setProperty ("stale", "x", nullptr);
    set ("REVERB_MIX", 12.5f);
    set ("STUDIO_PRESET", 2.0f);
    // Taken after all the setup above, since this is the state undo is measured against.
    const auto before = processor->capturePresetValues();
    const float studioBefore = value ("STUDIO_PRESET");

    std::vector<PresetPicker::Entry> list { { 5, 1, "Bolero", {}, {}, false }, { 1001, 4, "Mine", {}, {}, false } };
    bar->getPresets = [list] { return list; };
    // Plays the host's part and changes everything a preset can touch here: the sound values,
    // STUDIO_PRESET, the user and online names and the reference child. The bar must have captured
    // the old state before it makes this call, or undo would have nothing to return to.
    bar->onApplyPreset = [&] (int index) {
        processor->applyStudioPresetValues (processor->getStudioPreset (index));
        set ("STUDIO_PRESET", (float) index);
        setOnlinePresetReference (*processor, "key", "Online");
        setUserPresetReference (*processor, "");
        auto ref = state.getOrCreateChildWithName ("PresetReference", nullptr);
        ref.removeAllProperties (nullptr);
        ref.setProperty ("fresh", 1, nullptr);
    };
    int restored = 0;
    bar->onPresetRestored = [&] { ++restored; };
    bar->openFlyout (edgebar::Preset);
    bar->choosePreset (5);
    EXPECT_EQ (bar->changeTextFor (edgebar::Preset), "Preset: Bolero");
    EXPECT_NE (processor->capturePresetValues(), before) << "the preset changed the sound";

    // Rebuilding lays the flyout out again for the new change; a non-empty undoBounds means it now
    // offers undo.
    bar->getFlyout()->rebuild();
    ASSERT_FALSE (bar->getFlyout()->undoBounds.isEmpty());
    bar->undoLastChange();
    EXPECT_EQ (restored, 1);
    const auto after = processor->capturePresetValues();
    // Compares by position, which relies on both captures listing the values in the same order.
    // The small tolerance allows for float rounding when values are written back.
    for (int i = 0; i < before.size(); ++i)
        EXPECT_NEAR ((float) after.getValueAt (i), (float) before.getValueAt (i), 1e-4f) << before.getName (i).toString();
    EXPECT_FLOAT_EQ (value ("STUDIO_PRESET"), studioBefore);
    EXPECT_EQ (state.getProperty ("userPreset").toString(), "My song");
    EXPECT_EQ (state.getProperty ("onlinePreset").toString(), "");
    EXPECT_EQ (state.getProperty ("onlinePresetName").toString(), "");
    // Fetched again because a ValueTree is a handle: if undo replaced the child, the old handle
    // would still point at the detached one.
    reference = state.getChildWithName ("PresetReference");
    EXPECT_EQ (reference.getNumProperties(), 2);
    EXPECT_DOUBLE_EQ ((double) reference.getProperty ("REVERB_MIX"), 12.5);
    EXPECT_EQ (reference.getProperty ("stale").toString(), "x");
    EXPECT_FALSE (reference.hasProperty ("fresh"));
}

TEST_F (EdgeBarButtonsTest, ClicksNeedPressAndReleaseOnTheSameButtonAndRightClickShowsTheMenu)
{
    int full = 0, customise = 0, quit = 0;
    bar->onOpenFullWindow = [&] { ++full; };
    bar->onCustomise = [&] { ++customise; };
    bar->onQuit = [&] { ++quit; };
    quick()->setToggle (QuickActions::Music, true);
    quick()->setToggle (QuickActions::Mic, true);
    bar->showBar();
    // Keeps timerCallback from running during the message loops below, where the real mouse moves
    // but pointerPosition still reports -500, -500.
    bar->stopTimer();
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return bar->isShowing() && bar->getPeer() != nullptr; }, 20000));
    mireltest::runMessageLoopFor (500);

    // Each call sends just a press or a release, so calls come in pairs, and different codes make
    // a drag from one button to another. The message loop runs after the move and again after the
    // button event so that the bar has handled both before the next step. Button 3 is the right
    // one.
    auto pressAt = [&] (int code, bool down, unsigned int button = 1) {
        const auto p = bar->itemScreenBounds (code).getCentre();
        xserver.moveMouse (p.x, p.y);
        mireltest::runMessageLoopFor (80);
        xserver.setMouseButtonDown (button, down);
        mireltest::runMessageLoopFor (150);
    };
    // Pressed on Music and released on Mic: neither may switch.
    pressAt (edgebar::Music, true);
    pressAt (edgebar::Mic, false);
    EXPECT_TRUE (quick()->isToggleOn (QuickActions::Music));
    EXPECT_TRUE (quick()->isToggleOn (QuickActions::Mic));
    const auto before = bar->getScreenBounds();
    pressAt (EdgeBar::gripCode, true);
    pressAt (EdgeBar::gripCode, false);
    EXPECT_EQ (bar->getScreenBounds(), before);
    pressAt (edgebar::Music, true);
    pressAt (edgebar::Music, false);
    EXPECT_FALSE (quick()->isToggleOn (QuickActions::Music)) << "press and release on the same button";
    pressAt (EdgeBar::logoCode, true);
    pressAt (EdgeBar::logoCode, false);
    EXPECT_EQ (full, 1);

    pressAt (edgebar::Mic, true, 3);
    pressAt (edgebar::Mic, false, 3);
    EXPECT_TRUE (quick()->isToggleOn (QuickActions::Mic));
    // dismissAllActiveMenus returns true only if a menu was open, so this both checks the right
    // click and closes the menu.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the menu was open";
    mireltest::runMessageLoopFor (100);
    // The ids are 1 for the full window, 2 for customise and 3 for quit; 0 means the menu was
    // closed without a choice and must do nothing. full reaches 2 because the logo click already
    // counted once.
    bar->contextMenuChosen (1);
    bar->contextMenuChosen (2);
    bar->contextMenuChosen (3);
    bar->contextMenuChosen (0);
    EXPECT_EQ (full, 2);
    EXPECT_EQ (customise, 1);
    EXPECT_EQ (quit, 1);
    xserver.moveMouse (2, 2);
}
} // namespace

// The recording square blinks on the bar's clock: 500 ms later it is dimmer, a second later the same.
TEST_F (EdgeBarButtonsTest, TheRecordingSquareBlinksOnTheBarsClock)
{
    // Sets the flag directly, so nothing is really recorded. The timer callback then lets the bar
    // take up the new state before the first picture.
    processor->recorder.recording.store (true);
    bar->timerCallback();
    // Takes an absolute time, so each picture depends only on its place in the blink and not on
    // the one before it.
    auto shot = [&] (double ms) {
        clockMs = ms;
        return bar->createComponentSnapshot (bar->getLocalBounds());
    };
    auto same = [] (const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    const auto bright = shot (1.0e6);
    EXPECT_FALSE (same (bright, shot (1.0e6 + 500.0)));
    EXPECT_TRUE (same (bright, shot (1.0e6 + 1000.0)));
    // EXPECT failures don't end the test, so this line is reached either way and the processor
    // isn't destroyed while marked as recording.
    processor->recorder.recording.store (false);
}
