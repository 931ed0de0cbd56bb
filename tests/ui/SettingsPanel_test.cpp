/*
 * Tests the settings panel through a fixture that supplies its sections and rows: row heights,
 * control rectangles, hit testing, mouse and keyboard input, sub-pages and drawing. The panel
 * calls the fixture's provider when it is built and at each reload, and the fixture counts these
 * calls. A test changes the fixture's fields, makes the panel reload, and looks at what it shows.
 * The fixture doesn't store the choices and values the panel reports, so a reload brings its own
 * state back. The expected positions come from literal numbers and from measured text widths, with
 * sections on the left and rows from x 188.
 */
#include "ModernLookAndFeel.h"
#include "ui/SettingsPanel.h"
#include "ui/TextMeasure.h"

#include "support/XServerWithoutWindowManager.h"

#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <cmath>

using Kind = SettingsPanel::RowKind;
using Hit = SettingsPanel::Hit;
using R = juce::Rectangle<int>;

namespace
{
using mireltest::mouseAt;

// Long enough for three lines in the 188 px a dropdown has for its value; RowHeightsAndTextWidths
// asserts this before using it.
const juce::String longValue = "Line In (Realtek High Definition Audio with a rather long device name and a second input) 2";
// Needs more than one line beside a dropdown and exactly two at full width, which is what makes
// its row stack.
const juce::String longDescription =
    "The device Mirel listens to for your voice. Pick the microphone you sing into, not the virtual cable "
    "that carries the music, and not the output of the program itself.";
// Three lines at the 614 px that an action row leaves for its description.
const juce::String threeLineDescription =
    "Shows the guide pages in the browser. They explain every part of the studio, from the first microphone "
    "check to the last step of a live stream, with pictures and short videos for each of the steps, and a "
    "list of answers to the questions singers ask most.";

// Row indices of the fixture's first section.
enum
{
    // The order must match the push_back calls in tabs(). Row ids are 100 plus this index, so
    // rSlider = 6 goes with id 106.
    rAction, rDropdownEmpty, rDropdownTall, rDropdownStacked, rSegmented, rInfo, rSlider, rLinks, rTheme,
    rDisabled, rDanger, rWideSegmented, rowCount
};

// The provider and the section builders capture this object, so it must outlive the panels made
// from it.
struct Fixture
{
    // Counts provider calls, and so the panel's reloads.
    int calls = 0;
    // Builder calls by section index; just 1 and 3 belong to built sections.
    int builds[4] {};
    bool disabledEnabled = false;   // draws the disabled row enabled, for comparison
    // What the provider reports. Dragging the slider doesn't change it, which is how a test tells
    // the panel's own value from the reloaded one.
    float sliderValue = 0.5f;
    int rowsOfSection0 = rowCount;
    int extraRows = 0;              // rows of section 2
    bool empty = false;
    bool secondBuilt = false;       // a fourth, built section

    SettingsPanel::Row row (int id, Kind kind, const juce::String& title) const
    {
        SettingsPanel::Row r;
        r.id = id;
        r.kind = kind;
        r.icon = 3;
        r.title = title;
        return r;
    }

    // Builds the whole list anew on each call, so a field changed between two calls looks like
    // settings that changed while the panel was open.
    std::vector<SettingsPanel::Tab> tabs()
    {
        // Counted before the early return, so calls that give an empty list count as well.
        ++calls;
        if (empty)
            return {};

        SettingsPanel::Tab general { "General", 3, {}, {} };
        auto& rows = general.rows;
        rows.push_back (row (100, Kind::action, "Open the guide"));
        rows.back().description = threeLineDescription;
        rows.back().external = true;
        // Has no value text on purpose: DrawingProbes looks for the dash drawn in its place.
        rows.push_back (row (101, Kind::dropdown, "Output"));
        rows.back().description = "Where you hear yourself.";
        rows.push_back (row (102, Kind::dropdown, "Input"));
        rows.back().valueText = longValue;
        rows.push_back (row (103, Kind::dropdown, "Microphone"));
        rows.back().description = longDescription;
        rows.back().valueText = "USB Microphone";
        rows.push_back (row (104, Kind::segmented, "Language"));
        rows.back().options = { "One", "Two", "Three" };
        rows.back().selectedIndex = 1;
        rows.push_back (row (105, Kind::info, "Sample rate"));
        rows.back().valueText = "48 kHz";
        rows.push_back (row (106, Kind::slider, "Level"));
        rows.back().value = sliderValue;
        rows.back().valueText = "50%";
        rows.push_back (row (107, Kind::links, "Read more:"));
        rows.back().options = { "Guide", "Videos", "Forum" };
        // The third link counts as the selected one, so clicking it must report no choice.
        rows.back().selectedIndex = 2;
        rows.push_back (row (108, Kind::themeGrid, "Theme"));
        // Two units make the row 2 x 66 = 132 px high.
        rows.back().heightUnits = 2;
        for (auto& preset : theme::presets())
            rows.back().cards.push_back ({ preset.name, preset.palette });
        rows.back().selectedIndex = 3;
        rows.push_back (row (109, Kind::action, "Disabled"));
        rows.back().enabled = disabledEnabled;
        rows.push_back (row (110, Kind::action, "Factory reset"));
        rows.back().danger = true;
        rows.push_back (row (111, Kind::segmented, "Wide"));
        // Seven segments need 7 x 104 + 6 = 734 px, more than the 700 px a row offers.
        rows.back().options = { "A", "B", "C", "D", "E", "F", "G" };
        // Cuts rows off the end. With 2, the action row and the first dropdown stay; with the
        // default of rowCount nothing changes.
        rows.resize ((size_t) rowsOfSection0);

        // A section with a builder shows a component in place of rows. The builder counts itself,
        // so tests can tell a reused component from a new one.
        SettingsPanel::Tab about { "About", 57, {}, [this] { ++builds[1]; return std::make_unique<juce::Component>(); } };
        SettingsPanel::Tab audio { "Audio", 12, {}, {} };
        for (int i = 0; i < extraRows; ++i)
            audio.rows.push_back (row (200 + i, Kind::action, "Row " + juce::String (i)));

        // The position in this list is the section index the tests use: 0 rows, 1 built, 2 the
        // extra rows.
        std::vector<SettingsPanel::Tab> result { general, about, audio };
        if (secondBuilt)
            result.push_back ({ "Support", 4, {}, [this] { ++builds[3]; return std::make_unique<juce::Component>(); } });
        return result;
    }

