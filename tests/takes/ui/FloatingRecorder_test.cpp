// The floating recorder on a private X server: settings, states on a test clock with the
// recorder's flags set by hand, geometry, position, mouse and tips.

#include "takes/ui/FloatingRecorder.h"

#include "GlobalHotkeys.h"
#include "I18n.h"
#include "PluginProcessor.h"
#include "ProcessorHarness.h"
#include "platform/WindowUtilities.h"
#include "quick/QuickActions.h"
#include "takes/FormatDuration.h"
#include "ui/TextMeasure.h"

#include "support/InstalledLookAndFeel.h"
#include "support/MessagePump.h"
#include "support/ScreenInput.h"
#include "support/SyntheticMouse.h"
#include "support/XServerWithoutWindowManager.h"

#include <gtest/gtest.h>

namespace
{
using Area = FloatingRecorder::Area;

// Drives the recorder by hand: a test sets the processor's flags and settings, moves now, and
// calls tick() to let the recorder notice. Mouse handlers are called directly, except for drags,
// which use the X server's pointer.
class FloatingRecorderTest : public mireltest::InstalledLookAndFeel
{
protected:
    void SetUp() override
    {
        // Returns before anything is built when there is no X server to put windows on. TearDown
        // still runs and finds both pointers empty.
        if (! xserver.available())
            GTEST_SKIP() << xserver.problem();
        InstalledLookAndFeel::SetUp();
        processor = ProcessorHarness::make();
        // Keeps the processor's timer callback from running while messages are pumped, so the
        // flags stay as the test set them.
        processor->stopTimer();
        i18n::applyTranslation (true);
    }

    void TearDown() override
    {
        // The recorder refers to the processor and must be destroyed before it.
        recorder.reset();
        processor.reset();
        InstalledLookAndFeel::TearDown();
    }

    // Writes straight into the state tree with no undo manager, so the change leaves no undo step.
    void set (const char* key, const juce::var& value) { processor->parameters.state.setProperty (key, value, nullptr); }

    // Builds a new recorder from the settings stored at this moment, so a test that needs a start
    // position sets it first. A reference from an earlier call is dead afterwards.
    FloatingRecorder& make()
    {
        recorder = std::make_unique<FloatingRecorder> (*processor, lf);
        recorder->clock = [this] { return now; };
        return *recorder;
    }

    // The recorder's flags as a running take sets them.
    void takeRuns (bool running, double seconds = 0.0)
    {
        // The length is given in samples: 2.0 seconds become 96000 at 48000 per second, which
        // tick() reads back as 2.0. Leaving out the seconds sets the length to zero, also when a
        // take ends.
        processor->recorder.recording = running;
        processor->recorder.samplesWritten = (juce::int64) (seconds * 48000.0);
        processor->recorder.sampleRate = 48000.0;
    }

    // The primary display is dereferenced, so one must exist. SetUp has skipped the test if the
    // server is not available.
    juce::Rectangle<int> userArea() const
    {
        return mirel::platform::userAreaOf (*juce::Desktop::getInstance().getDisplays().getPrimaryDisplay());
    }

    static int width (const juce::String& text, float height) { return textmeasure::width (text, juce::Font (height, juce::Font::bold)); }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<FloatingRecorder> recorder;
    // Milliseconds, moved on by the tests themselves, so waits of several seconds cost no real
    // time.
    double now = 10000.0;
};
} // namespace

