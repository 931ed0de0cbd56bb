// The main window's heartbeat, level advice, theme menu, audio menu headings and the quit question.
#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "MessagePump.h"
#include "XServerWithWindowManager.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "ui/ConfirmDialog.h"
#include "I18n.h"
#include "ui/StudioToast.h"
#include "ui/Theme.h"
#include "ui/main/EditorMenus.h"
#include "ui/main/MainWindowFunctions.h"
#include "platform/RepaintTimerRest.h"
#include "ProcessorParameters.h"
#include "ProcessorHarness.h"
#include "FreshEditorSettings.h"
#include "SyntheticMouse.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <functional>
#include <thread>

namespace
{
using Editor = LarimonAudioProcessorEditor;

using mireltest::realParam;
using mireltest::setRealParam;

// Supplies each test with its own processor. A test's editor is a local or belongs to a local
// window, so it is gone before TearDown drops the processor it refers to. Some tests call
// runRefreshTick() by hand and so count exact ticks. Those that open real windows let the message
// loop drive the editor and wait for conditions with time limits instead.
struct RefreshTest : ::testing::Test
{
    void SetUp() override
    {
        processor = mireltest::processorOnFreshSettings();
    }
    void TearDown() override
    {
        // The processor goes first, then the loop runs briefly so that messages still queued are
        // delivered here and not in the middle of the next test.
        processor.reset();
        mireltest::runMessageLoopFor (10);
    }
    std::unique_ptr<LarimonAudioProcessor> processor;
};

// Records begin, value and end of a parameter's gestures.
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    // Entries such as "begin 3", "value 3", "end 3", in order of arrival. The number is the
    // parameter's index, so one log can listen to several parameters and show how their gestures
    // interleave.
    juce::StringArray events;
    void parameterValueChanged (int index, float) override { events.add ("value " + juce::String (index)); }
    void parameterGestureChanged (int index, bool starting) override
    {
        events.add ((starting ? "begin " : "end ") + juce::String (index));
    }
};
// A release at the point, as the window's click handling takes it.
void clickAt (juce::Component& c, juce::Point<int> p)
{
    // Only mouseUp is sent, with no press before it, so this works for components that act on the
    // release alone.
    c.mouseUp (mireltest::mouseAt (c, p));
}
// _GTK_THEME_VARIANT of a window, read through the test's own connection.
juce::String themeVariantOf (juce::Component& c)
{
    // The result tells three failures apart: "?" when there is no connection or no native window,
    // an empty string when the property is not set, and "wrong type" when it is set but is not
    // UTF8_STRING.
    auto* d = xserver.connection();
    if (d == nullptr || c.getPeer() == nullptr)
        return "?";
    XSync (d, False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const auto window = (Window) (juce::pointer_sized_uint) c.getPeer()->getNativeHandle();
    juce::String value;
    // The length of 64 counts 32-bit units, so up to 256 bytes are read. AnyPropertyType returns
    // the data whatever its type, which is why the type is compared separately below. For a
    // property that does not exist the call still succeeds but leaves data null, and value stays
    // empty.
    if (XGetWindowProperty (d, window, XInternAtom (d, "_GTK_THEME_VARIANT", False), 0, 64, False, AnyPropertyType,
                            &type, &format, &count, &after, &data) == Success && data != nullptr)
    {
        value = juce::String::fromUTF8 ((const char*) data, (int) count);
        if (type != XInternAtom (d, "UTF8_STRING", False))
            value = "wrong type";
    }
    // Xlib allocates the buffer, so it must be released with XFree, also when the type was wrong.
    if (data != nullptr)
        XFree (data);
    return value;
}

void confirm (ConfirmDialog& d) { clickAt (d, d.getConfirmBounds().getCentre()); }
void cancel (ConfirmDialog& d) { clickAt (d, d.getCancelBounds().getCentre()); }
} // namespace

TEST_F (RefreshTest, SubRatesOverThreeHundredTicks)
{
    Editor editor (*processor, {});
    // Zeroed after construction, so that the figures below come from the 300 ticks alone.
    editor.refreshCounts() = {};
    for (int i = 0; i < 300; ++i)
        editor.runRefreshTick();
    const auto& c = editor.refreshCounts();
    // Two in 300 ticks is one per 150; the ten below are one per 30.
    EXPECT_EQ (c.deviceRefreshes, 2);
    EXPECT_EQ (c.promptRefreshes, 10);
    EXPECT_EQ (c.liveSwitchChecks, 10);
    // popoverTick 1, 9, 17, ... 297 (counted before the test's ticks: the constructor ran none)
    EXPECT_EQ (c.notificationSyncs, 38);
    // slowTick is 1 on ticks 1 and 151
    EXPECT_EQ (c.titleSets, 2);
}