    SettingsPanel::TabProvider provider()
    {
        return [this] { return tabs(); };
    }
};

// A press and a release on the same spot. mouseAt's third argument, left out here, marks an event
// as moved, and a moved release is no click.
void click (SettingsPanel& panel, juce::Point<int> p)
{
    panel.mouseDown (mouseAt (panel, p));
    panel.mouseUp (mouseAt (panel, p));
}

// Refers into the panel's own list, which a reload replaces, so the result is used at once rather
// than kept.
const SettingsPanel::Row& rowOf (const SettingsPanel& panel, int j)
{
    return panel.getTabs()[(size_t) panel.getSelectedSection()].rows[(size_t) j];
}

R controlOf (const SettingsPanel& panel, int j)
{
    return panel.controlBounds (rowOf (panel, j), panel.rowBounds (j));
}

int lines (const juce::String& text, const juce::Font& font, int width)
{
    return textmeasure::lineCount (text, font, width);
}

juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

// Sum of the differences in red, green and blue, from 0 to 765. Alpha is left out, so where
// transparency matters a test checks it separately.
int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

class SettingsPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A static that outlives the panel. Without the reset a test would begin with the section
        // another one left behind.
        SettingsPanel::rememberedSection = 0;
        lf.applyPalette (theme::presetById (themeIdForKey ("obsidian")).palette);
    }

    // Both are members of the test, so they outlive the panels that the test bodies create as
    // locals.
    ModernLookAndFeel lf;
    Fixture fx;
};
} // namespace

// A row is 920 - 188 = 732 px wide. Insets of 16 px on both sides and 48 px for the icon leave 652
// px for text, from which a control takes its share.
TEST_F (SettingsPanelTest, RowHeightsAndTextWidths)
{
    SettingsPanel panel (lf, fx.provider(), 0);
    ASSERT_EQ (panel.getWidth(), 920);
    const auto& rows = panel.getTabs()[0].rows;

    // The fixture texts wrap as the cases need.
    ASSERT_EQ (lines (threeLineDescription, SettingsPanel::descriptionFont(), 614), 3);
    ASSERT_EQ (lines (longValue, SettingsPanel::valueFont(), 188), 3);
    ASSERT_GT (lines (longDescription, SettingsPanel::descriptionFont(), 408), 1);
    const int stackedLines = lines (longDescription, SettingsPanel::descriptionFont(), 652);
    ASSERT_EQ (stackedLines, 2);

    const int infoWidth = textmeasure::width ("48 kHz", SettingsPanel::boldValueFont());
    struct Case { int row; int textWidth; bool stacked; int height; };
    // A row is at least 66 px high. Three description lines give 18 x 4 + 26 = 98, a three-line
    // value 17 x 3 + 34 = 85. The stacked dropdown takes 34 + 36 + 34 = 104, as its description
    // wraps over the full 652 px below the 408 px limit.
    const Case cases[] = {
        { rAction, 652 - 38, false, 18 * (1 + 3) + 26 },       // description on three lines
        { rDropdownEmpty, 652 - 244, false, 66 },              // unstacked dropdown
        { rDropdownTall, 652 - 244, false, 17 * 3 + 14 + 20 }, // value on three lines
        { rDropdownStacked, 652 - 244, true, 34 + 18 * 2 + 34 },
        { rSegmented, 652 - (3 * 104 + 20), false, 66 },
        { rInfo, 652 - (infoWidth + 22), false, 66 },
        { rSlider, 652 - 244, false, 66 },
        { rLinks, 652, false, 66 },
        { rTheme, 652, false, 132 },                           // heightUnits 2
        { rWideSegmented, 80, false, 66 },                     // never below 80
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.row);
        EXPECT_EQ (panel.textWidth (rows[(size_t) c.row]), c.textWidth);
        EXPECT_EQ (panel.isStacked (rows[(size_t) c.row]), c.stacked);
        EXPECT_EQ (panel.rowHeight (rows[(size_t) c.row]), c.height);
    }

    // A changed copy, so the panel's own rows stay as they are. Zero units still count as one.
    auto grid = rows[rTheme];
    grid.heightUnits = 0;
    EXPECT_EQ (panel.rowHeight (grid), 66);
    auto links = rows[rLinks];
    // A links row has no description; here its title is what wraps and makes it grow.
    links.title = threeLineDescription + " " + threeLineDescription;
    EXPECT_EQ (panel.rowHeight (links), 18 * lines (links.title, SettingsPanel::valueFont(), 652) + 44);
    EXPECT_GT (panel.rowHeight (links), 66);

    // Rows follow each other from y 47; the panel holds the tallest section.
    int y = 47;
    for (int j = 0; j < rowCount; ++j)
    {
        EXPECT_EQ (panel.rowBounds (j), R (188, y, 920 - 188, panel.rowHeight (rows[(size_t) j])));
        y += panel.rowHeight (rows[(size_t) j]);
    }
    EXPECT_EQ (panel.rowsHeight(), y - 47);
    // 48 px go to the header and the bottom edge, and 510 is the least height.
    EXPECT_EQ (panel.getHeight(), juce::jmax (510, panel.rowsHeight() + 48));
}