TEST_F (FloatingRecorderTest, SettingsAreReadWithinTheirRanges)
{
    // These reads come before any set(), so they show the defaults: mode 0, size 1, no snapping
    // and an opacity of 0.8.
    EXPECT_EQ (readFloatingRecorderMode (*processor), 0);
    EXPECT_EQ (readFloatingRecorderSize (*processor), 1);
    EXPECT_FALSE (readFloatingRecorderSnap (*processor)) << "off when never set";
    EXPECT_EQ (readFloatingRecorderOpacity (*processor), 0.8f);
    struct Case { const char* key; juce::var value; double read; };
    // Values outside a range go to its nearest end: mode 0 to 2, size 0 to 3, opacity 0.2 to 1.
    // Text that is no number reads as 0.
    const Case cases[] = {
        { "floatingRecorder", 7, 2 },           { "floatingRecorder", -3, 0 },       { "floatingRecorder", "abc", 0 },
        { "floatingRecorderSize", -1, 0 },      { "floatingRecorderSize", 9, 3 },    { "floatingRecorderSize", 2, 2 },
        { "floatingRecorderSnap", true, 1 },    { "floatingRecorderSnap", 0, 0 },
        { "floatingRecorderOpacity", 0.05, 0.2 }, { "floatingRecorderOpacity", 5.0, 1.0 }, { "floatingRecorderOpacity", 0.55, 0.55 },
    };
    for (const auto& c : cases)
    {
        set (c.key, c.value);
        const juce::String key (c.key);
        const double read = key == "floatingRecorder" ? readFloatingRecorderMode (*processor)
                            : key == "floatingRecorderSize" ? readFloatingRecorderSize (*processor)
                            : key == "floatingRecorderSnap" ? (double) readFloatingRecorderSnap (*processor)
                                                            : (double) readFloatingRecorderOpacity (*processor);
        // The opacity is a float, so 0.55 comes back with a tiny difference when widened to
        // double. The tolerance covers that and still tells the whole numbers apart.
        EXPECT_NEAR (read, c.read, 1e-6) << c.key << " " << c.value.toString();
    }
}

