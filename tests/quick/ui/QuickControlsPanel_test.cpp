/*
 * Drives a QuickControlsPanel with synthetic mouse events and direct calls, then checks the result
 * through the processor's parameters, its QuickActions object and the panel's own getters. The
 * fixture replaces the display of menus with a recorder, so a test can read the ChoiceMenu that
 * would be shown and answer it through the stored callback or cardMenuChosen. The panel is mostly
 * driven without a window; the idle paint test puts it on the desktop and runs the message loop.
 * The count of changes and the list of menus grow through a test, so the order of the presses
 * matters to the numbers checked.
 */
#include "quick/ui/QuickControlsPanel.h"

#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "PresetParameterLists.h"
#include "ProcessorHarness.h"
#include "support/InstalledLookAndFeel.h"
#include "support/ScreenInput.h"
#include "support/SyntheticMouse.h"
#include "ui/StudioModal.h"
#include "support/XServerWithoutWindowManager.h"

#include <gtest/gtest.h>

namespace
{
using Kind = QuickControlsPanel::HitKind;

class QuickControlsPanelTest : public mireltest::InstalledLookAndFeel
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, yet TearDown still runs afterwards, with
        // processor, modal and panel all null.
        if (! xserver.available())
            GTEST_SKIP() << "no private X server: " << xserver.problem();
        InstalledLookAndFeel::SetUp();
        // The file goes before the processor is built, so settings saved by an earlier test, such
        // as the talk menu one, are no longer on disk by then.
        QuickActions::quickControlsFile().deleteFile();
        processor = ProcessorHarness::make();
        // Titles and labels are compared as literal text ("Mic", "Voice EQ"), so the language is
        // set before the panel is built.
        i18n::applyTranslation (true);
        modal = std::make_unique<StudioModal> (lf);
        makePanel (416);
    }

    void TearDown() override
    {
        // The panel was built on the modal and the processor, so it goes first. The message loop
        // then runs briefly while the processor still exists, which lets messages already posted
        // be delivered before their target may be gone.
        panel.reset();
        modal.reset();
        mireltest::runMessageLoopFor (20);
        processor.reset();
        InstalledLookAndFeel::TearDown();
    }

    // May be called again within a test to get another width. The new panel is built before the
    // old one is destroyed, and the callbacks are set anew because they belong to the panel; menus
    // and changed keep what they had.
    void makePanel (int width)
    {
        panel = std::make_unique<QuickControlsPanel> (*processor, lf, *modal);
        panel->setBounds (0, 0, width, 82);
        // The menu is copied, so it can be read after the press that opened it. There is one
        // callback slot: menuCallback answers the latest menu, and an earlier one can no longer be
        // answered.
        panel->showMenu = [this] (const ChoiceMenu& menu, std::function<void (int)> callback) {
            menus.push_back (menu);
            menuCallback = std::move (callback);
        };
        panel->onChanged = [this] { ++changed; };
    }

    QuickActions& quick() { return *processor->quickActions; }
    float value (const char* id) { return processor->parameters.getRawParameterValue (id)->load(); }
    // Takes the value in the parameter's own units, as value() returns it. setValueNotifyingHost
    // expects 0 to 1, hence the conversion.
    void set (const char* id, float plain)
    {
        auto* p = processor->parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    // Half of a 60 pixel card is 30 pixels from its right edge, clear of the menu corner that
    // starts 20 pixels from it, so a press here hits the card itself.
    juce::Point<int> centreOf (int kind) { return panel->getCardBounds (kind).getCentre().withY (40); }
    // Calls mouseDown directly, so hitTest is not asked first and no mouse-up follows. State the
    // panel keeps from one press is still there at the next.
    void press (juce::Point<int> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        panel->mouseDown (mireltest::mouseEventAt (*panel, p.x, p.y, mods));
    }

    // Returns the first choice with this id in any section, or null if there is none. The pointer
    // goes into the menu passed in, so with a temporary menu it must be used within the same
    // expression.
    const MenuChoice* findChoice (const ChoiceMenu& menu, int id)
    {
        for (auto& section : menu.sections)
            for (auto& c : section.choices)
                if (c.id == id)
                    return &c;
        return nullptr;
    }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<StudioModal> modal;
    std::unique_ptr<QuickControlsPanel> panel;
    std::vector<ChoiceMenu> menus;
    std::function<void (int)> menuCallback;
    int changed = 0;
};

