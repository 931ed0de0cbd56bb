// The floating recorder's layout in every state, size step, text size and language: each part
// and its text inside the window, and the window's visible shape holding the whole card.

#include "takes/ui/FloatingRecorder.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "ProcessorHarness.h"
#include "takes/FormatDuration.h"
#include "ui/TextMeasure.h"

#include "support/InstalledLookAndFeel.h"
#include "support/MessagePump.h"
#include "support/XServerWithoutWindowManager.h"
#include "support/WindowShape.h"
#include "support/XWindowState.h"

#include <gtest/gtest.h>

// Through WindowShape.h; named here so that the batches put this source after the others.
#include <X11/Xlib.h>

namespace
{
// Keeps a processor built by the harness and one recorder made on demand. The recorder takes its
// settings from the processor's state and its time from now, so the tests steer it by writing
// settings and fields and then calling updateLayout().
class FloatingRecorderLayoutTest : public mireltest::InstalledLookAndFeel
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so processor stays null. GoogleTest still runs
        // TearDown after a skip, where resetting the two empty pointers does nothing.
        if (! xserver.available())
            GTEST_SKIP() << xserver.problem();
        InstalledLookAndFeel::SetUp();
        processor = ProcessorHarness::make();
        // The tests pump messages and set the processor's flags by hand, so its own timer callback
        // must not run in between.
        processor->stopTimer();
        i18n::applyTranslation (true);
        set ("floatingRecorder", 1);
        // The position is stored as x, y and an anchor flag, where 0 stands for the left edge.
        set ("floatingRecorderPos", "300 300 0");
    }

    void TearDown() override
    {
        // The recorder was built on a reference to the processor, so it has to go first.
        recorder.reset();
        processor.reset();
        // The desktop scale and the translation belong to the whole process. Left changed, they
        // would reach the tests that run next.
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        i18n::applyTranslation (true);
        InstalledLookAndFeel::TearDown();
    }

    void set (const char* key, const juce::var& value) { processor->parameters.state.setProperty (key, value, nullptr); }

    // Replaces the recorder of an earlier call, which ends the life of the reference returned
    // then. The test clock is put in after construction, so the constructor itself doesn't see it.
    FloatingRecorder& make()
    {
        recorder = std::make_unique<FloatingRecorder> (*processor, lf);
        recorder->clock = [this] { return now; };
        return *recorder;
    }

    // Measures a text in bold on its own, so that the expectations don't depend on widths the
    // layout has worked out.
    static int width (const juce::String& text, float height) { return textmeasure::width (text, juce::Font (height, juce::Font::bold)); }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<FloatingRecorder> recorder;
    // Milliseconds. The start is high enough that a silence begun 5000 earlier lies at 95000, far
    // from the -1 that means no silence.
    double now = 100000.0;
};

// The parts of the recorder as laid out, with their names.
std::vector<std::pair<const char*, juce::Rectangle<int>>> partsOf (const FloatingRecorder& f)
{
    // The rectangles are in design units, before the size step's scale. Both tests skip the empty
    // ones, so a part without a place in the current state passes. The hide button is left out
    // because it is checked against the window, not the content.
    const auto& l = f.layout;
    return { { "logo", l.logoButton }, { "record pill", l.recordPill }, { "tracks chip", l.tracksChip }, { "status", l.status },
             { "time", l.time }, { "stop", l.stopButton }, { "open take", l.openTakeButton } };
}
} // namespace