TEST_F (RefreshTest, IdleWindowRepaintsOnlyWhatChanged)
{
    Editor editor (*processor, {});
    editor.setSize (920, 640);
    // The first ticks bring the window up to date with the processor, and that may repaint. They
    // are run off before counting.
    for (int i = 0; i < 30; ++i)
        editor.runRefreshTick();
    editor.refreshCounts() = {};
    // These are ticks 31 to 180, which take in tick 151, so the slow work that comes round every
    // 150 ticks must not repaint an unchanged window either.
    for (int i = 0; i < 150; ++i)
        editor.runRefreshTick();
    EXPECT_EQ (editor.refreshCounts().repaints, 0);

    // Each change repaints its own region at the next tick, never the whole window.
    const auto& L = editor.getLayout();
    // An empty region means that only the number of repaints is checked, not their area.
    struct Row
    {
        const char* what;
        std::function<void()> change;
        juce::Rectangle<int> region;
    };
    // The rows build on each other: a change stays in force for the rows after it, so each tick
    // must pick out the one value that is new. The knob is set without notification, so the
    // slider's listeners hear nothing and the tick has to notice the value by itself.
    const Row rows[] = {
        { "knob", [&] { editor.knobSlider (0)->setValue (12.0, juce::dontSendNotification); },
          L.knobCells[0].getUnion (L.knobValueLabels[0]) },
        { "mic meter segment", [&] { processor->meters.micMeter.store (0.5f); }, L.levelMeters[0].expanded (2) },
        { "output meter segment", [&] { processor->meters.outputMeterRight.store (0.3f); }, L.levelMeters[1].expanded (2) },
        { "load figure", [&] { processor->meters.dspLoad.store (7.2f); }, {} },
        { "voice effect", [&] { setRealParam (*processor, ParamIDs::VOICE_FX_MODE, 3.0f); }, L.voiceColourRow },
    };
    for (const auto& row : rows)
    {
        row.change();
        // Zeroed after the change and before the tick, so a repaint caused by making the change is
        // not counted.
        editor.refreshCounts() = {};
        editor.runRefreshTick();
        const auto& c = editor.refreshCounts();
        EXPECT_EQ (c.repaints, 1) << row.what;
        EXPECT_EQ (c.fullRepaints, 0) << row.what;
        if (! row.region.isEmpty())
        {
            // The region is clipped to the editor because the expanded meter rectangles may reach
            // past its edge, and pixels outside it are not part of the expected area.
            EXPECT_EQ (c.repaintedArea, (juce::int64) row.region.getIntersection (editor.getLocalBounds()).getWidth()
                                            * row.region.getIntersection (editor.getLocalBounds()).getHeight())
                << row.what;
        }
    }

    // Values that move without changing what is shown repaint nothing.
    editor.refreshCounts() = {};
    // These start from what the rows above left behind: the mic meter goes from 0.5 to 0.49 and
    // the load from 7.2 to 6.9, both of which round to 7. Changing those rows' values can break
    // this part.
    processor->meters.micMeter.store (0.49f);    // the same lit segment
    processor->meters.dspLoad.store (6.9f);      // still "7%"
    processor->meters.musicMeterLeft.store (0.8f); // not drawn: the output meter shows the mix
    editor.runRefreshTick();
    EXPECT_EQ (editor.refreshCounts().repaints, 0);
}

namespace
{
// The editor in a window of its own, and meters and the load figure that keep moving, as with audio running.
struct WindowedEditor
{
    // The window owns the editor and deletes it, and takes its size from it. The raw pointer is
    // therefore valid only as long as the window keeps its content.
    explicit WindowedEditor (LarimonAudioProcessor& p) : processor (p), editor (new Editor (p, {}))
    {
        window.setContentOwned (editor, true);
        window.setVisible (true);
    }

    void moveMeters()
    {
        // Runs through ten levels from 0.1 to 0.82 in steps of 0.08 and starts again. The output
        // meter runs the opposite way, 0.9 down to 0.18, and the load goes from 4 to 32.8, so two
        // calls in a row never store the same values.
        const float level = 0.1f + 0.08f * (float) (n++ % 10);
        processor.meters.micMeter.store (level);
        processor.meters.outputMeterLeft.store (1.0f - level);
        processor.meters.dspLoad.store (level * 40.0f);
    }

    // Held by reference, so the processor must outlive this object; the fixture's does.
    LarimonAudioProcessor& processor;
    juce::DocumentWindow window { "Mirel Studio", juce::Colours::black, juce::DocumentWindow::allButtons, true };
    Editor* editor;
    int n = 0;
};
} // namespace

