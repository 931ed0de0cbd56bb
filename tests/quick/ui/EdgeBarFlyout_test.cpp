/*
 * Exercises the bar's flyout: its texts, the preset list, the level slider with undo, the row for
 * the last change, its placement, and opening and closing by time. The bar is real, but displays,
 * clock, pointer and button come from the fixture, and hand-made mouse events go straight to the
 * flyout's handlers. To let time pass, a test first raises clockMs and then calls timerCallback.
 * The flyout's rectangles describe the item it was last opened for, so a test opens it before
 * reading them.
 */
#include "quick/ui/EdgeBarFlyout.h"

#include "PluginProcessor.h"
#include "XServerWithWindowManager.h"
#include "ProcessorHarness.h"
#include "quick/EdgeBarSettings.h"
#include "quick/QuickActions.h"
#include "I18n.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
juce::Displays::Display display (juce::Rectangle<int> area, bool isMain)
{
    juce::Displays::Display d;
    d.totalArea = d.userArea = area;
    d.isMain = isMain;
    return d;
}

// Builds an event without modifier keys or buttons and with the press position equal to p. A drag
// event made this way reports no distance from its start, so it suits handlers that go by the
// current position.
juce::MouseEvent eventAt (juce::Component& c, juce::Point<int> p)
{
    const auto pos = p.toFloat();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time::getCurrentTime(), pos, juce::Time::getCurrentTime(), 1, false);
}

std::vector<PresetPicker::Entry> entries (std::initializer_list<int> groups)
{
    std::vector<PresetPicker::Entry> list;
    int i = 0;
    for (int group : groups)
    {
        PresetPicker::Entry e;
        e.index = ++i;
        e.group = group;
        e.name = "Preset " + juce::String (i);
        list.push_back (e);
    }
    return list;
}

class EdgeBarFlyoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! xserver.available() || ! xserver.hasWindowManager())
            FAIL() << "no private X server with a window manager: " << xserver.problem();
        // The expected texts are compared letter for letter, so the translation is chosen before
        // the bar is made. TearDown switches it back, so that later tests do not inherit it.
        i18n::ensureLoaded();
        i18n::applyTranslation (true);
        bar = std::make_unique<EdgeBar> (*processor, lookAndFeel);
        bar->clock = [this] { return clockMs; };
        bar->pointerPosition = [this] { return pointer; };
        bar->isMouseButtonDown = [this] { return buttonDown; };
        useDisplays ({ display ({ 0, 0, 1280, 800 }, true) });
    }
    void TearDown() override { i18n::applyTranslation (false); }

    void useDisplays (juce::Array<juce::Displays::Display> list)
    {
        bar->listDisplays = [list] { return list; };
        bar->relayout();
        bar->placeOnScreen();
    }
    void dock (const char* edge)
    {
        processor->parameters.state.setProperty ("edgeBarEdge", edge, nullptr);
        bar->relayout();
        bar->placeOnScreen();
    }
    // Refers to the bar's own flyout and not to a copy, so an older reference may no longer
    // describe the item it was opened for.
    EdgeBar::Flyout& open (int code)
    {
        bar->openFlyout (code);
        return *bar->getFlyout();
    }
    // Gives the value in the parameter's own units, such as 150 for MIC_VOLUME, and not on the
    // normalised 0 to 1 scale.
    float value (const char* id) { return processor->parameters.getRawParameterValue (id)->load(); }
    QuickActions& quick() { return *processor->quickActions; }

    std::unique_ptr<LarimonAudioProcessor> processor = ProcessorHarness::make();
    ModernLookAndFeel lookAndFeel;
    std::unique_ptr<EdgeBar> bar;
    double clockMs = 1.0e6;
    // Far outside the display, so a tick finds the mouse on neither the bar nor the flyout until a
    // test moves it.
    juce::Point<int> pointer { -500, -500 };
    bool buttonDown = false;
};