TEST_F (FloatingRecorderTest, StoredPositionsAreReadAndPulledOnScreen)
{
    const auto area = userArea();
    // The expected point is a function because some cases depend on the recorder's width and
    // height, known once it has been made.
    struct Case { const char* stored; std::function<juce::Point<int> (const FloatingRecorder&)> expected; bool rightAnchored; };
    // Two numbers are not enough, so the first case falls back to the default place near the
    // bottom right. "12x" reads as 12, and its stored 1 does not survive: at x 12 the recorder is
    // anchored left. Far-off values are pulled back until at most the 8-wide margin leaves the
    // area, so -500 becomes -8 while -7 may stay.
    const Case cases[] = {
        { "100 200", [&] (const FloatingRecorder& f) { return juce::Point<int> (area.getRight() - f.getWidth() - 4, area.getBottom() - f.getHeight() - 90); }, true },
        { "12x 34 1", [] (const FloatingRecorder&) { return juce::Point<int> (12, 34); }, false },
        { "99999999999 0 1", [&] (const FloatingRecorder& f) { return juce::Point<int> (area.getRight() + 8 - f.getWidth(), 0); }, true },
        { "-500 -7 0", [&] (const FloatingRecorder&) { return juce::Point<int> (area.getX() - 8, area.getY() - 7); }, false },
        { "a b c", [&] (const FloatingRecorder&) { return juce::Point<int> (0, 0); }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        set ("floatingRecorderPos", c.stored);
        // The position is checked with no tick in between, so the constructor has to apply it.
        auto& f = make();
        EXPECT_EQ (f.getPosition(), c.expected (f));
        EXPECT_EQ (f.rightAnchored, c.rightAnchored);
        // Saving writes the corrected position and anchor, not the text that was read.
        f.savePosition();
        const auto tokens = juce::StringArray::fromTokens (processor->parameters.state["floatingRecorderPos"].toString(), " ", {});
        EXPECT_EQ (tokens.joinIntoString (" "), juce::String (f.getX()) + " " + juce::String (f.getY()) + (c.rightAnchored ? " 1" : " 0"));
    }
}

TEST_F (FloatingRecorderTest, StatesFollowTheRecorder)
{
    set ("floatingRecorder", 0);
    auto& f = make();
    EXPECT_EQ (f.state, FloatingRecorder::idle);
    EXPECT_FALSE (f.isVisible()) << "mode 0 while idle";

    takeRuns (true, 2.0); // started elsewhere: no callback
    // The take is found by comparing the recorder's flag with the current state on a tick, so it
    // doesn't matter who started it.
    f.tick();
    EXPECT_EQ (f.state, FloatingRecorder::recording);
    EXPECT_TRUE (f.isVisible());
    EXPECT_DOUBLE_EQ (f.elapsedSeconds, 2.0);

    takeRuns (false);
    f.tick();
    EXPECT_EQ (f.state, FloatingRecorder::saved);
    EXPECT_TRUE (f.isVisible());
    // The notice counts from the tick that saw the take end. It still shows after 4999 ms. At 6999
    // ms its time is over and the mouse alone holds it, so the first tick without hover returns to
    // idle.
    now += 4999.0;
    f.tick();
    EXPECT_EQ (f.state, FloatingRecorder::saved);
    f.hovered = true;
    now += 2000.0;
    f.tick();
    EXPECT_EQ (f.state, FloatingRecorder::saved) << "held while the mouse rests on it";
    f.hovered = false;
    f.tick();
    EXPECT_EQ (f.state, FloatingRecorder::idle);
    EXPECT_FALSE (f.isVisible());

    // Mode 1 shows it idle; mode 2, suppressed and hidden by the user hide it while recording.
    set ("floatingRecorder", 1);
    f.tick();
    EXPECT_TRUE (f.isVisible());
    takeRuns (true);
    f.tick();
    // Mode 2 hides the recorder even during a take, unlike mode 0, which showed it while
    // recording.
    set ("floatingRecorder", 2);
    f.tick();
    EXPECT_FALSE (f.isVisible());
    set ("floatingRecorder", 1);
    f.suppressed = true;
    f.tick();
    EXPECT_FALSE (f.isVisible());
    f.suppressed = false;
    // Set after suppressed is cleared, so that this flag alone accounts for the hidden window.
    f.hiddenByUser = true;
    f.tick();
    EXPECT_FALSE (f.isVisible());
    takeRuns (false);
    // This tick is needed: without it the recorder would see one unbroken take, and hiddenByUser
    // is cleared when a new one starts.
    f.tick();
    takeRuns (true);
    f.tick();
    EXPECT_FALSE (f.hiddenByUser) << "the next take clears it";
    EXPECT_TRUE (f.isVisible());

    // A take that starts while the saved notice shows goes straight to recording.
    takeRuns (false);
    f.tick();
    ASSERT_EQ (f.state, FloatingRecorder::saved);
    // The clock has not moved since the notice appeared, so the change cannot come from the notice
    // running out.
    takeRuns (true);
    f.tick();
    EXPECT_EQ (f.state, FloatingRecorder::recording);
}

TEST_F (FloatingRecorderTest, MicWarningsWhileRecording)
{
    set ("floatingRecorder", 1);
    auto& f = make();
    takeRuns (true, 5.0);
    processor->blockStatus.voiceSignalPresent = true;
    f.tick();
    // The time is measured as 59:59 although 5 seconds have passed, so the window keeps its width
    // as the digits change.
    const int t = width (formatDuration (3599.0), 14.0f);
    EXPECT_EQ (f.contentWidth(), t + 133);

    processor->blockStatus.voiceSignalPresent = false;
    // The first tick without a signal stores the start of the silence. At 2999 ms there is no
    // warning yet, at 3000 ms there is.
    f.tick(); // the silence starts
    now += 2999.0;
    f.tick();
    EXPECT_EQ (f.contentWidth(), t + 133);
    now += 1.0;
    f.tick();
    // The warning replaces the level meter. A text 80 wide makes the content 68 wider, since 80 +
    // 121 stands against 133.
    EXPECT_EQ (f.contentWidth(), width ("Mic is silent", 12.0f) + t + 121);
    // At the default size one design unit is one window unit, so the window is the content plus
    // 34.
    EXPECT_EQ (f.getWidth(), f.contentWidth() + 34) << "laid out again";
    processor->blockStatus.voiceSignalPresent = true;
    f.tick();
    EXPECT_EQ (f.contentWidth(), t + 133) << "gone with the next signal";

    // A voice signal is present here, so the warning comes from the mute switch alone and has no
    // 3-second wait.
    processor->controls.micMuted = true;
    f.tick();
    EXPECT_EQ (f.contentWidth(), width ("Mic is off", 12.0f) + t + 121) << "at once with the mute switch";
    EXPECT_EQ (f.getWidth(), f.contentWidth() + 34) << "the mute switch alone lays it out again";
    processor->controls.micMuted = false;

    // The level meter takes the square root of the louder channel.
    processor->meters.micMeter = 0.25f;
    f.tick();
    EXPECT_FLOAT_EQ (f.levels.back(), 0.575f);
    processor->meters.micMeter = 4.0f;
    f.tick();
    EXPECT_FLOAT_EQ (f.levels.back(), 1.0f);
    // The second tick has moved 0.575 from the last place to index 3.
    EXPECT_FLOAT_EQ (f.levels[3], 0.575f) << "older levels move left";
}

TEST_F (FloatingRecorderTest, GeometryAtTheFourSizes)
{
    struct Size { int step, height, margin; };
    // Height and margin grow by the same factor and are rounded to whole units: step 3 is one and
    // a half times step 1, 87 for 58 and 12 for 8.
    for (const auto& s : { Size { 0, 49, 7 }, Size { 1, 58, 8 }, Size { 2, 72, 10 }, Size { 3, 87, 12 } })
    {
        SCOPED_TRACE (s.step);
        set ("floatingRecorderSize", s.step);
        // Far beyond the top left corner, so the recorder is pulled back and the margin can be
        // read from where it stops.
        set ("floatingRecorderPos", "-900 -900 0");
        auto& f = make();
        EXPECT_EQ (f.getHeight(), s.height);
        // The label is measured and the rest is fixed. With a label 90 wide the window is 236 at
        // scale 1, and the sum is rounded once, after scaling.
        EXPECT_EQ (f.getWidth(), juce::roundToInt ((34.0f + 112.0f + (float) width ("Record audio", 13.0f)) * f.scale));
        EXPECT_EQ (f.getPosition(), userArea().getTopLeft() - juce::Point<int> (s.margin, s.margin)) << "the margin may leave the screen";
    }

    // Past one hour the time gains its hours once; the right edge stays.
    set ("floatingRecorderSize", 1);
    // Anchored on the right, so a wider window must grow to the left.
    set ("floatingRecorderPos", "900 300 1");
    auto& f = make();
    takeRuns (true, 10.0);
    f.tick();
    const int right = f.getRight(), wide = f.getWidth();
    EXPECT_EQ (f.contentWidth(), width ("59:59", 14.0f) + 133);
    takeRuns (true, 3599.0);
    f.tick();
    EXPECT_EQ (f.getWidth(), wide) << "59:59 is measured from the start";
    takeRuns (true, 3600.0);
    // The elapsed time is set by hand and laid out without a tick, so the step from 59:59 to the
    // hour form is checked on its own.
    f.elapsedSeconds = 3600.0;
    f.updateLayout();
    EXPECT_EQ (f.contentWidth(), width ("01:00:00", 14.0f) + 133);
    EXPECT_GT (f.getWidth(), wide);
    EXPECT_EQ (f.getRight(), right);

    // Saved: the notice and the open-take button.
    takeRuns (false);
    // takeRuns (false) has set the length to zero, so the notice is measured with 00:00 and not
    // with the hour from before.
    f.tick();
    EXPECT_EQ (f.contentWidth(), width ("Saved" + textmeasure::separator() + "00:00", 13.0f) + width ("Open take", 12.5f) + 127);
}

// Uses the default size, where mouse coordinates equal design units. 29 is the middle of the
// window's height of 58, and x positions on the right are counted from the content width, so they
// hold for any label width.
TEST_F (FloatingRecorderTest, AreasWithAndWithoutTheMouse)
{
    set ("floatingRecorder", 1);
    auto& f = make();
    const int c = f.contentWidth();
    struct Case { float x, y; bool hovered; Area area; };
    // The same point can change its meaning with the mouse: the grip and the hide button answer
    // while hovered is set. With a content width of 200 the chip is tried at 205 and 193, and the
    // hide button's corner at 230.
    const Case cases[] = {
        { 15.0f, 29.0f, false, Area::none },  { 15.0f, 29.0f, true, Area::card }, // the grip shows with the mouse
        { 47.0f, 29.0f, false, Area::logo },  { 80.0f, 29.0f, false, Area::record },
        { (float) (70 + c - 50 - 15), 29.0f, false, Area::tracks },
        { (float) (70 + c - 50 - 27), 29.0f, false, Area::tracks }, // grown by 3
        { (float) (c + 30), 4.0f, false, Area::none }, { (float) (c + 30), 4.0f, true, Area::hide },
        { (float) (c + 23), 11.0f, false, Area::card }, // the hide button's centre lies on the card
        { 4.0f, 4.0f, true, Area::none },
    };
    for (const auto& k : cases)
    {
        // areaAt() and hitTest() both depend on hovered, so it is set before either is called.
        f.hovered = k.hovered;
        EXPECT_EQ ((int) f.areaAt ({ k.x, k.y }), (int) k.area) << k.x << "," << k.y << (k.hovered ? " hovered" : "");
        // If hitTest() disagreed with areaAt(), clicks on the clear margin would be kept from the
        // windows behind, or a visible button would get none.
        EXPECT_EQ (f.hitTest ((int) k.x, (int) k.y), k.area != Area::none) << "the margin takes no clicks";
    }
    f.hovered = false;
}

TEST_F (FloatingRecorderTest, TracksChipCountsTheStems)
{
    // The text does not come from the number of set bits alone: 11 and 7 both have three, yet 11
    // gives 3 and 7 gives 0.
    struct Case { int mask; const char* text; };
    for (const auto& c : { Case { 1, "1" }, Case { 3, "2" }, Case { 11, "3" }, Case { 15, "4" }, Case { 5, "0" }, Case { 7, "0" } })
        EXPECT_EQ (tracksPerTakeText (c.mask), c.text) << c.mask;
}

TEST_F (FloatingRecorderTest, ClicksDragsAndSnapping)
{
    set ("floatingRecorder", 1);
    set ("floatingRecorderPos", "300 300 0");
    auto& f = make();
    int records = 0, shows = 0, tracks = 0;
    f.onRecord = [&] { ++records; };
    f.onShowApp = [&] { ++shows; };
    f.onTracks = [&] { ++tracks; };
    // Turns design units into window coordinates, so the points keep their meaning at another
    // size.
    const auto at = [&f] (float ux, float uy) { return juce::Point<float> (ux * f.scale, uy * f.scale); };
    // Plays a whole click or drag through the three handlers in JUCE's order. The point of the
    // press goes along with the later events, since they need it to tell a click from a drag.
    const auto press = [&] (juce::Point<float> down, juce::Point<float> up) {
        f.mouseDown (mireltest::mouseEventAt (f, down));
        f.mouseDrag (mireltest::mouseEventAt (f, up, {}, down, up != down));
        f.mouseUp (mireltest::mouseEventAt (f, up, {}, down, up != down));
    };

    const auto start = f.getPosition();
    // The distance is about 2.2, under the 3 at which a drag begins, so this still counts as a
    // click.
    press (at (80, 29), at (82, 30)); // a wobble of 2 on the record pill
    EXPECT_EQ (records, 1);
    EXPECT_EQ (f.getPosition(), start);
    press (at (47, 29), at (47, 29));
    EXPECT_EQ (shows, 1);
    press (at (80, 29), at (47, 29)); // released on another area
    // Still 2, one from each earlier click: neither the pressed area nor the one under the release
    // fires.
    EXPECT_EQ (records + shows, 2);
    press (at (80, 29), at (200, 60)); // a drag from a button
    EXPECT_EQ (f.getPosition(), start) << "buttons do not move the window";
    // dragBy() waits for hovered to become true. A value left over from the direct calls would end
    // that wait before the real pointer has arrived.
    f.hovered = false;

    // Drags by the real pointer (the dragger follows it, not the event).
    const auto grip = [&f] { return f.localPointToGlobal (juce::Point<int> (15, 29)); };
    const auto dragBy = [&] (int dx) {
        // In through the content part of the card: the grip takes the mouse only once it shows.
        const auto inside = f.localPointToGlobal (juce::Point<int> (28, 29)), from = grip();
        EXPECT_TRUE (xserver.moveMouse (inside.x, inside.y));
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return f.hovered; }));
        EXPECT_TRUE (xserver.moveMouse (from.x, from.y));
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return f.hovered && f.hoverArea == Area::card; }));
        EXPECT_TRUE (xserver.setMouseButtonDown (true));
        // Waits until the press has reached the recorder. Moving earlier could let the pointer
        // leave before the drag has a start point.
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return f.pressArea == Area::card && f.pressed; }));
        // Moves in four steps, as a hand would: -100 passes -25, -50 and -75. Multiplying before
        // dividing makes the last step land exactly on dx.
        for (int step = 1; step <= 4; ++step)
        {
            EXPECT_TRUE (xserver.moveMouse (from.x + dx * step / 4, from.y));
            mireltest::pumpFor (30);
        }
        EXPECT_TRUE (xserver.setMouseButtonDown (false));
        mireltest::pumpFor (100);
        EXPECT_FALSE (f.dragging);
    };
    dragBy (2);
    EXPECT_EQ (f.getPosition(), start) << "under 3 nothing moves";

    // Snapping: released left of the middle, the card stands 12 from the left edge; right, from the right.
    set ("floatingRecorderSnap", true);
    const auto area = userArea();
    dragBy (-100);
    // The card begins 8 inside the window, so for a gap of 12 the window itself stands 4 from the
    // edge.
    EXPECT_EQ (f.getX(), area.getX() - 8 + 12);
    EXPECT_TRUE (processor->parameters.state["floatingRecorderPos"].toString().endsWith (" 0"));
    // The distance is worked out from where the grip is now, so that the pointer ends 40 short of
    // the right edge, well past the middle.
    dragBy (area.getRight() - 40 - grip().x);
    EXPECT_EQ (f.getRight(), area.getRight() + 8 - 12);
    EXPECT_TRUE (processor->parameters.state["floatingRecorderPos"].toString().endsWith (" 1"));
    set ("floatingRecorderSnap", false);
    dragBy (-300);
    // The start is the snapped place from the drag before, so the expected x is that place less
    // the full 300.
    EXPECT_EQ (f.getX(), area.getRight() + 8 - 12 - f.getWidth() - 300) << "without snapping it stays where it was dropped";
    // The count is the same as before the drags, so none of them set off a button.
    EXPECT_EQ (records + shows + tracks, 2);

    // The hide button hides it until the next take.
    f.hovered = true;
    const int c = f.contentWidth();
    press (at ((float) (c + 23), 11), at ((float) (c + 23), 11));
    EXPECT_TRUE (f.hiddenByUser);
    EXPECT_FALSE (f.isVisible());
}