TEST_F (RefreshTest, MinimisedWindowPaintsNothingAndTicksSlower)
{
    ASSERT_TRUE (xserver.available()) << xserver.problem();
    // Minimising is carried out by the window manager, so without one the state waited for below
    // would not come.
    ASSERT_TRUE (xserver.hasWindowManager());
    WindowedEditor shown (*processor);
    auto& window = shown.window;
    auto* editor = shown.editor;
    // A reference to the editor's own counters: assigning {} to it resets them in the editor.
    auto& counts = editor->refreshCounts();
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return counts.paints > 0; }, 10000));
    auto moveMeters = [&] { shown.moveMeters(); };
    // The meters are moved inside the condition, so they keep changing for as long as the loop
    // waits. Without that the editor could go quiet and not reach the full rate.
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { moveMeters(); return editor->refreshIntervalMs() == Editor::refreshStepMs; }, 5000));

    // The native window's repaint timer (which also drives vblank listeners) runs at the
    // display's rate while shown and rests while minimised.
    int vblanks = 0;
    juce::VBlankAttachment vblank (editor, [&] { ++vblanks; });
    // Counts the vblank callbacks during ms milliseconds of running loop, with the meters moving
    // throughout. The condition ends the wait when the time is up; the extra second in the limit
    // only keeps the limit from cutting the measurement short.
    auto vblanksOver = [&] (double ms) {
        vblanks = 0;
        const auto until = juce::Time::getMillisecondCounterHiRes() + ms;
        mireltest::runMessageLoopUntil ([&] { moveMeters(); return juce::Time::getMillisecondCounterHiRes() > until; },
                                        (int) ms + 1000);
        return vblanks;
    };
    EXPECT_GT (vblanksOver (1000.0), 20);
    EXPECT_TRUE (editor->hasTooltipWindow());

    window.setMinimised (true);
    // The request goes through the window manager, so the new state arrives some time after
    // setMinimised returns.
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return window.isMinimised(); }, 5000));
    // Two ticks that found it down: what was queued before has been painted.
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { moveMeters(); return counts.hiddenTicks >= 2; }, 5000));
    EXPECT_EQ (editor->refreshIntervalMs(), Editor::hiddenSteps * Editor::refreshStepMs);
    counts = {};
    // Two seconds at the resting rate, with two callbacks to spare for those that fall on the
    // edges of the measured time.
    EXPECT_LE (vblanksOver (2000.0), 2 * mirel::platform::restingHz + 2);
    EXPECT_EQ (counts.paints, 0);
    EXPECT_EQ (counts.repaints, 0);
    EXPECT_GT (counts.hiddenTicks, 0);
    // Its refresh looks about once a second.
    EXPECT_LE (counts.hiddenTicks, 3);
    // Woken by something else (here put back on the display's rate, as the server's answer to a
    // move or restack does), it rests again at the next look.
    mirel::platform::setRepaintTimerRate (*window.getPeer(), 0);
    // Longer than the second or so between two looks, so at least one look falls in this wait and
    // the measurement after it starts at rest.
    mireltest::runMessageLoopFor (1500);
    EXPECT_LE (vblanksOver (2000.0), 2 * mirel::platform::restingHz + 2) << "woken while minimised";
    // No tooltips while no window of the program is open: nothing asks where the pointer is.
    EXPECT_FALSE (editor->hasTooltipWindow());

    // Shown again, it paints at once and ticks at the full rate while the meters move.
    window.setMinimised (false);
    // The counters were last zeroed while the window was minimised and no paint was expected
    // since, so the first paint seen here comes from showing it again.
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { moveMeters(); return counts.paints > 0; }, 5000));
    EXPECT_TRUE (editor->hasTooltipWindow());
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { moveMeters(); return editor->refreshIntervalMs() == Editor::refreshStepMs; }, 5000));
    EXPECT_GT (vblanksOver (1000.0), 20);
}