// Controls end at x 904, 16 px from the panel's right edge, and are centred in the row's height
// unless the row is stacked.
TEST_F (SettingsPanelTest, ControlAndPartRectangles)
{
    SettingsPanel panel (lf, fx.provider(), 0);
    const auto& rows = panel.getTabs()[0].rows;
    auto rowY = [&] (int j) { return panel.rowBounds (j).getY(); };
    auto rowH = [&] (int j) { return panel.rowBounds (j).getHeight(); };

    const int infoW = textmeasure::width ("48 kHz", SettingsPanel::boldValueFont()) + 8;
    // The control of a stacked row sits 14 px below the row's top, level with the title, and not
    // in the middle of the row.
    const int stackedTop = rowY (rDropdownStacked) + 14;
    struct Case { int row; R control; };
    // The 734 px control doesn't fit its 700 px, so it is centred on them: 204 - 17 = 187, which
    // lets it stick out equally on both sides.
    const Case cases[] = {
        { rAction, { 880, rowY (rAction), 24, rowH (rAction) } },
        { rDropdownEmpty, { 674, rowY (rDropdownEmpty) + (66 - 34) / 2, 230, 34 } },
        { rDropdownTall, { 674, rowY (rDropdownTall) + (85 - 65) / 2, 230, 65 } },
        { rDropdownStacked, { 674, stackedTop, 230, 34 } },   // in the stacked band
        { rSegmented, { 904 - 318, rowY (rSegmented) + 16, 318, 34 } },
        { rInfo, { 904 - infoW, rowY (rInfo), infoW, 66 } },
        { rSlider, { 674, rowY (rSlider) + 16, 230, 34 } },
        { rLinks, {} },
        { rTheme, {} },
        { rWideSegmented, { 904 - 700 - (734 - 700) / 2, rowY (rWideSegmented) + 16, 734, 34 } },   // wider than the room
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.row);
        EXPECT_EQ (controlOf (panel, c.row), c.control);
    }

    // Segments, slider track, cards and links.
    const auto seg = controlOf (panel, rSegmented);
    const auto equal = SettingsPanel::segmentWidths ({ "A", "B", "C" });
    // Three labels of 104 px and a 3 px border on each side make the 318 px control; the third
    // segment starts 3 + 208 px in.
    EXPECT_EQ (SettingsPanel::segmentBounds (seg, 2, equal), R (seg.getX() + 3 + 2 * 104, seg.getY() + 3, 104, 28));
    // A long label gets the room of its text (drawn 6 px in from each side); the others keep 104.
    const juce::StringArray uneven { "Show while recording", "Always show", "Off" };
    const auto widths = SettingsPanel::segmentWidths (uneven);
    // Widths of segments and the 6 px of border together; the last segment must then end exactly 3
    // px before the control's edge.
    const R control (100, 10, widths[0] + widths[1] + widths[2] + 6, 34);
    EXPECT_EQ (widths[1], 104);
    EXPECT_EQ (widths[2], 104);
    for (int k = 0; k < 3; ++k)
        EXPECT_GE (SettingsPanel::segmentBounds (control, k, widths).getWidth() - 12,
                   textmeasure::width (uneven[k], juce::Font (12.5f, juce::Font::bold))) << uneven[k];
    EXPECT_EQ (SettingsPanel::segmentBounds (control, 2, widths).getRight(), control.getRight() - 3);
    const auto slider = controlOf (panel, rSlider);
    // Room is kept for the widest value, "100%", so the track doesn't change its length as the
    // value does.
    const int valueRoom = textmeasure::width ("100%", SettingsPanel::boldValueFont()) + 14;
    EXPECT_EQ (SettingsPanel::sliderTrack (slider), R (684, slider.getY(), 230 - valueRoom - 20, 34));

    const auto grid = panel.rowBounds (rTheme);
    // Five cards to a line, 133 px wide with 8 px between them. Card 7 is thus in the third column
    // of the second line, 27 + 8 = 35 px further down.
    EXPECT_EQ (SettingsPanel::themeCardBounds (grid, 0, 10), R (204, grid.getY() + 58, 133, 27));
    EXPECT_EQ (SettingsPanel::themeCardBounds (grid, 7, 10), R (204 + 141 * 2, grid.getY() + 58 + 35, 133, 27));
    // The cards share the height left under the title: 132 - 58 - 12 = 62 px for one line, or 27
    // px each for two.
    EXPECT_EQ (SettingsPanel::themeCardBounds (grid, 4, 5).getHeight(), 132 - 58 - 12);   // one line of cards

    const auto lr = panel.rowBounds (rLinks);
    const auto font = SettingsPanel::valueFont();
    // Title and links form one block of 18 + 20 px, centred in the 66 px row. The links start 2 px
    // under the title.
    const int blockBottom = lr.getY() + 66 / 2 - (18 + 20) / 2 + 18;
    const int w0 = textmeasure::width ("Guide", font), w1 = textmeasure::width ("Videos", font);
    const int dot = textmeasure::width (textmeasure::separator(), font);
    EXPECT_EQ (panel.linkBounds (rows[rLinks], lr, 0), R (252, blockBottom + 2, w0, 18));
    EXPECT_EQ (panel.linkBounds (rows[rLinks], lr, 1), R (252 + w0 + dot, blockBottom + 2, w1, 18));
    EXPECT_EQ (panel.linkBounds (rows[rLinks], lr, 2).getX(), 252 + w0 + dot + w1 + dot);

    // An inner width below 230 centres the 230 px controls on the room there is.
    panel.setSize (188 + 200, panel.getHeight());
    const auto narrow = controlOf (panel, rDropdownEmpty);
    EXPECT_EQ (narrow.getX(), 204 - (230 - 168) / 2);
    EXPECT_EQ (narrow.getWidth(), 230);
    EXPECT_EQ (controlOf (panel, rAction).getWidth(), 24);
}