// At 416 pixels the row adds up exactly: margins of 8 on both sides, six cards of 60 and five gaps
// of 8 (16 + 360 + 40).
TEST_F (QuickControlsPanelTest, CardsAndSwitchAreLaidOutAt416Pixels)
{
    // getCardBounds takes the toggle kind and not a position, so this array is what fixes the
    // order from left to right.
    const int order[] = { QuickActions::Music, QuickActions::Mic, QuickActions::Tune,
                          QuickActions::Reverb, QuickActions::Echo, QuickActions::Harmony };
    const int xs[] = { 8, 76, 144, 212, 280, 348 };
    for (int j = 0; j < 6; ++j)
    {
        SCOPED_TRACE (j);
        EXPECT_EQ (panel->getCardBounds (order[j]), juce::Rectangle<int> (xs[j], 28, 60, 46));
    }
    EXPECT_EQ (panel->getCardBounds (QuickActions::Harmony).getRight(), 408);

    const auto sw = panel->getSwitchBounds();
    EXPECT_EQ (sw.getY(), 0);
    EXPECT_EQ (sw.getHeight(), 20);
    // 208 is half of 416; the one pixel of tolerance leaves room for rounding when the switch has
    // an odd width.
    EXPECT_NEAR (sw.getCentreX(), 208, 1);
    EXPECT_GT (sw.getWidth(), 84);
    EXPECT_EQ (panel->hitAt ({ sw.getX() + 2, 10 }).index, 0);
    EXPECT_EQ (panel->hitAt ({ sw.getRight() - 2, 10 }).index, 1);

    // The menu corner: [right - 20, right - 4) by [32, 45].
    const auto card = panel->getCardBounds (QuickActions::Tune);
    // The Tune card ends at x 204 here, so the corner covers x 184 to 199 and y 32 to 45. Each row
    // sits on or one step beyond an edge; points just outside still belong to the card.
    const struct { int dx, y; Kind kind; } corners[] = {
        { -20, 32, Kind::CardMenu }, { -5, 45, Kind::CardMenu }, { -21, 32, Kind::Card }, { -4, 40, Kind::Card },
        { -10, 31, Kind::Card }, { -10, 46, Kind::Card },
    };
    for (const auto& c : corners)
    {
        const auto hit = panel->hitAt ({ card.getRight() + c.dx, c.y });
        EXPECT_EQ (hit.kind, c.kind) << c.dx << ", " << c.y;
        EXPECT_EQ (hit.index, (int) QuickActions::Tune);
    }
    // Music ends at 68 and Mic starts at 76, so x 72 lies in the gap.
    EXPECT_EQ (panel->hitAt ({ 72, 50 }).kind, Kind::None) << "the gap between cards";

    // (900 - 16 - 40) / 6 is 140 with 4 pixels left over. The last card must still end at the
    // margin, 892, so the remainder may not pile up at the right edge.
    makePanel (900);
    EXPECT_EQ (panel->getCardBounds (QuickActions::Music), juce::Rectangle<int> (8, 28, 140, 46));
    EXPECT_EQ (panel->getCardBounds (QuickActions::Harmony).getRight(), 892);
}