TEST_F (RefreshTest, AQuietWindowRepaintsSlowerUntilThePointerComes)
{
    ASSERT_TRUE (xserver.available()) << xserver.problem();
    ASSERT_TRUE (xserver.hasWindowManager());
    auto* d = xserver.connection();
    WindowedEditor shown (*processor);
    auto* editor = shown.editor;
    auto& counts = editor->refreshCounts();
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return counts.paints > 0; }, 10000));
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // Where the display does not report its rate, 100 Hz is assumed. The limits for the full rate
    // below are fractions of this figure.
    const double displayHz = display != nullptr ? display->verticalFrequencyHz.value_or (100.0) : 100.0;
    // Below twice the quiet rate, the limits for quiet and for full speed would lie too close
    // together to tell the two states apart, so the test is skipped and not failed.
    if (displayHz < 2.0 * mirel::platform::quietHz)
        GTEST_SKIP() << "the display's rate (" << displayHz << " Hz) is too close to the quiet rate";

    int vblanks = 0;
    juce::VBlankAttachment vblank (editor, [&] { ++vblanks; });
    // The optional step runs on each pass of the loop before the time is checked, which lets a
    // caller keep the pointer or the meters moving while the callbacks are counted.
    auto vblanksOver = [&] (double ms, const std::function<void()>& step = {}) {
        vblanks = 0;
        const auto until = juce::Time::getMillisecondCounterHiRes() + ms;
        mireltest::runMessageLoopUntil ([&] {
            if (step)
                step();
            return juce::Time::getMillisecondCounterHiRes() > until;
        }, (int) ms + 1000);
        return vblanks;
    };
    auto pointerAt = [&] (juce::Point<int> p) {
        // With no source window and the root as destination, the coordinates are absolute screen
        // positions. The XSync after it makes sure the server has handled the move before the test
        // goes on.
        XWarpPointer (d, None, DefaultRootWindow (d), 0, 0, 0, 0, p.x, p.y);
        XSync (d, False);
    };

    // The pointer away and nothing moving: after a second the window repaints at the quiet rate.
    pointerAt ({ 1, 1 });
    // The corner only counts as "away" if the window does not lie under it.
    ASSERT_FALSE (editor->getScreenBounds().contains (1, 1));
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return editor->refreshIntervalMs() == Editor::quietSteps * Editor::refreshStepMs; }, 5000));
    // The result is dropped on purpose: this time lets the native repaint timer settle before the
    // measured two seconds.
    vblanksOver (1500.0);
    const int quiet = vblanksOver (2000.0);
    EXPECT_LE (quiet, 2 * mirel::platform::quietHz + 4);
    // The lower limit is half of what the quiet rate gives in two seconds. It shows that a quiet
    // window slows down but does not stop, unlike a minimised one.
    EXPECT_GE (quiet, mirel::platform::quietHz);

    // Moved, it gets a configure event from the server, after which JUCE puts the timer back on
    // the display's rate: quiet again after a second.
    shown.window.setTopLeftPosition (shown.window.getX() + 20, shown.window.getY() + 10);
    vblanksOver (2500.0);
    EXPECT_LE (vblanksOver (2000.0), 2 * mirel::platform::quietHz + 4) << "moved";

    // The pointer over the window: the display's rate at once, for as long as it moves.
    const auto centre = editor->getScreenBounds().getCentre();
    int n = 0;
    // The offset changes on each pass, 1 to 39 and then 0, because warping the pointer to the
    // place where it already is produces no motion.
    const int moving = vblanksOver (1000.0, [&] { pointerAt (centre + juce::Point<int> (++n % 40, 0)); });
    // Three quarters of the display's rate leaves room for missed frames: at 60 Hz more than 45
    // callbacks are needed.
    EXPECT_GT (moving, (int) (0.75 * displayHz)) << displayHz;

    // Meters that move keep it there with the pointer gone.
    pointerAt ({ 1, 1 });
    // These first 1.5 seconds are not measured. They outlast the second for which the pointer's
    // last movement could still hold the full rate, so what follows is the meters' doing alone.
    vblanksOver (1500.0, [&] { shown.moveMeters(); });
    EXPECT_GT (vblanksOver (1000.0, [&] { shown.moveMeters(); }), (int) (0.75 * displayHz)) << displayHz;

    // The pointer resting over the window with nothing moving: quiet again after a second.
    pointerAt (centre);
    vblanksOver (2500.0);
    EXPECT_LE (vblanksOver (2000.0), 2 * mirel::platform::quietHz + 4);
}