// A Hit is a kind, an index and a part. The cases show the kinds: 1 a section entry, 2 a whole
// row, 3 an option in a row, 4 a breadcrumb item, 5 the back button, 6 a slider. The default value
// means nothing was hit.
TEST_F (SettingsPanelTest, HitTest)
{
    SettingsPanel panel (lf, fx.provider(), 0);
    const auto seg = controlOf (panel, rSegmented);
    const auto slider = controlOf (panel, rSlider);
    const auto grid = panel.rowBounds (rTheme);
    const auto& rows = panel.getTabs()[0].rows;
    const auto link1 = panel.linkBounds (rows[rLinks], panel.rowBounds (rLinks), 1);

    struct Case { juce::Point<int> p; Hit hit; };
    // Section entries are 42 px apart with a small gap between them. The point at 171, 39 px into
    // the entry, is still inside, while y 41 already lies in the gap.
    const Case cases[] = {
        { { 10, 5 }, { 1, 0, 0 } },
        { { 171, 42 * 2 + 39 }, { 1, 2, 0 } },
        { { 10, 42 * 3 + 5 }, {} },                                             // no fourth section
        { { 10, 41 }, {} },                                                     // gap between entries
        { panel.rowBounds (rAction).getCentre(), { 2, rAction, 0 } },
        { panel.rowBounds (rDropdownEmpty).getTopLeft() + juce::Point<int> (5, 5), { 2, rDropdownEmpty, 0 } },
        { { seg.getX() + 3 + 104 + 50, seg.getCentreY() }, { 3, rSegmented, 1 } },
        { { seg.getX() - 5, seg.getCentreY() }, {} },                           // segmented row, no segment
        { panel.rowBounds (rInfo).getCentre(), {} },
        { slider.getCentre(), { 6, rSlider, 0 } },
        { { slider.getX() - 3, slider.getCentreY() }, {} },                     // slider row outside its control
        { SettingsPanel::themeCardBounds (grid, 7, 10).getCentre(), { 3, rTheme, 7 } },
        { { grid.getX() + 20, grid.getY() + 30 }, {} },                         // title band of the grid
        { link1.getCentre(), { 3, rLinks, 1 } },
        { { link1.getRight() + 2, link1.getCentreY() }, {} },                   // the separator
        { panel.rowBounds (rDisabled).getCentre(), {} },
        { panel.rowBounds (rDanger).getCentre(), { 2, rDanger, 0 } },
        { SettingsPanel::backButtonBounds().getCentre(), {} },                  // no sub-page
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.p.toString());
        EXPECT_EQ (panel.hitAt (c.p), c.hit) << panel.hitAt (c.p).kind;
    }

    // An open sub-page shifts the entries below the selected one and takes the right column.
    panel.showSubPage ("Audio Routing", std::make_unique<juce::Component>());
    // The sub-page's entry goes right under section 0 and pushes section 1 from y 42 to 76;
    // section 0 itself doesn't move.
    const auto entry = panel.subPageEntryBounds();
    EXPECT_EQ (entry, R (22, 42, 150, 32));
    EXPECT_EQ (panel.sectionEntryBounds (1).getY(), 42 + 32 + 2);
    EXPECT_EQ (panel.sectionEntryBounds (0).getY(), 0);

    const auto item0 = panel.breadcrumbBounds (0), item1 = panel.breadcrumbBounds (1), item2 = panel.breadcrumbBounds (2);
    EXPECT_EQ (item0.getX(), 226);
    EXPECT_EQ (item1.getX(), 226 + textmeasure::width ("Settings", SettingsPanel::sectionFont (false)) + 30);
    // x 10 at the height of the sub-page's entry is left of it and hits nothing. The last
    // breadcrumb item names the open page and isn't clickable. Rows keep their bounds under the
    // sub-page but no longer react.
    const Case subCases[] = {
        { { 10, 42 + 5 }, {} },
        { { 10, 42 + 34 + 5 }, { 1, 1, 0 } },
        { SettingsPanel::backButtonBounds().getCentre(), { 5, 0, 0 } },
        { item0.getCentre(), { 4, 0, 0 } },
        { item1.getCentre(), { 4, 1, 0 } },
        { item2.getCentre(), {} },
        { panel.rowBounds (rAction).getCentre(), {} },
        { slider.getCentre(), {} },
    };
    for (auto& c : subCases)
    {
        SCOPED_TRACE (c.p.toString());
        EXPECT_EQ (panel.hitAt (c.p), c.hit);
    }

    // A built section gives nothing on the right.
    panel.showSection (1);
    EXPECT_EQ (panel.hitAt ({ 300, 100 }), Hit {});
}