// Where hitTest returns false, JUCE offers the click to whatever lies behind the panel. The gaps
// between cards must return true, since a press there goes to the background callbacks.
TEST_F (QuickControlsPanelTest, ClicksPassThroughTheTopStripAndTheGivenAreasAndTheBackgroundMovesTheWindow)
{
    const auto sw = panel->getSwitchBounds();
    // The area overlaps the Tune card, which starts at x 144: the point 150, 65 passes through
    // while 150, 40 on the same card does not.
    panel->passThroughAreas.add ({ 140, 60, 40, 20 });
    EXPECT_FALSE (panel->hitTest (4, 5));
    EXPECT_FALSE (panel->hitTest (sw.getRight() + 4, 9));
    EXPECT_TRUE (panel->hitTest (sw.getCentreX(), 5));
    EXPECT_FALSE (panel->hitTest (150, 65));
    EXPECT_TRUE (panel->hitTest (150, 40));
    EXPECT_TRUE (panel->hitTest (72, 50));

    int downs = 0, drags = 0;
    panel->onBackgroundMouseDown = [&] (const juce::MouseEvent&) { ++downs; };
    panel->onBackgroundMouseDrag = [&] (const juce::MouseEvent&) { ++drags; };
    press ({ 72, 50 });
    panel->mouseDrag (mireltest::mouseEventAt (*panel, { 90.0f, 55.0f }, juce::ModifierKeys::leftButtonModifier, { 72.0f, 50.0f }, true));
    EXPECT_EQ (downs, 1);
    EXPECT_EQ (drags, 1);

    // No mouse-up came after the left press, so this press must itself end the background drag
    // that was under way.
    press ({ 72, 50 }, juce::ModifierKeys::rightButtonModifier);
    panel->mouseDrag (mireltest::mouseEventAt (*panel, { 90.0f, 55.0f }, juce::ModifierKeys::rightButtonModifier, { 72.0f, 50.0f }, true));
    // The drag event below still carries the gap point 72, 50, so what counts is where the panel
    // received its last press, not the position named by the drag.
    press (centreOf (QuickActions::Tune));
    panel->mouseDrag (mireltest::mouseEventAt (*panel, { 90.0f, 55.0f }, juce::ModifierKeys::leftButtonModifier, { 72.0f, 50.0f }, true));
    EXPECT_EQ (downs, 1);
    EXPECT_EQ (drags, 1) << "a right press or a press on a card is no background press";
}