TEST_F (RefreshTest, FullyCoveredWindowPaintsNothingAndTicksSlower)
{
    ASSERT_TRUE (xserver.available()) << xserver.problem();
    ASSERT_TRUE (xserver.hasWindowManager());
    auto* d = xserver.connection();
    WindowedEditor shown (*processor);
    auto* editor = shown.editor;
    auto& counts = editor->refreshCounts();
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return counts.paints > 0; }, 10000));
    auto moveMeters = [&] { shown.moveMeters(); };
    auto runFor = [&] (double ms) {
        const auto until = juce::Time::getMillisecondCounterHiRes() + ms;
        mireltest::runMessageLoopUntil ([&] { moveMeters(); return juce::Time::getMillisecondCounterHiRes() > until; },
                                        (int) ms + 1000);
    };
    int vblanks = 0;
    juce::VBlankAttachment vblank (editor, [&] { ++vblanks; });

    // Another program's window over the editor's window: all of it, or all but one column.
    const auto area = editor->getScreenBounds();
    struct Row
    {
        const char* what;
        juce::Rectangle<int> cover;
        bool drawn;
    };
    // The second cover starts one pixel to the right of the editor's left edge and reaches 60
    // pixels beyond it above and below. With an editor at x 100 and 920 wide it spans 101 to 1019,
    // so only column 100 stays visible, and that must be enough to keep it drawing.
    const Row rows[] = {
        { "the whole screen", { 0, 0, DisplayWidth (d, DefaultScreen (d)), DisplayHeight (d, DefaultScreen (d)) }, false },
        { "all but a column", area.withTrimmedLeft (1).expanded (0, 60), true },
    };
    for (const auto& row : rows)
    {
        // Each row has to start from the full rate, also after the previous cover has gone.
        ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { moveMeters(); return editor->refreshIntervalMs() == Editor::refreshStepMs; }, 5000))
            << row.what;
        XSetWindowAttributes attributes {};
        // Keeps the window manager from framing, moving or restacking the cover, so it lies
        // exactly where the row puts it.
        attributes.override_redirect = True;
        attributes.background_pixel = BlackPixel (d, DefaultScreen (d));
        const auto cover = XCreateWindow (d, DefaultRootWindow (d), row.cover.getX(), row.cover.getY(),
                                          (unsigned) row.cover.getWidth(), (unsigned) row.cover.getHeight(), 0,
                                          CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
                                          &attributes);
        XMapRaised (d, cover);
        XSync (d, False);

        // A covered editor announces itself through its hidden ticks, and after two of them
        // earlier paints are done. A visible one has no such sign to wait for, so it gets half a
        // second to settle.
        if (! row.drawn)
        {
            ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { moveMeters(); return counts.hiddenTicks >= 2; }, 5000));
            EXPECT_EQ (editor->refreshIntervalMs(), Editor::hiddenSteps * Editor::refreshStepMs);
        }
        else
        {
            runFor (500.0);
        }
        counts = {};
        vblanks = 0;
        runFor (2000.0);
        if (row.drawn)
        {
            EXPECT_GT (counts.repaints, 10) << row.what;
            EXPECT_GT (counts.paints, 10) << row.what;
            EXPECT_EQ (counts.hiddenTicks, 0) << row.what;
            EXPECT_GT (vblanks, 40) << row.what;
        }
        else
        {
            EXPECT_EQ (counts.paints, 0) << row.what;
            EXPECT_EQ (counts.repaints, 0) << row.what;
            EXPECT_GT (counts.hiddenTicks, 0) << row.what;
            EXPECT_LE (vblanks, 2 * mirel::platform::restingHz + 2) << row.what;
        }

        // Uncovered, it paints at once.
        counts = {};
        XDestroyWindow (d, cover);
        XSync (d, False);
        EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { moveMeters(); return counts.paints > 0; }, 1000)) << row.what;
    }
}

TEST_F (RefreshTest, SungPitchShowsAfterFiveStableTicks)
{
    Editor editor (*processor, {});
    // One tick without a pitch first, so that the count for A4 starts from nothing.
    editor.runRefreshTick();
    processor->meters.pitchHz.store (440.0f);
    for (int i = 0; i < 4; ++i)
        editor.runRefreshTick();
    EXPECT_EQ (editor.getDetectedKeyText(), "");
    editor.runRefreshTick();
    EXPECT_EQ (editor.getDetectedKeyText(), "A4");

    // 70 Hz resets the count: a new note needs five ticks again.
    processor->meters.pitchHz.store (261.63f);
    for (int i = 0; i < 3; ++i)
        editor.runRefreshTick();
    // 70 Hz breaks the run but does not clear the note on show, so A4 must still stand after this
    // tick.
    processor->meters.pitchHz.store (70.0f);
    editor.runRefreshTick();
    EXPECT_EQ (editor.getDetectedKeyText(), "A4");
    processor->meters.pitchHz.store (261.63f);
    // Three ticks before the break and these four make seven. Had the count carried on, C4 would
    // already show; it needs the fifth tick below.
    for (int i = 0; i < 4; ++i)
        editor.runRefreshTick();
    EXPECT_EQ (editor.getDetectedKeyText(), "A4");
    editor.runRefreshTick();
    EXPECT_EQ (editor.getDetectedKeyText(), "C4");
}