TEST_F (FloatingRecorderTest, TipsWaitThenSwitchAtOnce)
{
    set ("floatingRecorder", 1);
    auto& f = make();
    // An empty key leaves the shortcut out of the tip, so the plain text can be compared whatever
    // key was set before.
    processor->quickActions->recordKey = {};
    EXPECT_EQ (f.tipTextFor (Area::record), "Start recording");
    processor->quickActions->recordKey = juce::KeyPress ('r', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0);
    EXPECT_EQ (f.tipTextFor (Area::record), "Start recording  (" + hotkeyDisplayText (processor->quickActions->recordKey) + ")");
    EXPECT_TRUE (f.tipTextFor (Area::record).endsWith ("(Ctrl+Alt+R)")) << f.tipTextFor (Area::record);
    processor->quickActions->recordKey = {};
    EXPECT_EQ (f.tipTextFor (Area::none), "");
    EXPECT_EQ (f.tipTextFor (Area::stop), "Stop and save the take");

    const auto move = [&] (float ux, float uy) {
        f.mouseMove (mireltest::mouseEventAt (f, juce::Point<float> (ux * f.scale, uy * f.scale)));
    };
    // No real pointer enters the window here, so the hover is set by hand before the move.
    f.hovered = true;
    move (80, 29);
    EXPECT_EQ ((int) f.hoverArea, (int) Area::record);
    // The wait counts from the move onto the pill: nothing at 449 ms, the tip at 450 ms.
    now += 449.0;
    f.updateTip (now);
    EXPECT_TRUE (f.tip == nullptr || ! f.tip->isVisible()) << "450 ms first";
    now += 1.0;
    f.updateTip (now);
    ASSERT_NE (f.tip, nullptr);
    ASSERT_TRUE (f.tip->isVisible());
    EXPECT_EQ (f.tip->text, "Start recording");
    // The card begins 8 design units below the window's top, and the tip ends 6 above the card.
    // The 8 grows with the size step, the gap of 6 does not.
    EXPECT_EQ (f.tip->getBottom(), f.getScreenY() + juce::roundToInt (8.0f * f.scale) - 6) << "above the card";

    // Neither the clock nor updateTip() is used here, so the open tip has to change within
    // mouseMove() itself.
    move (47, 29);
    EXPECT_EQ (f.tip->text, "Show Mirel Studio") << "another area switches at once";
    f.mouseExit (mireltest::mouseEventAt (f, juce::Point<float> (-5.0f, -5.0f)));
    EXPECT_FALSE (f.tip->isVisible());
    f.hovered = true;
    // The exit has ended the quick switching, so the same move now starts a new wait.
    move (80, 29);
    EXPECT_FALSE (f.tip->isVisible()) << "after leaving, the delay again";

    // At the top of the screen the tip goes below the card.
    f.setTopLeftPosition (f.getX(), userArea().getY() - 4);
    now += 500.0;
    f.updateTip (now);
    ASSERT_TRUE (f.tip->isVisible());
    // The card ends 50 design units down the window, and the tip starts 6 below that.
    EXPECT_EQ (f.tip->getY(), f.getScreenY() + juce::roundToInt (50.0f * f.scale) + 6);
}