// A left press on a card toggles it and a right press opens a menu. For Mic and Music the right
// press goes to onRoutingMenu instead, and holding shift brings up the card menu; Echo shows its
// card menu without shift.
TEST_F (QuickControlsPanelTest, MouseSwitchesCardsOpensMenusAndSetsTalk)
{
    // The starting state is read and not assumed, so the check holds whether Reverb starts on or
    // off.
    const bool reverbOn = quick().isToggleOn (QuickActions::Reverb);
    press (centreOf (QuickActions::Reverb));
    EXPECT_NE (quick().isToggleOn (QuickActions::Reverb), reverbOn);
    EXPECT_EQ (changed, 1);

    juce::Array<int> routing;
    panel->onRoutingMenu = [&] (QuickActions::Toggle t) { routing.add (t); };
    press (centreOf (QuickActions::Mic), juce::ModifierKeys::rightButtonModifier);
    press (centreOf (QuickActions::Music), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (routing, (juce::Array<int> { QuickActions::Mic, QuickActions::Music }));
    EXPECT_TRUE (menus.empty());

    press (centreOf (QuickActions::Mic), juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::shiftModifier);
    ASSERT_EQ (menus.size(), 1u);
    EXPECT_EQ (menus.back().title, "Mic");
    ASSERT_NE (findChoice (menus.back(), 80), nullptr);
    EXPECT_EQ (findChoice (menus.back(), 80)->label, "Voice EQ");
    juce::Array<bool> eq;
    // The argument tells whether the music EQ is wanted, so the choice from the Mic card must pass
    // false.
    panel->onOpenEq = [&] (bool music) { eq.add (music); };
    menuCallback (80);
    EXPECT_EQ (eq, juce::Array<bool> { false });

    press (centreOf (QuickActions::Echo), juce::ModifierKeys::rightButtonModifier);
    // 10 pixels in from the right and 8 down from the top is y 36, inside the menu corner, so this
    // left press opens the menu.
    const auto corner = panel->getCardBounds (QuickActions::Harmony).getTopRight().translated (-10, 8);
    press (corner);
    ASSERT_EQ (menus.size(), 3u);
    EXPECT_EQ (menus[1].title, "Echo");
    EXPECT_EQ (menus[2].title, "Harmony");
    // Still the two entries from the plain right presses: neither shift on Mic nor the press on
    // Echo went to the routing menu.
    EXPECT_EQ (routing.size(), 2);

    const auto sw = panel->getSwitchBounds();
    // The count rises by three over the next three presses, although just two of them change the
    // talk state.
    const int changesBefore = changed;
    press ({ sw.getRight() - 6, 10 });
    EXPECT_TRUE (quick().isTalking());
    press ({ sw.getRight() - 6, 10 });
    EXPECT_TRUE (quick().isTalking()) << "the selected half changes nothing";
    press ({ sw.getX() + 6, 10 });
    EXPECT_FALSE (quick().isTalking());
    EXPECT_EQ (changed, changesBefore + 3);
    press ({ sw.getX() + 6, 10 }, juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ (menus.size(), 4u);
    EXPECT_EQ (menus.back().title, "Talk");

    const int beforeExpand = changed;
    panel->setExpanded (false);
    panel->setExpanded (false);
    EXPECT_FALSE (panel->isExpanded());
    EXPECT_EQ (changed, beforeExpand + 1) << "only a change of the flag is reported";
}

// Turning up switches an off card on as well as raising its level; turning down lowers the level
// and leaves the card off.
TEST_F (QuickControlsPanelTest, WheelTurnsTheLevelAndSwitchesAnOffCardOn)
{
    quick().setToggle (QuickActions::Reverb, false);
    set (ParamIDs::REVERB_MIX, 30.0f);
    juce::MouseWheelDetails wheel {};
    // A small turn must still move the level by at least one unit, from 30 to 31 or more.
    wheel.deltaY = 0.05f;
    panel->mouseWheelMove (mireltest::mouseEventAt (*panel, centreOf (QuickActions::Reverb).x, 40), wheel);
    EXPECT_TRUE (quick().isToggleOn (QuickActions::Reverb));
    EXPECT_GE (value (ParamIDs::REVERB_MIX), 31.0f);

    quick().setToggle (QuickActions::Reverb, false);
    const float before = value (ParamIDs::REVERB_MIX);
    wheel.deltaY = -0.05f;
    panel->mouseWheelMove (mireltest::mouseEventAt (*panel, centreOf (QuickActions::Reverb).x, 40), wheel);
    EXPECT_FALSE (quick().isToggleOn (QuickActions::Reverb));
    EXPECT_LT (value (ParamIDs::REVERB_MIX), before);

    const float echo = value (ParamIDs::ECHO_MIX);
    // Ten times the earlier turn, so a wheel event wrongly passed on to Echo would show clearly.
    wheel.deltaY = 0.5f;
    panel->mouseWheelMove (mireltest::mouseEventAt (*panel, 72, 50), wheel);
    EXPECT_EQ (value (ParamIDs::ECHO_MIX), echo) << "nothing outside the cards";
}

// Parameters keep their values from row to row. Rows that share a parameter therefore expect
// different values: Natural gives 1, Hard Tune 2 and Classic 0, so a choice that wrote nothing
// would fail on what the row before had left.
TEST_F (QuickControlsPanelTest, MenuChoicesSetTheirParameters)
{
    struct Row
    {
        const char* name;
        int kind, id;
        const char* param;
        float expected;
        const char* switchParam; // null: the switch is left as it was
    };
    const Row rows[] = {
        { "harmony Strong", QuickActions::Harmony, 22, ParamIDs::HARMONY_MIX, 75.0f, nullptr },
        { "harmony Soft", QuickActions::Harmony, 20, ParamIDs::HARMONY_MIX, 30.0f, nullptr },
        { "Octave Up", QuickActions::Harmony, 14, ParamIDs::HARMONY_VOICE, 4.0f, ParamIDs::HARMONY_ON },
        { "echo Medium", QuickActions::Echo, 41, ParamIDs::ECHO_MIX, 22.0f, ParamIDs::ECHO_ON },
        { "echo Strong", QuickActions::Echo, 42, ParamIDs::ECHO_MIX, 38.0f, ParamIDs::ECHO_ON },
        { "Plate", QuickActions::Reverb, 52, ParamIDs::REVERB_MODE, 2.0f, ParamIDs::REVERB_ON },
        { "Lush Echo", QuickActions::Reverb, 53, ParamIDs::REVERB_MODE, 3.0f, ParamIDs::REVERB_ON },
        { "tune Medium", QuickActions::Tune, 71, ParamIDs::AUTOTUNE_AMOUNT, 75.0f, ParamIDs::TUNE_ON },
        { "Natural", QuickActions::Tune, 60, ParamIDs::AUTOTUNE_MODE, 1.0f, ParamIDs::TUNE_ON },
        { "Hard Tune", QuickActions::Tune, 62, ParamIDs::AUTOTUNE_MODE, 2.0f, ParamIDs::TUNE_ON },
        { "Classic", QuickActions::Tune, 61, ParamIDs::AUTOTUNE_MODE, 0.0f, ParamIDs::TUNE_ON },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Without this, echo Strong would pass its switch check on the switch that echo Medium had
        // just turned on.
        for (int kind = QuickActions::Tune; kind <= QuickActions::Echo; ++kind)
            quick().setToggle (kind, false);
        panel->cardMenuChosen (row.kind, row.id);
        EXPECT_FLOAT_EQ (value (row.param), row.expected);
        if (row.switchParam != nullptr)
            EXPECT_GT (value (row.switchParam), 0.5f);
        else
            EXPECT_FALSE (quick().isToggleOn (row.kind));
        // Choosing a tune mode also sets the knobs that tuneModeParameters lists for it. The
        // expected value doubles as the mode number, which does not follow the order of the ids:
        // 61 is mode 0 and 60 is mode 1.
        if (row.kind == QuickActions::Tune && row.id >= 60 && row.id <= 62)
        {
            for (const auto& knob : tuneModeParameters ((int) row.expected))
                EXPECT_FLOAT_EQ (value (knob.id.toRawUTF8()), knob.value) << knob.id;
        }
    }
}

// Medium is 75, and the tick moves just above 62.5 and 87.5, the points midway to 50 and 100. A
// value exactly between two steps ticks the lower one, and a value below all steps ticks the
// lowest.
TEST_F (QuickControlsPanelTest, MenusTickTheNearestStepAndOfferRemoveOnlyWithAKey)
{
    const struct { float amount; int ticked; } ticks[] = { { 62.5f, 70 }, { 63.0f, 71 }, { 88.0f, 72 }, { 87.5f, 71 }, { 10.0f, 70 } };
    for (const auto& t : ticks)
    {
        set (ParamIDs::AUTOTUNE_AMOUNT, t.amount);
        const auto menu = panel->makeCardMenu (QuickActions::Tune);
        // Checks all three ids, so a second tick left on another step fails too.
        for (int id = 70; id <= 72; ++id)
            EXPECT_EQ (findChoice (menu, id)->ticked, id == t.ticked) << t.amount << " " << id;
    }
    set (ParamIDs::AUTOTUNE_MODE, 2.0f);
    EXPECT_TRUE (findChoice (panel->makeCardMenu (QuickActions::Tune), 62)->ticked);

    // Choice 1 shows the current key as its detail and choice 2 removes it. A menu is a snapshot,
    // so it has to be made again after the key is gone to show "None" and the disabled entry.
    auto menu = panel->makeCardMenu (QuickActions::Reverb);
    EXPECT_EQ (findChoice (menu, 1)->detail, "Ctrl+Alt+V");
    EXPECT_TRUE (findChoice (menu, 2)->enabled);
    panel->cardMenuChosen (QuickActions::Reverb, 2);
    EXPECT_EQ (quick().toggleKeys[QuickActions::Reverb].getKeyCode(), 0);
    menu = panel->makeCardMenu (QuickActions::Reverb);
    EXPECT_EQ (findChoice (menu, 1)->detail, "None");
    EXPECT_FALSE (findChoice (menu, 2)->enabled);

    quick().talkKey = {};
    EXPECT_FALSE (findChoice (panel->makeTalkMenu(), 2)->enabled);
}

// Each choice must reach the file before talkMenuChosen returns, as no message loop runs between
// the choice and the reading.
TEST_F (QuickControlsPanelTest, TalkMenuChoicesAreSavedToTheQuickControlsFile)
{
    // The saved number is the id less 10, so 11 is saved as 1. With 10 last, its 0 has to replace
    // the 2 saved just before; a missing attribute would read as -1.
    for (int id : { 11, 12, 10 })
    {
        panel->talkMenuChosen (id);
        const auto menu = panel->makeTalkMenu();
        for (int other : { 10, 11, 12 })
            EXPECT_EQ (findChoice (menu, other)->ticked, other == id);
        auto xml = juce::parseXML (QuickActions::quickControlsFile());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getIntAttribute ("talkMusic", -1), id - 10);
    }
    panel->talkMenuChosen (2);
    EXPECT_EQ (quick().talkKey.getKeyCode(), 0);
    EXPECT_EQ (findChoice (panel->makeTalkMenu(), 1)->detail, "None");
}

// Between 30, 50 and 75 the midpoints are 40 and 62.5: 40 stays on step 0 and 40.5 moves to step
// 1. Values outside the range, such as -5 and 100, go to the nearest end.
TEST_F (QuickControlsPanelTest, NearestStepGivesTiesToTheLowerStep)
{
    const struct { float v; int step; } rows[] = { { 30, 0 }, { 40, 0 }, { 40.5f, 1 }, { 62.5f, 1 }, { 63, 2 }, { 100, 2 }, { -5, 0 } };
    for (const auto& r : rows)
        EXPECT_EQ (QuickControlsPanel::nearestStep (r.v, 30, 50, 75), r.step) << r.v;
}

// Follows the meter with a second calculation of the same rules, one step per updateMeters call.
// No message loop runs here, so no timer callback can slip in an extra step and shift the two
// apart.
TEST_F (QuickControlsPanelTest, MetersRiseFallAndHoldTheirPeaksByTheConstants)
{
    set (ParamIDs::ECHO_MIX, 100.0f);
    quick().setToggle (QuickActions::Echo, true);
    panel->updateMeters();
    EXPECT_FLOAT_EQ (panel->getLevel (QuickActions::Echo), 1.0f) << "the first update jumps to the targets";
    panel->updateMeters(); // level at the peak: held from here

    set (ParamIDs::ECHO_MIX, 0.0f);
    float level = 1.0f, peak = 1.0f, decay = 0.004f;
    int hold = 8;
    for (int tick = 0; tick < 40; ++tick)
    {
        panel->updateMeters();
        // Each tick closes 15% of the distance to the target, so the level is 0.85 after the
        // first. It would approach 0 without reaching it; below 0.002 it is set to 0, which
        // happens on the 39th tick.
        level += (0.0f - level) * 0.15f;
        if (std::abs (level) < 0.002f)
            level = 0.0f;
        // The hold count runs from 8 to 0 over ticks 0 to 7, and the peak starts to fall on tick
        // 8. The decay grows before it is used, so the first drop is 0.0058 and the peak becomes
        // 0.9942. The peak may not fall below the level.
        if (hold < 1)
        {
            decay = std::min (decay + 0.0018f, 0.026f);
            peak = std::max (peak - decay, level);
        }
        else
        {
            --hold;
        }
        EXPECT_NEAR (panel->getLevel (QuickActions::Echo), level, 1.0e-5f) << tick;
        EXPECT_NEAR (panel->getPeak (QuickActions::Echo), peak, 1.0e-5f) << tick;
        if (tick < 8)
        {
            EXPECT_FLOAT_EQ (panel->getPeak (QuickActions::Echo), 1.0f) << "held for 8 ticks";
        }
    }
    EXPECT_NEAR (decay, 0.026f, 1.0e-6f) << "the decay reached its cap";

    // Rising uses a faster factor, 0.36 against 0.15 for falling. The level is 0 by now, so one
    // update towards 0.5 gives 0.18.
    set (ParamIDs::ECHO_MIX, 50.0f);
    panel->updateMeters();
    EXPECT_NEAR (panel->getLevel (QuickActions::Echo), 0.36f * 0.5f + (1.0f - 0.36f) * level, 1.0e-5f);
}

// While talk holds the music down, the text shows both the volume to go back to and the lowered
// one. Setting the volume by other means ends the hold, even though talk is still on.
TEST_F (QuickControlsPanelTest, MusicHeldByTalkShowsTheRestoreAndThePreviewDimsAbove15Percent)
{
    set (ParamIDs::MUSIC_VOLUME, 72.0f);
    quick().talkMusic = QuickActions::TurnDown;
    quick().setTalking (true);
    EXPECT_EQ (panel->valueText (QuickActions::Music), juce::String (juce::CharPointer_UTF8 ("72 \xe2\x86\x92 15%")));
    EXPECT_TRUE (quick().isHeldByTalk (QuickActions::Music));
    set (ParamIDs::MUSIC_VOLUME, 40.0f);
    EXPECT_FALSE (quick().isHeldByTalk (QuickActions::Music));
    EXPECT_EQ (panel->valueText (QuickActions::Music), "40%");
    quick().setTalking (false);

    const auto sw = panel->getSwitchBounds();
    // Talk is off again, so resting the mouse on the right half of the switch previews what
    // talking would do.
    panel->mouseMove (mireltest::mouseEventAt (*panel, sw.getRight() - 6, 10));
    ASSERT_EQ (panel->getHover().kind, Kind::Switch);
    // Talk turns the music down to 15%, so a volume of 15 would not change and is not dimmed,
    // while 16 is. With Leave, talk does not touch the music and nothing is dimmed.
    set (ParamIDs::MUSIC_VOLUME, 15.0f);
    EXPECT_FALSE (panel->isDimmedByTalkPreview (QuickActions::Music));
    set (ParamIDs::MUSIC_VOLUME, 16.0f);
    EXPECT_TRUE (panel->isDimmedByTalkPreview (QuickActions::Music));
    EXPECT_FALSE (panel->isDimmedByTalkPreview (QuickActions::Mic));
    quick().talkMusic = QuickActions::Leave;
    EXPECT_FALSE (panel->isDimmedByTalkPreview (QuickActions::Music));

    quick().setToggle (QuickActions::Mic, false);
    EXPECT_EQ (panel->valueText (QuickActions::Mic), "Off");
}

// Counts how often the panel's area is drawn on a real window: some time to settle, then two
// seconds in which the count may not move.
TEST_F (QuickControlsPanelTest, AnIdlePanelOnAWindowPaintsOnlyOnce)
{
    // host and overlay are locals and own no children. They are destroyed at the end of the test,
    // before TearDown destroys the panel, and JUCE detaches children when a parent goes.
    struct Host : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    } host;
    struct Counting : juce::Component
    {
        void paint (juce::Graphics&) override { ++paints; }
        int paints = 0;
    };
    // A paint of the panel paints its parent's area too; counting the host's child after it
    // counts each time the panel's area is drawn.
    Counting overlay;
    overlay.setInterceptsMouseClicks (false, false);
    host.setBounds (80, 80, 416, 82);
    host.addAndMakeVisible (*panel);
    overlay.setBounds (panel->getBounds());
    host.addAndMakeVisible (overlay);
    host.addToDesktop (0);
    host.setVisible (true);
    // The first paint may take a while to arrive, so this waits for it; the 300 ms after it take
    // in further paints caused by the window opening.
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return overlay.paints > 0; }, 10000));
    mireltest::runMessageLoopFor (300);
    const int settled = overlay.paints;
    mireltest::runMessageLoopFor (2000);
    EXPECT_EQ (overlay.paints, settled);

    // A steady count would also result if nothing were being counted, so a change must raise it.
    // The toggle is set on QuickActions and not through the panel, which has to pick the change up
    // itself.
    quick().setToggle (QuickActions::Echo, ! quick().isToggleOn (QuickActions::Echo));
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return overlay.paints > settled; }, 5000)) << "a change does repaint";
    host.removeFromDesktop();
}
} // namespace