TEST_F (RefreshTest, AiKeyFromAnotherThreadRestylesWithinOneTick)
{
    Editor editor (*processor, {});
    editor.runRefreshTick();
    // The key box is recognised by its twelve entries, as the first direct child that has that
    // many. Another combo box of twelve items placed before it would be picked instead.
    auto* key = [&]() -> juce::ComboBox* {
        for (auto* c : editor.getChildren())
            if (auto* b = dynamic_cast<juce::ComboBox*> (c))
                if (b->getNumItems() == 12)
                    return b;
        return nullptr;
    }();
    ASSERT_NE (key, nullptr);
    const auto off = key->findColour (juce::ComboBox::outlineColourId);
    // The join makes the change complete before the tick. The message loop does not run in
    // between, so an update posted to the message thread would not have arrived: the tick itself
    // has to see the new value.
    std::thread ([&] { processor->parameters.getParameter (ParamIDs::AI_KEY)->setValueNotifyingHost (1.0f); }).join();
    editor.runRefreshTick();
    EXPECT_NE (key->findColour (juce::ComboBox::outlineColourId), off);
    EXPECT_EQ (key->findColour (juce::ComboBox::outlineColourId).getAlpha(), 0x8c);
}

TEST_F (RefreshTest, LevelAdviceTexts)
{
    Editor editor (*processor, {});
    struct Row { float lu; const char* text; };
    // The figures follow from the distance to 6 LU, rounded to whole decibels: 2.4 is 3.6 short
    // and gives +4, 9.6 is 3.6 over and gives -4, and 6.6 gives -1. Exactly 6 falls on the "too
    // loud" side, with 0 dB.
    const Row rows[] = { { 2.4f, "Voice too quiet: needs +4 dB" }, { 9.6f, "Voice too loud: needs -4 dB" },
                         { 6.0f, "Voice too loud: needs 0 dB" },   { 6.6f, "Voice too loud: needs -1 dB" },
                         { 5.4f, "Voice too quiet: needs +1 dB" } };
    for (const auto& r : rows)
        EXPECT_EQ (editor.levelAdviceText (r.lu), r.text) << r.lu;
}

TEST_F (RefreshTest, ApplyingTheAdviceChangesEachVolumeInsideOneGesture)
{
    Editor editor (*processor, {});
    setRealParam (*processor, ParamIDs::MUSIC_VOLUME, 80.0f);
    setRealParam (*processor, ParamIDs::MIC_VOLUME, 100.0f);
    // Lets updates that follow from setting the parameters run out before the log starts to
    // listen.
    mireltest::runMessageLoopFor (20);
    GestureLog log;
    auto* music = processor->parameters.getParameter (ParamIDs::MUSIC_VOLUME);
    auto* mic = processor->parameters.getParameter (ParamIDs::MIC_VOLUME);
    music->addListener (&log);
    mic->addListener (&log);
    // Set by hand, since no audio has raised the advice; applying it must clear the flag again.
    editor.layoutInputs().levelAdviceShown = true;

    // The meter's figure is 0 LU before any audio.
    editor.applyLevelAdvice();
    music->removeListener (&log);
    mic->removeListener (&log);

    EXPECT_EQ (realParam (*processor, ParamIDs::MUSIC_VOLUME), 60.0f);
    EXPECT_EQ (realParam (*processor, ParamIDs::MIC_VOLUME), 150.0f);
    const auto m = juce::String (music->getParameterIndex()), k = juce::String (mic->getParameterIndex());
    // The attachments may echo values; each change still sits inside its own gesture.
    ASSERT_GE (log.events.size(), 6);
    EXPECT_EQ (log.events[0], "begin " + m);
    // The music's gesture is closed before the mic's opens, so the host sees two gestures one
    // after the other and not one inside the other.
    EXPECT_EQ (log.events.indexOf ("end " + m) < log.events.indexOf ("begin " + k), true);
    EXPECT_EQ (log.events[log.events.size() - 1], "end " + k);
    EXPECT_FALSE (editor.layoutInputs().levelAdviceShown);
    {
        auto& toast = StudioToast::state();
        // The toast state is shared and guarded by its own lock, held here just for the
        // comparison.
        const juce::ScopedLock sl (toast.lock);
        // The three escaped bytes are a right arrow in UTF-8. A juce::String built from a plain
        // char literal expects ASCII, hence the CharPointer_UTF8.
        EXPECT_EQ (toast.current.message, juce::String (juce::CharPointer_UTF8 ("Music 80% \xe2\x86\x92 60%, Mic 100% \xe2\x86\x92 150%")));
    }

    // Again at the proposal's own values: nothing changes, no toast, the chip still goes.
    {
        const juce::ScopedLock sl (StudioToast::state().lock);
        // Emptied so that an empty message at the end proves that no new toast came.
        StudioToast::state().current.message = {};
    }
    editor.layoutInputs().levelAdviceShown = true;
    // At 0 LU with the mic at its top and the music at its bottom nothing can move.
    setRealParam (*processor, ParamIDs::MUSIC_VOLUME, 1.0f);
    setRealParam (*processor, ParamIDs::MIC_VOLUME, 150.0f);
    // Checks the premise first: for 0 LU, music 1 and mic 150 the proposal is those same values.
    // Otherwise an empty log below would prove nothing.
    ASSERT_EQ (mainwindow::balanceAdvice (0.0f, 1.0f, 150.0f).music, 1);
    ASSERT_EQ (mainwindow::balanceAdvice (0.0f, 1.0f, 150.0f).mic, 150);
    mireltest::runMessageLoopFor (20);
    GestureLog none;
    music->addListener (&none);
    mic->addListener (&none);
    editor.applyLevelAdvice();
    music->removeListener (&none);
    mic->removeListener (&none);
    // An unchanged volume must not even open and close an empty gesture.
    EXPECT_TRUE (none.events.isEmpty()) << none.events.joinIntoString (",");
    EXPECT_FALSE (editor.layoutInputs().levelAdviceShown);
    const juce::ScopedLock sl (StudioToast::state().lock);
    EXPECT_TRUE (StudioToast::state().current.message.isEmpty());
}