TEST_F (SettingsPanelTest, CursorAndHover)
{
    SettingsPanel panel (lf, fx.provider(), 0);
    const juce::MouseCursor hand (juce::MouseCursor::PointingHandCursor), arrow (juce::MouseCursor::NormalCursor);

    // Hovering the action row first gives the loop below something to clear.
    panel.mouseMove (mouseAt (panel, panel.rowBounds (rAction).getCentre()));
    EXPECT_EQ (panel.getMouseCursor(), hand);
    EXPECT_EQ (panel.getHover(), (Hit { 2, rAction, 0 }));

    // Info and disabled rows can't be clicked, so they must take back both the hand cursor and the
    // hover.
    for (int row : { rInfo, rDisabled })
    {
        panel.mouseMove (mouseAt (panel, panel.rowBounds (row).getCentre()));
        EXPECT_EQ (panel.getMouseCursor(), arrow) << row;
        EXPECT_EQ (panel.getHover(), Hit {});
    }
    panel.mouseMove (mouseAt (panel, { 10, 5 }));
    EXPECT_EQ (panel.getHover(), (Hit { 1, 0, 0 }));
    panel.mouseExit (mouseAt (panel, { -5, -5 }));
    EXPECT_EQ (panel.getHover(), Hit {});
}

TEST_F (SettingsPanelTest, SliderDrag)
{
    SettingsPanel panel (lf, fx.provider(), 0);
    std::vector<std::pair<int, float>> values;
    panel.onValue = [&] (int id, float v) { values.push_back ({ id, v }); };

    const auto track = SettingsPanel::sliderTrack (controlOf (panel, rSlider));
    const int y = track.getCentreY();
    // Read after the panel was built, as building it already calls the provider.
    const int callsBefore = fx.calls;

    // Pressing alone sets the value: 2 px into the track rounds to 0, which differs from the 0.5
    // before and is reported at once.
    panel.mouseDown (mouseAt (panel, { track.getX() + 2, y }));
    ASSERT_EQ (values.size(), 1u);
    EXPECT_EQ (values[0].first, 106);
    EXPECT_FLOAT_EQ (values[0].second, 0.0f);
    EXPECT_EQ (panel.getDragRow(), rSlider);

    // Left of the track, across it and right of it.
    for (int x = track.getX() - 40; x <= track.getRight() + 40; x += 3)
        panel.mouseDrag (mouseAt (panel, { x, y + 30 }, true));
    ASSERT_GT (values.size(), 10u);
    for (auto& [id, v] : values)
    {
        // Values come in steps of 0.05, so dividing by the step must give a whole number up to
        // rounding.
        EXPECT_NEAR (v / 0.05f, std::round (v / 0.05f), 1.0e-3f) << v;
        EXPECT_GE (v, 0.0f);
        EXPECT_LE (v, 1.0f);
    }
    EXPECT_FLOAT_EQ (values.back().second, 1.0f);
    // The panel keeps the dragged value in its own row, while the provider still says 0.5.
    EXPECT_FLOAT_EQ (rowOf (panel, rSlider).value, 1.0f);
    EXPECT_EQ (fx.calls, callsBefore);   // no reload while dragging

    // A move that rounds to the current value calls nothing.
    const auto count = values.size();
    panel.mouseDrag (mouseAt (panel, { track.getRight() - 1, y }, true));
    EXPECT_EQ (values.size(), count);

    // The reload put off during the drag happens on release, and the drag row goes back to -1.
    panel.mouseUp (mouseAt (panel, { track.getRight() - 1, y }, true));
    EXPECT_EQ (fx.calls, callsBefore + 1);
    EXPECT_EQ (panel.getDragRow(), -1);
    EXPECT_FLOAT_EQ (rowOf (panel, rSlider).value, 0.5f);   // the provider's value again

    // A press outside the slider's control starts nothing.
    values.clear();
    // Inside the slider's row but 5 px left of its control, so the drag that follows has no row to
    // act on.
    panel.mouseDown (mouseAt (panel, { controlOf (panel, rSlider).getX() - 5, y }));
    panel.mouseDrag (mouseAt (panel, { track.getX(), y }, true));
    EXPECT_TRUE (values.empty());
}

