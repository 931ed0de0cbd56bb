/*
 * Checks the edge bar's settings, kept as properties in the processor's parameter state, and the
 * functions that turn them into positions, screen areas and texts. The fixture tests build a fresh
 * processor, put raw properties in its state or call a write function, and compare what the read
 * functions or the stored text then give. The plain tests need no processor: they pass placements,
 * displays and numbers straight in and compare with values worked out by hand.
 */
#include "quick/EdgeBarSettings.h"

#include "ProcessorHarness.h"
#include "quick/ui/EdgeBar.h"
#include "ui/PopupCardDrawing.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace
{
using namespace edgebar;

class EdgeBarSettingsTest : public ::testing::Test
{
protected:
    std::unique_ptr<LarimonAudioProcessor> processor = ProcessorHarness::make();
    // A ValueTree is a counted handle, so the copy returned here shares the processor's data, and
    // a property set on it is seen by the read functions.
    juce::ValueTree tree() { return processor->parameters.state; }
    LarimonAudioProcessor& p() { return *processor; }
};

std::vector<int> defaultButtons() { return { Talk, Music, Mic, Tune, Reverb, Echo, Harmony, Preset, Pad, Rec }; }

TEST_F (EdgeBarSettingsTest, WithoutPropertiesEveryReadGivesItsDefault)
{
    EXPECT_EQ (readEdgeBarPlacement (p()), (Placement { Right, Centre, -1, -1, true }));
    EXPECT_EQ (readEdgeBarSize (p()), 1);
    EXPECT_FALSE (readEdgeBarLabels (p()));
    EXPECT_FLOAT_EQ (readEdgeBarOpacity (p()), 0.8f);
    EXPECT_EQ (readEdgeBarButtons (p()), defaultButtons());
    EXPECT_EQ (readEdgeBarWheel (p()), WheelOn);
}

TEST_F (EdgeBarSettingsTest, StoredTextsReadByTheirRules)
{
    struct Case
    {
        const char* property;
        juce::var value;
        std::function<void (LarimonAudioProcessor&)> check;
    };
    // An unknown edge or align text falls back to the default, and case matters. The free text
    // needs three tokens split by single spaces; h alone means horizontal, so hh and x read as
    // vertical. --5 gets through and reads as 0, and 99999999999 stops at INT_MAX. Button lists
    // come back in the bar's own order without unknown or repeated keys; the space in " talk"
    // makes it unknown.
    const std::vector<Case> cases {
        { "edgeBarEdge", "Left", [] (auto& q) { EXPECT_EQ (readEdgeBarPlacement (q).edge, Right); } },
        { "edgeBarEdge", "bottom", [] (auto& q) { EXPECT_EQ (readEdgeBarPlacement (q).edge, Bottom); } },
        { "edgeBarAlign", "middle", [] (auto& q) { EXPECT_EQ (readEdgeBarPlacement (q).align, Centre); } },
        { "edgeBarAlign", "end", [] (auto& q) { EXPECT_EQ (readEdgeBarPlacement (q).align, End); } },
        { "edgeBarFree", "10 20", [] (auto& q) { EXPECT_EQ (readEdgeBarPlacement (q), (Placement { Right, Centre, -1, -1, true })); } },
        { "edgeBarFree", "1e3 5 v", [] (auto& q) { EXPECT_EQ (readEdgeBarPlacement (q), (Placement { Right, Centre, -1, -1, true })); } },
        { "edgeBarFree", "-5 -7 h", [] (auto& q) { EXPECT_EQ (readEdgeBarPlacement (q), (Placement { Right, Centre, -5, -7, false })); } },
        { "edgeBarFree", "10  20 h", [] (auto& q) { EXPECT_EQ (readEdgeBarPlacement (q), (Placement { Right, Centre, -1, -1, true })); } },
        { "edgeBarFree", "--5 7 hh", [] (auto& q) { EXPECT_EQ (readEdgeBarPlacement (q), (Placement { Right, Centre, 0, 7, true })); } },
        { "edgeBarFree", "99999999999 -99999999999 x",
          [] (auto& q) { EXPECT_EQ (readEdgeBarPlacement (q), (Placement { Right, Centre, INT_MAX, INT_MIN, true })); } },
        { "edgeBarButtons", "rec,talk,nokey,talk", [] (auto& q) { EXPECT_EQ (readEdgeBarButtons (q), (std::vector<int> { Talk, Rec })); } },
        { "edgeBarButtons", "music, talk", [] (auto& q) { EXPECT_EQ (readEdgeBarButtons (q), (std::vector<int> { Music })); } },
        { "edgeBarButtons", "", [] (auto& q) { EXPECT_TRUE (readEdgeBarButtons (q).empty()); } },
        { "edgeBarSize", 7, [] (auto& q) { EXPECT_EQ (readEdgeBarSize (q), 3); } },
        { "edgeBarSize", -2, [] (auto& q) { EXPECT_EQ (readEdgeBarSize (q), 0); } },
        { "edgeBarOpacity", 0.05, [] (auto& q) { EXPECT_FLOAT_EQ (readEdgeBarOpacity (q), 0.2f); } },
        { "edgeBarOpacity", 3, [] (auto& q) { EXPECT_FLOAT_EQ (readEdgeBarOpacity (q), 1.0f); } },
        { "edgeBarLabels", true, [] (auto& q) { EXPECT_TRUE (readEdgeBarLabels (q)); } },
        { "edgeBarWheel", "OFF", [] (auto& q) { EXPECT_EQ (readEdgeBarWheel (q), WheelOn); } },
        { "edgeBarWheel", "off", [] (auto& q) { EXPECT_EQ (readEdgeBarWheel (q), WheelOff); } },
        { "edgeBarWheel", "modifier", [] (auto& q) { EXPECT_EQ (readEdgeBarWheel (q), WheelModifier); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.property) + " = " + c.value.toString());
        auto t = tree();
        t.setProperty (c.property, c.value, nullptr);
        c.check (p());
        // Several cases compare the whole placement and would see an edge or align left by an
        // earlier one.
        t.removeProperty (c.property, nullptr);
    }
}

TEST_F (EdgeBarSettingsTest, WritesStoreTheirTextForms)
{
    // Edge 9 and align 7 lie outside the known values and are stored as the default names.
    writeEdgeBarPlacement (p(), { 9, 7, 120, -40, false });
    EXPECT_EQ (tree()["edgeBarEdge"].toString(), "right");
    EXPECT_EQ (tree()["edgeBarAlign"].toString(), "center");
    EXPECT_EQ (tree()["edgeBarFree"].toString(), "120 -40 h");

    const Placement docked { Top, Start, 5, 6, true };
    writeEdgeBarPlacement (p(), docked);
    EXPECT_EQ (tree()["edgeBarFree"].toString(), "5 6 v") << "the free text is kept for a docked bar";
    EXPECT_EQ (readEdgeBarPlacement (p()), docked);

    writeEdgeBarButtons (p(), { Rec, Talk });
    EXPECT_EQ (tree()["edgeBarButtons"].toString(), "talk,rec");
    // An empty list is stored as a property that is present. That keeps a bar with no buttons
    // apart from one whose buttons were not set, which reads as the ten defaults.
    writeEdgeBarButtons (p(), {});
    EXPECT_TRUE (tree().hasProperty ("edgeBarButtons"));
    EXPECT_TRUE (readEdgeBarButtons (p()).empty());
    EXPECT_STREQ (edgeBarKey (14), "");
    EXPECT_STREQ (edgeBarKey (-1), "");
}

TEST_F (EdgeBarSettingsTest, AnEqualWriteSendsNoChange)
{
    struct Counter : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
        int changes = 0;
    } counter;
    writeEdgeBarPlacement (p(), { Left, End, 1, 2, true });
    // JUCE attaches a listener to this one ValueTree object, not to the shared data, so the same
    // variable has to add and remove it.
    auto t = tree();
    t.addListener (&counter);
    writeEdgeBarPlacement (p(), { Left, End, 1, 2, true });
    // The list read here is the default one, because the property is absent. Writing it adds the
    // property, which is the one change counted.
    writeEdgeBarButtons (p(), readEdgeBarButtons (p()));
    t.removeListener (&counter);
    EXPECT_EQ (counter.changes, 1) << "only the buttons property was new";
}