TEST_F (RefreshTest, ThemeMenuListsLightThenDarkWithIdsThroughBoth)
{
    const auto ids = theme::allPresetIds();
    // The first preset is passed as the current one, so item 1 is the only one that may be ticked.
    const auto menu = mainwindow::buildThemeMenu (ids, ids[0]);
    juce::Array<int> order;
    bool seenDark = false;
    int headings = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
        {
            ++headings;
            continue;
        }
        // An item's id is its place in ids plus one, since a popup menu keeps 0 for "nothing
        // chosen". The ids follow the preset list and not the menu's order.
        const bool dark = theme::presetById (ids[item.itemID - 1]).palette.isDark;
        EXPECT_FALSE (seenDark && ! dark) << "light after dark";
        seenDark = seenDark || dark;
        // Ids must rise only within the light or the dark group. With light presets at 1 and 3 and
        // dark ones at 2 and 4, the order 1, 3, 2, 4 is right, and the step from 3 to 2 is not
        // compared.
        if (! order.isEmpty() && theme::presetById (ids[order.getLast() - 1]).palette.isDark == dark)
        {
            EXPECT_GT (item.itemID, order.getLast());
        }
        EXPECT_EQ (item.isTicked, item.itemID == 1);
        order.add (item.itemID);
    }
    EXPECT_EQ (headings, 2);
    // Together with the rising ids in each group, the equal count means that each preset is listed
    // once.
    EXPECT_EQ (order.size(), ids.size());
}

TEST_F (RefreshTest, ChoosingTheCurrentThemeReappliesIt)
{
    Editor editor (*processor, {});
    const int current = theme::ensureLoaded().current.load();
    auto* knob = [&]() -> juce::Slider* {
        for (auto* c : editor.getChildren())
            if (auto* s = dynamic_cast<juce::Slider*> (c))
                return s;
        return nullptr;
    }();
    ASSERT_NE (knob, nullptr);
    // Pink plays a stale colour. It disappears only if setTheme() does its work even when the id
    // is already the current one.
    knob->setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::pink);
    editor.setTheme (current);
    EXPECT_NE (knob->findColour (juce::Slider::rotarySliderFillColourId), juce::Colours::pink);

    // Another theme reaches the knobs and every open dialog window.
    juce::DialogWindow dialog ("d", juce::Colours::pink, true, false);
    const int other = theme::presetById (current).pairId;
    editor.setTheme (other);
    EXPECT_EQ (dialog.getBackgroundColour(), theme::presetById (other).palette.sectionBg);
    EXPECT_EQ (editor.getModernLookAndFeel().palette.sectionBg, theme::presetById (other).palette.sectionBg);
    // The current theme is shared state outside the editor, so it is put back for the tests that
    // follow.
    editor.setTheme (current);
}

TEST_F (RefreshTest, AudioMenuHeadings)
{
    struct Row
    {
        std::vector<juce::String> items; // "#" heading, "-" separator, else an item
        std::vector<juce::String> shown;
    };
    // A number, a dot and a space are cut from the front of a heading, also with two digits; "1.a"
    // stays because no space follows the dot. The title is added only where the menu opens with a
    // plain item: a menu that starts with a heading, holds only separators or is empty gets none.
    const Row rows[] = {
        { { "#1. X", "a" }, { "#X", "a" } },
        { { "#10. Word", "a" }, { "#Word", "a" } },
        { { "#1.a", "a" }, { "#1.a", "a" } },
        { { "a", "#2. Next", "b" }, { "#Title", "a", "#Next", "b" } },
        { { "-", "-" }, { "-", "-" } },
        { {}, {} },
    };
    for (const auto& row : rows)
    {
        juce::PopupMenu menu;
        int id = 1;
        for (const auto& s : row.items)
        {
            if (s.startsWith ("#"))
                menu.addSectionHeader (s.substring (1));
            else if (s == "-")
            {
                // Built by hand because PopupMenu::addSeparator() drops a separator at the start
                // of a menu or right after another, and one row needs both.
                juce::PopupMenu::Item separator;
                separator.isSeparator = true;
                menu.addItem (std::move (separator));
            }
            else
                menu.addItem (id++, s);
        }
        std::vector<juce::String> shown;
        const auto titled = mainwindow::withTitleHeading ("Title", menu);
        for (juce::PopupMenu::MenuItemIterator it (titled); it.next();)
        {
            const auto& item = it.getItem();
            // Writes the result in the same notation as the rows, so that the two lists compare
            // directly.
            shown.push_back (item.isSectionHeader ? "#" + item.text : item.isSeparator ? juce::String ("-") : item.text);
        }
        EXPECT_EQ (shown, row.shown) << row.items.size();
    }
}