TEST_F (SettingsPanelTest, ChoicesAndClicks)
{
    SettingsPanel panel (lf, fx.provider(), 0);
    std::vector<std::pair<int, int>> choices;
    std::vector<std::pair<int, R>> clicks;
    panel.onChoice = [&] (int id, int index) { choices.push_back ({ id, index }); };
    panel.onRowClick = [&] (int id, R area) { clicks.push_back ({ id, area }); };
    // Taken once at the start, so segment() still gives usable points after the rows are cut
    // further down.
    const auto seg = controlOf (panel, rSegmented);
    // The labels differ from the fixture's, but short ones all get 104 px, so the segments come
    // out the same.
    auto segment = [&] (int k) { return SettingsPanel::segmentBounds (seg, k, SettingsPanel::segmentWidths ({ "A", "B", "C" })).getCentre(); };
    auto linkAt = [&] (int k) { return panel.linkBounds (rowOf (panel, rLinks), panel.rowBounds (rLinks), k).getCentre(); };
    auto cardAt = [&] (int k) { return SettingsPanel::themeCardBounds (panel.rowBounds (rTheme), k, 10).getCentre(); };

    struct Case { juce::Point<int> p; int expectedId; int expectedIndex; };   // id -1: no call
    // Clicking what is already selected reports nothing. The fixture ignores the choices, so the
    // reload after each click restores the same selection for the next case.
    const Case cases[] = {
        { segment (1), -1, 0 },   // already selected
        { segment (0), 104, 0 },
        { linkAt (2), -1, 0 },
        { linkAt (0), 107, 0 },
        { cardAt (3), -1, 0 },
        { cardAt (9), 108, 9 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.p.toString());
        choices.clear();
        const int before = fx.calls;
        click (panel, c.p);
        EXPECT_EQ (fx.calls, before + 1);   // reloads in every case
        if (c.expectedId < 0)
            EXPECT_TRUE (choices.empty());
        else
            EXPECT_EQ (choices, (std::vector<std::pair<int, int>> { { c.expectedId, c.expectedIndex } }));
    }

    // Without a callback the reload still happens.
    panel.onChoice = nullptr;
    int before = fx.calls;
    click (panel, segment (2));
    EXPECT_EQ (fx.calls, before + 1);
    panel.onChoice = [&] (int id, int index) { choices.push_back ({ id, index }); };

    // A release after a move is ignored.
    choices.clear();
    before = fx.calls;
    panel.mouseDown (mouseAt (panel, segment (0)));
    // The moved flag turns the release into the end of a drag: no choice and no reload.
    panel.mouseUp (mouseAt (panel, segment (0), true));
    EXPECT_TRUE (choices.empty());
    EXPECT_EQ (fx.calls, before);

    // Row clicks carry the dropdown box, or the row inset, in screen coordinates.
    click (panel, panel.rowBounds (rDropdownEmpty).getCentre());
    click (panel, panel.rowBounds (rAction).getCentre());
    click (panel, panel.rowBounds (rDisabled).getCentre());
    click (panel, panel.rowBounds (rInfo).getCentre());
    // Four rows were clicked, but the disabled and the info row report nothing.
    ASSERT_EQ (clicks.size(), 2u);
    EXPECT_EQ (clicks[0].first, 101);
    EXPECT_EQ (clicks[0].second, panel.localAreaToGlobal (controlOf (panel, rDropdownEmpty)));
    const auto ar = panel.rowBounds (rAction);
    // The inset is 16 px at the sides and 6 px at top and bottom.
    EXPECT_EQ (clicks[1].second, panel.localAreaToGlobal (R (ar.getX() + 16, ar.getY() + 6, ar.getWidth() - 32, ar.getHeight() - 12)));

    // Stale: the provider shrank between press and release.
    panel.addToDesktop (0);
    panel.setVisible (true);
    choices.clear();
    clicks.clear();
    // Worked out before the rows shrink; afterwards the theme row this asks for no longer exists.
    const auto cardPoint = cardAt (9);
    panel.mouseDown (mouseAt (panel, cardPoint));
    fx.rowsOfSection0 = 2;
    panel.timerCallback();
    ASSERT_EQ (panel.getTabs()[0].rows.size(), 2u);
    // The press was on row 8, and two rows are left. The release must notice that instead of using
    // the old index.
    panel.mouseUp (mouseAt (panel, cardPoint));
    panel.mouseUp (mouseAt (panel, segment (0)));
    EXPECT_TRUE (choices.empty());
    EXPECT_TRUE (clicks.empty());
    panel.removeFromDesktop();
}

TEST_F (SettingsPanelTest, SectionsAndSubPages)
{
    // The fixture has three sections, so the index 7 becomes the last one, 2.
    SettingsPanel panel (lf, fx.provider(), 7);
    EXPECT_EQ (panel.getSelectedSection(), 2);   // clamped

    // For showSection() an index out of range on either side, -1 included, means the last section.
    for (int index : { -1, 3 })
    {
        panel.showSection (0);
        // Reset by hand, so that the check below proves showSection() wrote it.
        SettingsPanel::rememberedSection = 0;
        panel.showSection (index);
        EXPECT_EQ (panel.getSelectedSection(), 2);
        EXPECT_EQ (SettingsPanel::rememberedSection, 2);
    }

    // Clicks on the list select and remember.
    click (panel, panel.sectionEntryBounds (0).getCentre());
    EXPECT_EQ (panel.getSelectedSection(), 0);
    EXPECT_EQ (SettingsPanel::rememberedSection, 0);

    // The ASSERT leaves just this lambda, not the test, if the page fails to open.
    auto open = [&] { panel.showSubPage ("Audio Routing", std::make_unique<juce::Component>()); ASSERT_TRUE (panel.isSubPageOpen()); };
    open();
    EXPECT_TRUE (panel.getSubPageViewport().isVisible());
    click (panel, panel.sectionEntryBounds (0).getCentre());   // the selected section closes it
    EXPECT_FALSE (panel.isSubPageOpen());
    EXPECT_FALSE (panel.getSubPageViewport().isVisible());
    EXPECT_EQ (panel.getSelectedSection(), 0);

    open();
    // The panel uses up Escape only while it has a sub-page to close, so a second press can reach
    // whoever hosts the panel.
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panel.isSubPageOpen());
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));   // left to the modal host

    // The first item stands for the settings as a whole and the second for the section; both lead
    // back out of the sub-page.
    for (int item : { 0, 1 })
    {
        open();
        click (panel, panel.breadcrumbBounds (item).getCentre());
        EXPECT_FALSE (panel.isSubPageOpen()) << item;
    }
    open();
    click (panel, SettingsPanel::backButtonBounds().getCentre());
    EXPECT_FALSE (panel.isSubPageOpen());

    // Keys other than Escape are not taken while a sub-page is open.
    open();
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (panel.getSelectedSection(), 0);
    // Asked for while the sub-page is open, so the bounds include the shift its entry causes.
    click (panel, panel.sectionEntryBounds (2).getCentre());   // another section closes it too
    EXPECT_FALSE (panel.isSubPageOpen());
    EXPECT_EQ (panel.getSelectedSection(), 2);

    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (panel.getSelectedSection(), 1);
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    // At the last section the key is still taken, though nothing moves.
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (panel.getSelectedSection(), 2);   // stays at the last
    // With a modifier held the arrow keys aren't the panel's, and it reports them as unused.
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (panel.getSelectedSection(), 2);
}