// Runs 2 languages, 4 sizes, 7 looks and 2 hover states, 112 layouts in all. The state is written
// straight into the recorder without tick(), so no recorder flag or passing time can change it.
TEST_F (FloatingRecorderLayoutTest, EveryPartAndItsTextLieInsideTheWindowInEveryStateSizeAndLanguage)
{
    struct Look
    {
        const char* what;
        FloatingRecorder::State state;
        double seconds;
        bool silent, muted;
    };
    // 83 seconds stays in the short form of the time, while 3725 is 1 h 2 min 5 s and needs the
    // hours. The long recording is also silent, so the wider time and a warning have to fit
    // together.
    const Look looks[] = {
        { "idle", FloatingRecorder::idle, 0.0, false, false },
        { "recording", FloatingRecorder::recording, 83.0, false, false },
        { "mic silent", FloatingRecorder::recording, 83.0, true, false },
        { "mic off", FloatingRecorder::recording, 83.0, false, true },
        { "past an hour", FloatingRecorder::recording, 3725.0, true, false },
        { "saved", FloatingRecorder::saved, 83.0, false, false },
        { "saved past an hour", FloatingRecorder::saved, 3725.0, false, false },
    };
    auto& f = make();
    for (bool english : { true, false })
    {
        i18n::applyTranslation (english);
        for (int step = 0; step < 4; ++step)
            for (const auto& look : looks)
                for (bool hovered : { false, true })
                {
                    SCOPED_TRACE (juce::String (english ? "en " : "vi ") + look.what + " at size " + juce::String (step)
                                  + (hovered ? " hovered" : ""));
                    // Size, mute switch and state fields must all be in place before
                    // updateLayout(), since the checks read the layout and scale it leaves behind.
                    set ("floatingRecorderSize", step);
                    processor->controls.micMuted = look.muted;
                    f.state = look.state;
                    f.elapsedSeconds = look.seconds;
                    f.silenceSinceMs = look.silent ? now - 5000.0 : -1.0;
                    f.hovered = hovered;
                    f.updateLayout();
                    const auto& l = f.layout;
                    const auto window = f.getLocalBounds();
                    // Scales a rectangle from design units to window coordinates. It compares in
                    // floats, so an overhang of less than one unit still fails instead of being
                    // rounded away.
                    const auto inWindow = [&] (juce::Rectangle<int> r) {
                        return window.toFloat().contains (r.toFloat().transformedBy (juce::AffineTransform::scale (f.scale)));
                    };
                    EXPECT_TRUE (inWindow (l.card));
                    EXPECT_TRUE (inWindow (l.hideButton));
                    for (const auto& [name, r] : partsOf (f))
                        if (! r.isEmpty())
                        {
                            // Both rectangles are in design units here, so no scaling is needed.
                            EXPECT_TRUE (l.content.contains (r)) << name << " " << r.toString() << " in " << l.content.toString();
                        }

                    const auto duration = formatDuration (look.seconds, look.seconds >= 3600.0);
                    switch (look.state)
                    {
                        case FloatingRecorder::idle:
                            // 61 units of the pill are not available to the label: a pill 161 wide
                            // leaves 100 for the text.
                            EXPECT_LE (width (TRANS ("Record audio"), 13.0f), l.recordPill.getWidth() - 61);
                            break;
                        case FloatingRecorder::recording:
                            EXPECT_LE (width (duration, 14.0f), l.time.getWidth());
                            EXPECT_LE (l.time.getRight(), l.stopButton.getX()) << "the time ends before the stop button";
                            // A warning has to show for silence or mute and has to be absent
                            // otherwise, so the check works in both directions.
                            EXPECT_EQ (l.warning != 0, look.silent || look.muted);
                            if (l.warning != 0)
                            {
                                // The text needs 21 units beside it, so a warning 60 wide asks for
                                // a status area of at least 81.
                                EXPECT_LE (16 + 5 + width (look.muted ? TRANS ("Mic is off") : TRANS ("Mic is silent"), 12.0f),
                                           l.status.getWidth());
                            }
                            else
                            {
                                EXPECT_GE (l.status.getWidth(), 34) << "the level meter";
                            }
                            break;
                        case FloatingRecorder::saved:
                            EXPECT_LE (16 + 6 + width (TRANS ("Saved") + textmeasure::separator() + duration, 13.0f), l.status.getWidth());
                            EXPECT_LE (31 + width (TRANS ("Open take"), 12.5f), l.openTakeButton.getWidth());
                            EXPECT_LE (l.status.getRight(), l.openTakeButton.getX());
                            break;
                    }
                }
    }
    processor->controls.micMuted = false;
    f.hovered = false;
}

// Asks the X server which points belong to the window, so the recorder must be visible and have a
// native window first. The three text sizes are desktop scales, applied on top of the recorder's
// own scale.
TEST_F (FloatingRecorderLayoutTest, TheWindowShapeHoldsTheWholeCardAtEveryTextSize)
{
    auto& f = make();
    f.setVisible (true);
    const auto window = mireltest::windowOf (f);
    ASSERT_NE (window, 0u);
    for (float textScale : { 1.0f, 1.12f, 1.25f })
    {
        juce::Desktop::getInstance().setGlobalScaleFactor (textScale);
        for (const auto state : { FloatingRecorder::idle, FloatingRecorder::recording, FloatingRecorder::saved })
        {
            SCOPED_TRACE (juce::String (textScale) + " state " + juce::String ((int) state));
            f.state = state;
            f.elapsedSeconds = 83.0;
            f.updateLayout();
            // Lets pending window messages be handled before the server is asked for the size and
            // shape.
            mireltest::pumpFor (20);
            // The native window's pixels for a design unit, from the server's own size of it.
            ::Window root = 0;
            int x = 0, y = 0;
            unsigned int w = 0, h = 0, border = 0, depth = 0;
            ASSERT_TRUE (XGetGeometry (xserver.connection(), window, &root, &x, &y, &w, &h, &border, &depth));
            // The server's width over the component's gives screen pixels per window unit, and
            // f.scale turns that into pixels per design unit. At scale 1, a component 200 wide
            // with 250 pixels on the server gives 1.25.
            const float pixels = f.scale * (float) w / (float) f.getWidth();
            // The server's width is a whole number of pixels, so the ratio can be slightly off the
            // exact factor.
            EXPECT_NEAR (pixels, f.unitsToPixels(), 0.02f);
            for (const auto& [name, r] : partsOf (f))
                if (! r.isEmpty())
                {
                    // The centre alone would still pass with a shape that is too narrow. The
                    // second point, 2 units inside the right edge, catches a shape that cuts the
                    // part off.
                    for (const auto p : { r.toFloat().getCentre(), juce::Point<float> ((float) r.getRight() - 2.0f, r.toFloat().getCentreY()) })
                        EXPECT_TRUE (mireltest::windowShapeHolds (xserver.connection(), window, (p * pixels).roundToInt())) << name;
                }
            const auto card = f.layout.content.toFloat();
            // Without this check a shape covering the whole rectangular window would pass as well.
            EXPECT_FALSE (mireltest::windowShapeHolds (xserver.connection(), window,
                                         (juce::Point<float> (card.getRight() + 3.0f, card.getCentreY()) * pixels).roundToInt()))
                << "the margin past the card";
        }
    }
}