TEST_F (EdgeBarFlyoutTest, HelpTextsFollowTheWheelSetting)
{
    struct Case { const char* wheel; int code; const char* help; };
    const Case cases[] = {
        { "on", edgebar::Music, "Scroll to change the level (Shift: smaller steps). Click the button: on / off." },
        { "modifier", edgebar::Reverb, "Hold Cmd / Ctrl and scroll to change the level. Click the button: on / off." },
        { "off", edgebar::Music, "Click the button: on / off." },
        { "off", edgebar::Mic, "Scrolling stops at 100 %: scroll again to go higher. Click the button: on / off." },
        { "off", edgebar::Pad, "Click a pad to play it. The slider sets the pads' volume." },
        { "on", edgebar::Pad, "Click a pad to play it. Scroll over the Pad button for the pads' volume." },
        { "off", edgebar::Preset, "Click a preset to use it." },
        { "on", edgebar::Preset, "Scroll over the Preset button to move through the list, click a preset to use it." },
    };
    for (const auto& c : cases)
    {
        processor->parameters.state.setProperty ("edgeBarWheel", c.wheel, nullptr);
        EXPECT_EQ (open (c.code).helpText(), c.help) << c.wheel << " " << c.code;
    }

    // Karaoke and Score have a pill but no level row; the grip and the logo only a hint.
    for (int code : { (int) edgebar::Karaoke, (int) edgebar::Score })
    {
        auto& f = open (code);
        EXPECT_FALSE (f.pillBounds.isEmpty());
        EXPECT_TRUE (f.valueBounds.isEmpty() && f.sliderBounds.isEmpty()) << code;
    }
    auto& grip = open (EdgeBar::gripCode);
    EXPECT_EQ (grip.title(), "Drag to move");
    EXPECT_TRUE (grip.pillBounds.isEmpty());
    EXPECT_EQ (grip.getHeight(), grip.helpBounds.getBottom() + 14);
}

TEST_F (EdgeBarFlyoutTest, APresetListOfThirtyScrollsWithinItsEnds)
{
    std::vector<int> groups;
    // Five presets in group 0, seventeen in group 1 and eight in group 4. With a title before each
    // group, the titles fall on rows 0, 6 (1 + 5) and 24 (6 + 1 + 17).
    for (int i = 0; i < 30; ++i)
        groups.push_back (i < 5 ? 0 : i < 22 ? 1 : 4);
    auto list = entries ({});
    for (size_t i = 0; i < groups.size(); ++i)
        list.push_back ({ (int) i + 1, groups[i], "Preset " + juce::String ((int) i + 1), {}, {}, false });
    int current = 1;
    bar->getPresets = [list] { return list; };
    // Captured by reference, so a later assignment to current changes what the bar is told. The
    // list above is a copy and stays the same until getPresets is replaced.
    bar->getCurrentPreset = [&] { return current; };
    auto& f = open (edgebar::Preset);
    EXPECT_EQ (f.listRows.size(), 33u) << "three group titles";
    EXPECT_EQ (f.listRows[0].text, "Favourites");
    EXPECT_EQ (f.listRows[6].text, "Mirel presets");
    EXPECT_EQ (f.listRows[24].text, "My presets");
    EXPECT_EQ (f.listBounds.getHeight(), 300);
    // Titles take 24 px and presets 28 px, which makes 912 px of content. In a list 300 px high
    // the furthest scroll is therefore 612 px.
    EXPECT_EQ (f.listContentHeight, 3 * 24 + 30 * 28);
    EXPECT_EQ (f.listScroll, 0);
    EXPECT_EQ (f.currentPresetName(), "Preset 1");

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -0.5f;
    const auto inList = f.listBounds.getCentre();
    f.mouseWheelMove (eventAt (f, inList), wheel);
    EXPECT_EQ (f.listScroll, 100);
    // At 100 px a step, twenty more steps ask for 2000 px and stop at 612. The 4.0 upward then
    // asks for 800 px and stops at 0.
    for (int i = 0; i < 20; ++i)
        f.mouseWheelMove (eventAt (f, inList), wheel);
    EXPECT_EQ (f.listScroll, f.listContentHeight - 300);
    wheel.deltaY = 4.0f;
    f.mouseWheelMove (eventAt (f, inList), wheel);
    EXPECT_EQ (f.listScroll, 0);
    f.mouseWheelMove (eventAt (f, f.helpBounds.getCentre()), wheel);
    EXPECT_EQ (f.listScroll, 0) << "only over the list";

    // Opening with a preset far down scrolls its row 30 px below the top.
    current = 20;
    auto& again = open (edgebar::Preset);
    EXPECT_EQ (again.listScroll, again.rowTopOf (19) - 30);

    // Alternating groups repeat their titles; nothing matching reads "Custom sound".
    const auto alternating = entries ({ 0, 1, 0 });
    bar->getPresets = [alternating] { return alternating; };
    current = 99;
    // A title comes wherever the group differs from that of the preset before, not once per group.
    // The rows alternate between title and preset, which puts the third title on row 4.
    auto& small = open (edgebar::Preset);
    ASSERT_EQ (small.listRows.size(), 6u);
    EXPECT_EQ (small.listRows[4].text, "Favourites");
    EXPECT_EQ (small.currentPresetName(), "Custom sound");
    EXPECT_EQ (bar->getPresetRow(), -1);
    EXPECT_EQ (small.listBounds.getHeight(), small.listContentHeight);
}