// The height follows the tallest section, not the selected one, and reloads may only raise it, so
// the window doesn't jump while it is open.
TEST_F (SettingsPanelTest, GrowsAndNeverShrinks)
{
    SettingsPanel panel (lf, fx.provider(), 2);
    panel.addToDesktop (0);
    panel.setVisible (true);
    EXPECT_LT (panel.getHeight(), 20 * 66 + 48);

    fx.extraRows = 20;
    // 20 rows of 66 px and 48 px around them: 1,368 px.
    panel.timerCallback();
    EXPECT_EQ (panel.getHeight(), 20 * 66 + 48);
    // Both sections with rows are cut, so that neither one could hold the height up by itself.
    fx.extraRows = 1;
    fx.rowsOfSection0 = 1;
    panel.timerCallback();
    EXPECT_EQ (panel.getHeight(), 20 * 66 + 48);

    // Not showing: no reload.
    panel.setVisible (false);
    const int calls = fx.calls;
    panel.timerCallback();
    EXPECT_EQ (fx.calls, calls);
    panel.removeFromDesktop();
}

TEST_F (SettingsPanelTest, BuiltSectionsAreReused)
{
    fx.secondBuilt = true;
    // Opening directly on a built section builds it once, without a click.
    SettingsPanel panel (lf, fx.provider(), 1);
    EXPECT_EQ (fx.builds[1], 1);
    auto* first = panel.getBuiltContent();
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (panel.getContentViewport().isVisible());
    EXPECT_EQ (panel.getContentViewport().getViewedComponent(), first);
    EXPECT_EQ (panel.getContentViewport().getBounds(), R (188, 46, 920 - 188, panel.getHeight() - 46));

    // Going to a section of rows hides the component but keeps it for the way back.
    panel.showSection (0);
    EXPECT_FALSE (panel.getContentViewport().isVisible());
    panel.showSection (1);
    EXPECT_EQ (fx.builds[1], 1);
    EXPECT_EQ (panel.getBuiltContent(), first);
    EXPECT_TRUE (panel.getContentViewport().isVisible());

    // A sub-page hides the built section; closing it shows the same one.
    panel.showSubPage ("Support", std::make_unique<juce::Component>());
    EXPECT_FALSE (panel.getContentViewport().isVisible());
    panel.closeSubPage();
    EXPECT_TRUE (panel.getContentViewport().isVisible());
    EXPECT_EQ (fx.builds[1], 1);

    // Just one built section is kept. Showing section 3 replaces the component of section 1, which
    // has to be built again, so `first` isn't used from here on.
    panel.showSection (3);
    panel.showSection (1);
    EXPECT_EQ (fx.builds[3], 1);
    EXPECT_EQ (fx.builds[1], 2);
}

// With no sections at all the panel must still open, take input and draw without reaching into an
// empty list.
TEST_F (SettingsPanelTest, EmptyProviderResult)
{
    fx.empty = true;
    SettingsPanel panel (lf, fx.provider(), 3);
    int calls = 0;
    panel.onRowClick = [&] (int, R) { ++calls; };
    panel.onChoice = [&] (int, int) { ++calls; };
    // There is nothing to clamp 3 to, so the index falls back to 0.
    EXPECT_EQ (panel.getSelectedSection(), 0);
    EXPECT_EQ (panel.getWidth(), 920);
    EXPECT_EQ (panel.getHeight(), 510);
    EXPECT_FALSE (panel.getContentViewport().isVisible());
    EXPECT_EQ (panel.numBreadcrumbItems(), 0);
    // A point on the section list, one among the rows and one in the header.
    for (auto p : { juce::Point<int> (10, 5), juce::Point<int> (400, 80), juce::Point<int> (200, 10) })
    {
        EXPECT_EQ (panel.hitAt (p), Hit {});
        click (panel, p);
    }
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The arrow key is taken even with nowhere to go, while Escape is left alone as no sub-page is
    // open.
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (calls, 0);
    panel.showSection (-1);
    EXPECT_EQ (panel.getSelectedSection(), 0);
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    // The panel fills no background of its own here, so the snapshot stays transparent.
    EXPECT_EQ (image.getPixelAt (500, 200).getAlpha(), 0);
}