TEST_F (RefreshTest, QuitQuestionFollowsTheFacts)
{
    Editor editor (*processor, {});
    editor.setSize (920, 456);
    editor.addToDesktop (0);
    editor.setVisible (true);
    int done = 0;
    editor.confirmQuit ([&] { ++done; });
    auto* dialog = dynamic_cast<ConfirmDialog*> (editor.getQuitDialog());
    ASSERT_NE (dialog, nullptr);
    // A second quick request gives no second dialog and its action is dropped.
    editor.confirmQuit ([&] { done += 100; });
    EXPECT_EQ (editor.getQuitDialog(), dialog);
    EXPECT_EQ (editor.getModal().getContent(), dialog);
    EXPECT_EQ (editor.getModal().getTitle(), "Quit Mirel Studio?");
    EXPECT_EQ (dialog->getOptions().title, makeQuitConfirmOptions ({}).title);
    confirm (*dialog);
    // The dialog goes away while the loop runs, not within the click. The wait's own result is not
    // looked at, so a dialog that stays open shows up in the check of getQuitDialog() below.
    mireltest::pumpUntil ([&] { return editor.getQuitDialog() == nullptr; }, 3000);
    EXPECT_EQ (done, 1);
    EXPECT_EQ (editor.getQuitDialog(), nullptr);

    // Stay leaves everything as it was.
    editor.confirmQuit ([&] { ++done; });
    ASSERT_NE (editor.getQuitDialog(), nullptr);
    cancel (*dynamic_cast<ConfirmDialog*> (editor.getQuitDialog()));
    mireltest::pumpUntil ([&] { return editor.getQuitDialog() == nullptr; }, 3000);
    EXPECT_EQ (done, 1);
    EXPECT_EQ (editor.getQuitDialog(), nullptr);
}

TEST_F (RefreshTest, QuitActionsDoNothingAfterTheWindowWent)
{
    int done = 0;
    std::function<void()> confirm;
    {
        Editor editor (*processor, {});
        editor.confirmQuit ([&] { ++done; });
        ASSERT_NE (editor.getQuitDialog(), nullptr);
    }
    // Gives callbacks left in the queue the chance to run now that the editor is gone. Closing the
    // window must not count as a yes.
    mireltest::runMessageLoopFor (30);
    EXPECT_EQ (done, 0);
}

TEST_F (RefreshTest, ProgramFrameCarriesTheThemeVariantAndThePluginNever)
{
    ASSERT_TRUE (xserver.available()) << xserver.problem();
    const int start = theme::ensureLoaded().current.load();
    for (const bool program : { true, false })
    {
        Editor::Context context;
        context.application = program;
        juce::DocumentWindow window ("Mirel Studio", juce::Colours::black, 0, true);
        window.setContentNonOwned (new Editor (*processor, context), true);
        // The window does not own its content here; this pointer does. Being declared after the
        // window, it deletes the editor first, and clearContentComponent() below detaches the
        // editor while both still exist.
        std::unique_ptr<juce::Component> owned (window.getContentComponent());
        auto& editor = *dynamic_cast<Editor*> (owned.get());
        window.setVisible (true);
        editor.runRefreshTick();
        mireltest::runMessageLoopFor (50);

        // Goes to the paired theme and back, so a change is seen in both directions and the shared
        // theme ends as it was found.
        for (const int id : { start, theme::presetById (start).pairId, start })
        {
            editor.setTheme (id);
            // The property is read over another connection, so the window's own request needs time
            // to reach the server.
            mireltest::runMessageLoopFor (30);
            // For the plug-in the empty string means that the property is not there at all, which
            // is what themeVariantOf() returns when it finds no data.
            const auto expected = program ? juce::String (theme::presetById (id).palette.isDark ? "dark" : "light") : juce::String();
            EXPECT_EQ (themeVariantOf (window), expected) << (program ? "program" : "plug-in") << " theme " << id;
        }
        window.clearContentComponent();
    }
}