TEST_F (EdgeBarFlyoutTest, RecShowsItsTimeAndTheSliderSetsLevels)
{
    processor->recorder.sampleRate = 48000.0;
    processor->recorder.recording = true;
    bar->timerCallback();
    auto& rec = open (edgebar::Rec);
    EXPECT_EQ (rec.title(), "Recording now");
    EXPECT_FALSE (rec.valueBounds.isEmpty());
    for (auto [seconds, text] : { std::pair<int, const char*> { 59, "00:59" }, { 60, "01:00" }, { 3600, "01:00:00" } })
    {
        // The text follows the sample count at each call, without reopening the flyout: 59 * 48000
        // samples read 00:59, and at 3600 s the hours are added.
        processor->recorder.samplesWritten = (juce::int64) seconds * 48000;
        EXPECT_EQ (rec.valueText(), text);
    }
    processor->recorder.recording = false;
    bar->timerCallback();

    // The Mic slider to the far right reaches the range end.
    auto& mic = open (edgebar::Mic);
    const auto y = mic.sliderBounds.getCentreY();
    mic.mouseDown (eventAt (mic, { mic.sliderBounds.getCentreX(), y }));
    mic.mouseDrag (eventAt (mic, { mic.sliderBounds.getRight() + 40, y }));
    mic.mouseUp (eventAt (mic, { mic.sliderBounds.getRight() + 40, y }));
    EXPECT_FLOAT_EQ (value ("MIC_VOLUME"), 150.0f);

    // An effect that is off switches on only when raised.
    quick().setToggle (QuickActions::Echo, false);
    QuickActions::setParameterValue (processor->parameters, "ECHO_MIX", 50.0f);
    auto& echo = open (edgebar::Echo);
    // The slider's track stops 7 px short of its bounds at each end, so a fifth of this width
    // stands for 20 and four fifths for 80. Positions are whole pixels, hence the tolerance of 1.
    const int left = echo.sliderBounds.getX() + 7, width = echo.sliderBounds.getWidth() - 14;
    echo.mouseDown (eventAt (echo, { left + width / 5, echo.sliderBounds.getCentreY() }));
    EXPECT_NEAR (value ("ECHO_MIX"), 20.0f, 1.0f);
    EXPECT_FALSE (quick().isToggleOn (QuickActions::Echo));
    echo.mouseDrag (eventAt (echo, { left + width * 4 / 5, echo.sliderBounds.getCentreY() }));
    EXPECT_NEAR (value ("ECHO_MIX"), 80.0f, 1.0f);
    EXPECT_TRUE (quick().isToggleOn (QuickActions::Echo));
    echo.mouseUp (eventAt (echo, {}));
    // Ends the running level change, so that undo is offered for the press and the drag together.
    // Undo then returns to 50 and to off, not to the 20 in between.
    bar->endLevelChange();
    EXPECT_FALSE (echo.undoBounds.isEmpty()) << "the drag is one change with its undo";
    echo.mouseDown (eventAt (echo, echo.undoBounds.getCentre()));
    EXPECT_FLOAT_EQ (value ("ECHO_MIX"), 50.0f);
    EXPECT_FALSE (quick().isToggleOn (QuickActions::Echo));

    // The grip's flyout ignores clicks.
    auto& grip = open (EdgeBar::gripCode);
    for (auto p : { grip.headerBounds.getCentre(), grip.helpBounds.getCentre() })
        grip.mouseDown (eventAt (grip, p));
    EXPECT_EQ (bar->getLastChange().type, EdgeBar::None);
}

TEST_F (EdgeBarFlyoutTest, TheChangeRowSitsUnderTheHelpOrAboveTheHeaderWhenOpeningUpward)
{
    quick().setToggle (QuickActions::Music, true);
    bar->clickButton (edgebar::Music);
    // The same reference is used below after the flyout was closed and opened again, so the test
    // relies on the bar keeping one flyout object.
    auto& f = *bar->getFlyout();
    EXPECT_EQ (f.changeText, "Background music turned off");
    EXPECT_GT (f.undoBounds.getY(), f.helpBounds.getBottom());
    EXPECT_EQ (f.separatorY, f.helpBounds.getBottom() + 11);
    EXPECT_EQ (f.getHeight(), f.changeTextBounds.getBottom() + 14);

    dock ("bottom");
    EXPECT_TRUE (bar->flyoutOpensUpward());
    // Reopening gives a flyout without the change row, whose height is then the one to grow from.
    bar->closeFlyout();
    bar->openFlyout (edgebar::Music);
    const auto before = bar->getFlyout()->getBounds();
    EXPECT_EQ (before.getBottom(), bar->getScreenBounds().getY() - 10);
    bar->clickButton (edgebar::Music);
    EXPECT_LT (f.undoBounds.getBottom(), f.headerBounds.getY());
    // When opening upward, the change row takes the place at the top, under 14 px of padding, and
    // the flyout's bottom edge stays 10 px above the bar.
    EXPECT_EQ (f.undoBounds.getY(), 14);
    const auto after = f.getBounds();
    EXPECT_GT (after.getHeight(), before.getHeight());
    EXPECT_EQ (after.getBottom(), before.getBottom()) << "grows upward";
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, 1280, 800).contains (after));
}