TEST_F (SettingsPanelTest, DrawingProbes)
{
    // Drawn at scale 1, so a pixel in the image has the same coordinates as in the panel.
    auto snapshot = [] (SettingsPanel& panel) { return panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f); };

    for (auto key : { "obsidian", "studio_light" })
    {
        SCOPED_TRACE (key);
        lf.applyPalette (theme::presetById (themeIdForKey (key)).palette);
        const auto& p = lf.palette;

        // The provider runs in the constructor, so the flag is set before each panel is built. The
        // two then differ in the disabled row alone.
        fx.disabledEnabled = false;
        SettingsPanel panel (lf, fx.provider(), 0);
        fx.disabledEnabled = true;
        SettingsPanel reference (lf, fx.provider(), 0);
        const auto image = snapshot (panel), enabled = snapshot (reference);

        // Icon boxes: the row colour at alpha 46 (dark) or 26 (light) over the card.
        const auto row = panel.rowBounds (rAction);
        // 3 px inside the icon box, at its left edge, where the box's colour shows without the
        // icon.
        const int bx = 204 + 3, by = row.getCentreY();
        const auto alpha = (juce::uint8) (p.isDark ? 46 : 26);
        // x 196 lies in the 16 px margin left of the icon, so it gives the card's bare colour for
        // comparison.
        const auto card = pixel (image, 196, by);
        EXPECT_LE (distance (pixel (image, bx, by), card.overlaidWith (p.accentBlue.withAlpha (alpha))), 6);
        const auto danger = panel.rowBounds (rDanger);
        EXPECT_LE (distance (pixel (image, bx, danger.getCentreY()), card.overlaidWith (p.accentRed.withAlpha (alpha))), 6);

        // The disabled row at 45 %: background + 0.45 (enabled - background), box and text alike.
        const auto d = panel.rowBounds (rDisabled);
        const auto background = pixel (image, 196, d.getCentreY());
        EXPECT_EQ (background, pixel (enabled, 196, d.getCentreY()));
        int probes = 0;
        for (int y = d.getY() + 2; y < d.getBottom() - 2; ++y)
            for (int x = 200; x < 400; ++x)
            {
                const auto e = pixel (enabled, x, y);
                // Pixels close to the background are skipped, since fading hardly changes them and
                // they would prove nothing.
                if (distance (e, background) < 60)
                    continue;
                ++probes;
                const auto got = pixel (image, x, y);
                EXPECT_NEAR (got.getRed(), background.getRed() + 0.45f * (e.getRed() - background.getRed()), 4.0f);
                EXPECT_NEAR (got.getGreen(), background.getGreen() + 0.45f * (e.getGreen() - background.getGreen()), 4.0f);
            }
        // Makes sure the loop did compare something; a row drawn blank in both panels would
        // otherwise pass.
        EXPECT_GT (probes, 20);

        // An empty dropdown shows a dash.
        const auto c = controlOf (panel, rDropdownEmpty);
        // Finds the box around whatever stands out from the combo's background, leaving out the
        // border and the 30 px at the right with the arrow.
        int top = 1000, bottom = -1, left = 1000, right = -1;
        for (int y = c.getY() + 2; y < c.getBottom() - 2; ++y)
            for (int x = c.getX() + 10; x < c.getRight() - 30; ++x)
                if (distance (pixel (image, x, y), p.comboBg) > 120)
                {
                    top = juce::jmin (top, y), bottom = juce::jmax (bottom, y);
                    left = juce::jmin (left, x), right = juce::jmax (right, x);
                }
        ASSERT_GE (bottom, top);
        // A flat, short shape: at most 3 rows high and 3 to 9 px wide, so neither text nor an
        // empty box passes.
        EXPECT_LE (bottom - top, 2);
        EXPECT_GE (right - left, 2);
        EXPECT_LE (right - left, 8);

        // The selected card has the accent outline and the tick disc; the others have neither.
        const auto grid = panel.rowBounds (rTheme);
        // The fixture selects card 3; card 4 is its neighbour. Comparing against `chosen` tests
        // both that the mark is there and that it is absent.
        for (int k : { 3, 4 })
        {
            const auto b = SettingsPanel::themeCardBounds (grid, k, 10);
            const bool chosen = k == 3;
            const auto outline = pixel (image, b.getX() + 1, b.getCentreY());
            const auto disc = pixel (image, b.getRight() - 12, b.getY() + 7);
            EXPECT_EQ (distance (outline, p.accentBlue) <= 12, chosen) << k;
            EXPECT_EQ (distance (disc, p.accentBlue) <= 12, chosen) << k;
        }

        // At its minimum the thumb sits on the track's start, over the fill's 6 px; the rest is unfilled.
        const auto track = SettingsPanel::sliderTrack (controlOf (panel, rSlider));
        // Set just for the panel built next and put back afterwards, so the second palette starts
        // from 0.5 again.
        fx.sliderValue = 0.0f;
        SettingsPanel atMinimum (lf, fx.provider(), 0);
        const auto low = snapshot (atMinimum);
        fx.sliderValue = 0.5f;
        EXPECT_LE (distance (pixel (low, track.getX(), track.getCentreY()), juce::Colours::white), 10);
        EXPECT_GT (distance (pixel (low, track.getX() + 20, track.getCentreY()), p.accentBlue), 60);
        // At 0.5 the same spot, 20 px into the track, lies under the fill.
        EXPECT_LE (distance (pixel (image, track.getX() + 20, track.getCentreY()), p.accentBlue), 12);
    }
}

TEST_F (SettingsPanelTest, BreadcrumbHoverOnlyWithSubPage)
{
    SettingsPanel panel (lf, fx.provider(), 0);
    const auto accent = lf.palette.accentText;
    auto underline = [&] (const juce::Image& image)
    {
        const auto item = panel.breadcrumbBounds (0);
        int n = 0;
        for (int x = item.getX() + 6; x < item.getRight() - 6; ++x)
            if (distance (pixel (image, x, item.getY() + item.getHeight() / 2 + 9), accent) < 30
                && pixel (image, x, item.getY() + item.getHeight() / 2 + 9).getAlpha() > 200)
                ++n;
        return n;
    };

    // Without a sub-page the same place must give neither a hover nor an underline.
    panel.mouseMove (mouseAt (panel, panel.breadcrumbBounds (0).getCentre()));
    EXPECT_EQ (panel.getHover(), Hit {});
    EXPECT_EQ (underline (panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f)), 0);

    panel.showSubPage ("Audio Routing", std::make_unique<juce::Component>());
    panel.mouseMove (mouseAt (panel, panel.breadcrumbBounds (0).getCentre()));
    EXPECT_EQ (panel.getHover(), (Hit { 4, 0, 0 }));
    EXPECT_GT (underline (panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f)), 20);
}

TEST_F (SettingsPanelTest, EmptyProviderThrows)
{
    // The constructor calls the provider at once, so an empty std::function throws there and not
    // at a later reload.
    EXPECT_THROW (SettingsPanel (lf, SettingsPanel::TabProvider(), 0), std::bad_function_call);
}