TEST (EdgeBarPosition, FreeAndDockedPlacements)
{
    const juce::Rectangle<int> area (100, 50, 1000, 700); // right 1100, bottom 750
    struct Case
    {
        const char* name;
        Placement placement;
        int w, h;
        juce::Point<int> expected;
    };
    // A docked bar lies 14 px inside its edge. Start and end leave 70 px along it, held between 14
    // and the spare length less 14. A height of 650 in 700 spares 50: end gives 50 - 70 = -20,
    // raised to 14, and start gives 70, cut to 36. A bar longer than its edge also gets 14. Free
    // positions are held 8 px inside the area, and -1 in both coordinates means none is stored.
    const std::vector<Case> cases {
        { "free, nothing stored: right edge, centred", { Free, Centre, -1, -1, true }, 50, 506, { 1100 - 50 - 14, 50 + 350 - 253 } },
        { "free, off the right and bottom", { Free, Centre, 5000, 5000, true }, 50, 200, { 100 + 8 + 984 - 50, 50 + 8 + 684 - 200 } },
        { "free, off the left and top", { Free, Centre, -300, -1, false }, 200, 50, { 108, 58 } },
        { "free, inside", { Free, Centre, 400, 300, true }, 50, 200, { 400, 300 } },
        { "right, start", { Right, Start, 0, 0, true }, 50, 200, { 1100 - 50 - 14, 50 + 70 } },
        { "left, centre", { Left, Centre, 0, 0, true }, 50, 200, { 114, 50 + 250 } },
        { "left, end", { Left, End, 0, 0, true }, 50, 200, { 114, 50 + 500 - 70 } },
        { "top, centre", { Top, Centre, 0, 0, true }, 201, 50, { 100 + 799 / 2, 64 } },
        { "bottom, end", { Bottom, End, 0, 0, true }, 200, 50, { 100 + 800 - 70, 750 - 50 - 14 } },
        { "end on a short edge: 14 px from the start", { Right, End, 0, 0, true }, 50, 650, { 1036, 50 + 14 } },
        { "start on a short edge: 14 px before the end", { Right, Start, 0, 0, true }, 50, 650, { 1036, 50 + 50 - 14 } },
        { "start pushed 14 px in on a short edge", { Top, Start, 0, 0, true }, 920, 50, { 100 + 66, 64 } },
        { "longer than its edge: 14 px from the start", { Left, End, 0, 0, true }, 50, 900, { 114, 64 } },
        { "longer than its edge, centred", { Bottom, Centre, 0, 0, true }, 1200, 50, { 114, 686 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (edgeBarPosition (c.placement, c.w, c.h, area), c.expected) << c.name;
}

TEST (EdgeBarScreenArea, PicksTheDisplayHoldingThePointElseTheMainOne)
{
    juce::Array<juce::Displays::Display> displays;
    juce::Displays::Display first, second;
    first.totalArea = { 0, 0, 1280, 720 };
    first.userArea = { 0, 0, 1280, 690 };
    first.isMain = true;
    second.totalArea = { 1280, 0, 1024, 768 };
    second.userArea = { 1280, 20, 1024, 748 };
    displays.add (first, second);

    // y 10 lies above the second display's user area, which starts at 20, yet it hits: the point
    // is tested against the total area, while the user area is returned.
    EXPECT_EQ (edgeBarScreenArea ("1300 10", displays), second.userArea);
    EXPECT_EQ (edgeBarScreenArea ("1280 0", displays), second.userArea) << "left and top edges belong to it";
    EXPECT_EQ (edgeBarScreenArea ("1279 719", displays), first.userArea);
    EXPECT_EQ (edgeBarScreenArea ("9000 10", displays), first.userArea) << "a point on no display";
    EXPECT_EQ (edgeBarScreenArea ("1300 10 5", displays), first.userArea) << "three tokens";
    EXPECT_EQ (edgeBarScreenArea ("", displays), first.userArea);
    EXPECT_EQ (edgeBarScreenArea ("1300x 10y", displays), second.userArea) << "leading integers";
    EXPECT_EQ (edgeBarScreenArea ("1300 10", {}), juce::Rectangle<int> (0, 0, 1440, 900));
}

TEST (EdgeBarHelpers, PercentTextsAndQuickSwitches)
{
    // Halves round to the even number, so 64.5 gives 64 and 65.5 gives 66. Values above 100 are
    // not capped, and -0.4 must not show a minus sign.
    EXPECT_EQ (formatPercent (64.5), "64 %");
    EXPECT_EQ (formatPercent (65.5), "66 %");
    EXPECT_EQ (formatPercent (-0.4), "0 %");
    EXPECT_EQ (formatPercent (120.0), "120 %");
    EXPECT_EQ (formatPercent (std::nan ("")), "0 %");

    // Indexed by button kind. The two numberings are not a plain shift of each other: kind 5 maps
    // to toggle 5 and kind 6 to toggle 4, while kinds 0 and 7 to 13 give 6.
    const std::vector<int> toggles { 6, 0, 1, 2, 3, 5, 4, 6, 6, 6, 6, 6, 6, 6 };
    for (int kind = 0; kind < numButtonKinds; ++kind)
        EXPECT_EQ (edgeBarToggleOf (kind), toggles[(size_t) kind]) << kind;
    EXPECT_EQ (edgeBarToggleOf (-1), noToggle);
}
} // namespace