TEST_F (EdgeBarFlyoutTest, FlyoutsOpenBesideTheirItemOnEveryEdgeAndStayInside)
{
    const juce::Point<int> size (260, 200);
    // Docks the bar and checks that the flyout is centred on the Tune item along the bar, using
    // half of 260 or of 200 px. Both rectangles go back to the caller, which checks the 10 px gap
    // on the side that differs per edge.
    auto check = [&] (const char* edge) {
        dock (edge);
        const auto b = bar->getScreenBounds();
        const auto r = bar->itemScreenBounds (edgebar::Tune);
        const auto p = bar->flyoutBounds (size, edgebar::Tune);
        SCOPED_TRACE (edge);
        if (bar->isVertical())
            EXPECT_EQ (p.getY(), r.getY() + r.getHeight() / 2 - 100);
        else
            EXPECT_EQ (p.getX(), r.getX() + r.getWidth() / 2 - 130);
        return std::pair { b, p };
    };
    auto [rb, rp] = check ("right");
    EXPECT_EQ (rp.getRight(), rb.getX() - 10);
    auto [lb, lp] = check ("left");
    EXPECT_EQ (lp.getX(), lb.getRight() + 10);
    auto [tb, tp] = check ("top");
    EXPECT_EQ (tp.getY(), tb.getBottom() + 10);
    auto [bb, bp] = check ("bottom");
    EXPECT_EQ (bp.getBottom(), bb.getY() - 10);

    // Free bars open toward the middle of their display.
    auto& state = processor->parameters.state;
    state.setProperty ("edgeBarEdge", "free", nullptr);
    // X 900 is right of the display's middle at 640, so the flyout has more room on the bar's
    // left.
    state.setProperty ("edgeBarFree", "900 500 v", nullptr);
    bar->relayout();
    bar->placeOnScreen();
    auto p = bar->flyoutBounds (size, edgebar::Tune);
    EXPECT_EQ (p.getRight(), bar->getScreenBounds().getX() - 10) << "right half opens left";
    state.setProperty ("edgeBarFree", "100 20 h", nullptr);
    bar->relayout();
    bar->placeOnScreen();
    EXPECT_FALSE (bar->flyoutOpensUpward());
    p = bar->flyoutBounds (size, edgebar::Talk);
    EXPECT_EQ (p.getY(), bar->getScreenBounds().getBottom() + 10);
    EXPECT_GE (p.getX(), 0) << "kept inside the area";

    // Larger than the area: the area's size.
    EXPECT_EQ (bar->flyoutBounds ({ 2000, 1000 }, edgebar::Tune), juce::Rectangle<int> (0, 0, 1280, 800));
}

TEST_F (EdgeBarFlyoutTest, TheFlyoutClosesAQuarterSecondAfterTheMouseLeft)
{
    bar->setHoverItem (edgebar::Tune);
    clockMs += 200.0;
    bar->timerCallback();
    EXPECT_EQ (bar->getFlyoutCode(), -1) << "not before 300 ms";
    clockMs += 100.0;
    pointer = bar->itemScreenBounds (edgebar::Tune).getCentre();
    bar->timerCallback();
    ASSERT_EQ (bar->getFlyoutCode(), (int) edgebar::Tune);
    EXPECT_TRUE (bar->getFlyout()->isVisible());

    auto tick = [&] (double ms) {
        clockMs += ms;
        bar->timerCallback();
    };
    tick (1000.0);
    EXPECT_TRUE (bar->getFlyout()->isVisible()) << "mouse on its item";
    pointer = bar->getFlyout()->getScreenBounds().getCentre();
    tick (1000.0);
    EXPECT_TRUE (bar->getFlyout()->isVisible()) << "mouse on the flyout";

    bar->setHoverItem (-1);
    pointer = { 5, 5 };
    buttonDown = true;
    // 400 ms is longer than the closing delay, so only the pressed button can be holding the
    // flyout open.
    tick (33.0);
    tick (400.0);
    EXPECT_TRUE (bar->getFlyout()->isVisible()) << "a button is down";
    buttonDown = false;
    // The bar can notice at this tick that nothing holds the flyout any more. Even counted from
    // the release, the next check comes after 233 ms, still under 250. The last step makes it 283
    // ms, or 250 from this tick, and the flyout closes.
    tick (33.0);
    tick (200.0);
    EXPECT_TRUE (bar->getFlyout()->isVisible());
    tick (50.0);
    EXPECT_FALSE (bar->getFlyout()->isVisible());
    EXPECT_EQ (bar->getFlyoutCode(), -1);
}
} // namespace
