/*
 * Tests the kit's buttons, notes, chips, segments, rows and cards by their geometry, their
 * reaction to the mouse and their pixels. The geometry tests compare heights and rectangles with
 * sums worked out here from the same fonts, so they do not depend on the metrics of one installed
 * font. Interaction tests send real mouse events through the X server, or call the mouse methods
 * directly where a made-up event is enough. Real events arrive when the message loop runs, so each
 * such step is followed by a short run of it. Pixel tests paint into an image and check chosen
 * pixels.
 */
#include "ModernLookAndFeel.h"
#include "support/ScopedLookAndFeel.h"
#include "support/XServerWithoutWindowManager.h"
#include "support/SyntheticMouse.h"
#include "ui/KitButtons.h"
#include "ui/KitControls.h"
#include "ui/KitGroups.h"
#include "ui/KitText.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mrlive::kit;
using mireltest::mouseEventAt;

namespace
{
const juce::Font boldFont (11.5f, juce::Font::bold);

int ceilWidth (const juce::Font& f, const juce::String& s)
{
    // Rounded up, as a box cut to the rounded-down width would lose part of the last letter; 30.2
    // gives 31.
    return (int) std::ceil (f.getStringWidthFloat (s));
}

class KitWidgets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test of this fixture goes
        // on without a display.
        if (! xserver.available())
            GTEST_FAIL() << xserver.problem();
    }

    // Has to stay above lf: members are initialised in the order they are declared, and lf refers
    // into this one.
    mireltest::ScopedLookAndFeel installed;
    ModernLookAndFeel& lf = installed.lf;
};

class FixedRow : public Row
{
public:
    explicit FixedRow (int h) : height (h) {}
    int getPreferredHeight (int) override { return height; }
    int height;
};

// Counts its own resized calls, which is how a child's request for a new layout shows up.
class CountingParent : public juce::Component
{
public:
    void resized() override { ++layouts; }
    int layouts = 0;
};

// Horizontal extent of the pixels that differ from the background.
juce::Range<int> inkColumns (const juce::Image& image, juce::Colour background)
{
    int lo = image.getWidth(), hi = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (std::abs (c.getRed() - background.getRed()) + std::abs (c.getGreen() - background.getGreen())
                    + std::abs (c.getBlue() - background.getBlue()) > 60)
            {
                lo = juce::jmin (lo, x);
                hi = juce::jmax (hi, x);
            }
        }
    // With no ink lo is the image width and hi + 1 is 0. Range then raises its end to its start,
    // so the result is empty.
    return { lo, hi + 1 };
}

juce::Image snapshot (juce::Component& c, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (background);
    // Paints the component with its children without needing a window. The false keeps the
    // component's own alpha in effect, as on screen.
    c.paintEntireComponent (g, false);
    return image;
}
} // namespace

// ---------------------------------------------------------------- geometry

TEST_F (KitWidgets, ButtonWidthAndCentredContent)
{
    struct Case { const char* label; int icon; };
    for (auto c : { Case { "", 3 }, Case { "Record", 139 }, Case { "A much longer label", 51 } })
    {
        SCOPED_TRACE (c.label);
        // Variant 2 has no fill at rest, so the columns with ink are those of the icon and the
        // label.
        Btn b (lf, c.icon, c.label, 2);
        const int ideal = juce::String (c.label).isEmpty() ? 28 : ceilWidth (boldFont, c.label) + 39;
        EXPECT_EQ (b.getIdealWidth(), ideal);

        // Drawn wider than needed, the icon and label sit in the middle.
        b.setSize (ideal + 60, 30);
        const auto ink = inkColumns (snapshot (b, juce::Colours::black), juce::Colours::black);
        ASSERT_FALSE (ink.isEmpty());
        // Compares the gap on the left with the gap on the right: 14 px of icon centred in 28 + 60
        // = 88 px leave 37 on each side.
        EXPECT_NEAR (ink.getStart(), b.getWidth() - ink.getEnd(), 3);
        if (juce::String (c.label).isEmpty())
        {
            EXPECT_LE (ink.getLength(), 14);
        }
    }
}

TEST_F (KitWidgets, NoteHeights)
{
    const juce::String text = "A note long enough to wrap onto a few lines when the row is narrow, **with bold** words.";
    // Measures the text on its own, without the note's margins. The height limit is so large that
    // no line is dropped.
    auto layoutHeight = [] (const juce::String& t, float width)
    {
        juce::TextLayout layout;
        layout.createLayout (parseBoldMarkup (t, juce::Colours::black, 11.5f), width, 10000000.0f);
        return (int) std::ceil (layout.getHeight());
    };

    // A plain note uses the full width and adds 2 px, a tinted one loses 20 px of width and adds
    // 16. The text width does not go below 10: a tinted note 15 px wide would have -5 and gets 10,
    // a plain one of 4 gets 10 as well. Empty text takes no height, tinted or not.
    struct Case { const char* text; bool tinted; int width; int expected; };
    const Case cases[] = {
        { "", false, 200, 0 },
        { "", true, 200, 0 },
        { text.toRawUTF8(), false, 200, layoutHeight (text, 200.0f) + 2 },
        { text.toRawUTF8(), true, 200, layoutHeight (text, 180.0f) + 16 },
        { text.toRawUTF8(), true, 15, layoutHeight (text, 10.0f) + 16 },
        { text.toRawUTF8(), false, 4, layoutHeight (text, 10.0f) + 2 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tinted ? "tinted " : "plain ") + juce::String (c.width) + " " + c.text);
        Note note (lf, juce::String::fromUTF8 (c.text));
        note.setTint (c.tinted);
        EXPECT_EQ (note.getPreferredHeight (c.width), c.expected);
    }

    // setText lays the parent out again, but not for the same text.
    CountingParent parent;
    Note note (lf, "One");
    parent.addAndMakeVisible (note);
    const int before = parent.layouts;
    note.setText ("One");
    EXPECT_EQ (parent.layouts, before);
    note.setText ("Two");
    EXPECT_EQ (parent.layouts, before + 1);
    EXPECT_EQ (note.getText(), "Two");
    // Both start as true, so the note itself has to turn them off; clicks then pass through to
    // what lies behind it.
    bool self = true, children = true;
    note.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
}

TEST_F (KitWidgets, ChipsWrapAndClamp)
{
    Chips chips (lf);
    EXPECT_EQ (chips.getPreferredHeight (300), 0);

    const std::vector<juce::String> labels { "Pop", "Ballad", "Rock", "Bolero", "A label far wider than the whole row is" };
    chips.setItems (labels);
    const int width = 160;
    const auto boxes = chips.layoutChips (width);
    ASSERT_EQ (boxes.size(), labels.size());

    // The same walk, from the same measure.
    int x = 0, y = 0;
    for (size_t i = 0; i < labels.size(); ++i)
    {
        const int c = ceilWidth (boldFont, labels[i]) + 22;
        // x > 0 matters for a chip wider than the row: at the start of a row it stays there, cut
        // to the row width, and does not leave an empty row above it. Elsewhere a chip of 70 px at
        // x = 100 goes past 160 and moves down to x = 0.
        if (x > 0 && x + c > width)
        {
            x = 0;
            y += 30;
        }
        EXPECT_EQ (boxes[i], juce::Rectangle<int> (x, y, juce::jmin (width, c), 26)) << labels[i];
        x += c + 6;
    }
    EXPECT_GT (boxes.back().getY(), 0);
    EXPECT_EQ (boxes.back().getWidth(), width);   // the wide one is as wide as the row
    EXPECT_EQ (boxes.back().getX(), 0);
    EXPECT_EQ (chips.getPreferredHeight (width), boxes.back().getY() + 26);
    for (size_t i = 1; i < boxes.size(); ++i)
        EXPECT_EQ ((boxes[i].getY() - boxes[i - 1].getY()) % 30, 0);
}

TEST_F (KitWidgets, SegmentGeometry)
{
    Seg seg (lf);
    seg.setSize (300, 32);
    EXPECT_EQ (seg.getPreferredWidth(), 6);
    EXPECT_TRUE (seg.layoutSegments().empty());

    seg.setOptions ({ { "Mid" }, { "Mid" }, { "Mid" } });
    // Compact segments need 18 px beyond their text and 2 px more per segment for the gap.
    const int natural = ceilWidth (boldFont, "Mid") + 18;
    EXPECT_EQ (seg.getPreferredWidth(), 6 + 3 * (natural + 2));
    const auto boxes = seg.layoutSegments();
    ASSERT_EQ (boxes.size(), 3u);
    EXPECT_EQ (boxes[0].getX(), 3);
    EXPECT_EQ (boxes[2].getRight(), 297);
    for (int i = 0; i < 3; ++i)
    {
        // 300 px less 6 of margin and two gaps of 2 leave 290, or 96.67 each. Whole pixels make
        // that 96 or 97, hence the tolerance of 1.
        EXPECT_NEAR (boxes[(size_t) i].getWidth(), (300 - 10) / 3.0, 1.0);
        EXPECT_EQ (boxes[(size_t) i].getY(), 3);
        EXPECT_EQ (boxes[(size_t) i].getHeight(), 26);
        if (i > 0)
        {
            EXPECT_NEAR (boxes[(size_t) i].getX() - boxes[(size_t) i - 1].getRight(), 2, 1);
        }
    }

    // The wide font and an icon.
    seg.compact = false;
    seg.setOptions ({ { "Mid" } });
    // When not compact, a segment has the larger font and 24 px beyond its text; 6 is the margin
    // and 2 the gap.
    const int wide = 6 + ceilWidth (juce::Font (12.5f, juce::Font::bold), "Mid") + 24 + 2;
    EXPECT_EQ (seg.getPreferredWidth(), wide);
    seg.setOptions ({ { "Mid", 38, true, true } });
    EXPECT_EQ (seg.getPreferredWidth(), wide + 19);
}

TEST_F (KitWidgets, SliderRowColumns)
{
    // The label column is the smaller of labelWidth and a third of the width, but at least 56; the
    // slider gets what is left after another 46 px. At 600 with a label of 400 that is 200 and 600
    // - 200 - 46 = 354. At 90 it would be 90 - 56 - 46 = -12, so the minimum of 20 applies.
    struct Case { int width, labelWidth, labelColumn, sliderX, sliderWidth; };
    const Case cases[] = {
        { 150, 80, 56, 56, 48 },        // third 50: the narrow layout
        { 600, 120, 120, 120, 434 },
        { 600, 400, 200, 200, 354 },    // at most a third
        { 90, 80, 56, 56, 20 },         // the slider keeps 20 px
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        SliderRow row (lf, "Blur", 0.0, 40.0, 1.0, 0, c.labelWidth);
        EXPECT_EQ (row.getLabelColumnWidth (c.width), c.labelColumn);
        row.setSize (c.width, 40);
        EXPECT_EQ (row.getSlider().getBounds(), juce::Rectangle<int> (c.sliderX, 7, c.sliderWidth, 26));
        EXPECT_EQ (row.getPreferredHeight (c.width), 26);
    }

    const juce::String longLabel = "A label that needs several lines in its narrow column";
    SliderRow tall (lf, longLabel, 0.0, 1.0, 0.0, 2, 60);
    // The label wraps in its 60 px column less 6 px of space, and 8 px are added to its height.
    // The label decides the height of the row once that exceeds the slider's 26.
    EXPECT_EQ (tall.getPreferredHeight (300), textHeight (longLabel, juce::Font (12.0f), 54) + 8);
    EXPECT_GT (tall.getPreferredHeight (300), 26);
}

TEST_F (KitWidgets, ToggleRowGeometry)
{
    ToggleRow plain (lf, "Noise gate", {});
    EXPECT_EQ (plain.getTitleHeight (300), 17);
    // One line of title would take 17 + 10 = 27, so the minimum of 28 decides.
    EXPECT_EQ (plain.getPreferredHeight (300), 28);
    plain.setSize (300, 40);
    EXPECT_EQ (plain.getSwitch().getBounds(), juce::Rectangle<int> (260, 6, 40, 28));

    const juce::String detail = "Sends your voice to the headphones. **Turn it off** when you use speakers.";
    ToggleRow detailed (lf, "Hear yourself", detail);
    juce::TextLayout layout;
    // A detail wraps at the width less 48, here 252; a title wraps at the width less 46, which is
    // 154 for the 200 below.
    layout.createLayout (parseBoldMarkup (detail, juce::Colours::black, 11.0f), 252.0f, 10000000.0f);
    EXPECT_EQ (detailed.getPreferredHeight (300), 17 + (int) std::ceil (layout.getHeight()) + 8);
    detailed.setSize (300, 60);
    // With a detail the switch is 24 high and stays 4 px from the top, beside the title and not
    // centred in the row.
    EXPECT_EQ (detailed.getSwitch().getBounds(), juce::Rectangle<int> (260, 4, 40, 24));

    const juce::String longTitle = "A title long enough to need two lines at this width";
    ToggleRow wrapped (lf, longTitle, {});
    const int t = textHeight (longTitle, juce::Font (12.5f, juce::Font::bold), 154);
    // One line is 17 high, so this makes sure the title really wraps before the height rule is
    // checked.
    ASSERT_GE (t, 18);
    EXPECT_EQ (wrapped.getPreferredHeight (200), juce::jmax (t + 10, 28));
}

TEST_F (KitWidgets, HeadingSectionAndCardGeometry)
{
    const juce::Font titleFont (11.5f, juce::Font::bold);
    Heading heading (lf, "Microphone", 0, false);
    EXPECT_EQ (heading.getTitleWidth (300), 300);
    EXPECT_EQ (heading.getPreferredHeight (300), 22);
    heading.trailingNote = "2 active";
    EXPECT_EQ (heading.getTitleWidth (300), 300 - ceilWidth (juce::Font (11.0f), "2 active") - 8);
    Heading withIcon (lf, "Microphone", 0, true);
    EXPECT_EQ (withIcon.getTitleWidth (300), 283);
    // The icon takes 17 px, which would leave -7 here; the title keeps 20.
    EXPECT_EQ (withIcon.getTitleWidth (10), 20);

    const juce::String longTitle = "A heading whose title needs two lines here";
    Heading two (lf, longTitle, 0, false);
    EXPECT_EQ (two.getPreferredHeight (120), textHeight (longTitle, titleFont, 120) + 6);
    EXPECT_GT (two.getPreferredHeight (120), 22);

    Fixed fixed (30);
    EXPECT_EQ (fixed.getPreferredHeight (10), 30);
    EXPECT_EQ (fixed.getPreferredHeight (1000), 30);
    juce::Rectangle<int> given;
    fixed.onLayout = [&] (juce::Rectangle<int> r) { given = r; };
    fixed.setSize (200, 30);
    EXPECT_EQ (given, juce::Rectangle<int> (0, 0, 200, 30));

    Section divided (lf, true), bare (lf, false);
    EXPECT_EQ (divided.getPreferredHeight (300), 14);
    EXPECT_EQ (bare.getPreferredHeight (300), 0);
    divided.getStack().add (std::make_unique<FixedRow> (20));
    divided.getStack().add (std::make_unique<FixedRow> (10));
    // The stack puts 8 px between its rows, which makes 38 here and 52 with the divider. The
    // second row then starts at 20 + 8 = 28 inside the stack.
    EXPECT_EQ (divided.getPreferredHeight (300), 14 + 20 + 8 + 10);
    divided.setSize (300, 52);
    EXPECT_EQ (divided.getStack().getBounds(), juce::Rectangle<int> (0, 14, 300, 38));
    EXPECT_EQ (divided.getStack().getRow (1)->getBounds(), juce::Rectangle<int> (0, 28, 300, 10));

    Card card (lf, 94, "Picture");
    const int th = card.getTitleHeight (300);
    EXPECT_EQ (th, 26);
    EXPECT_EQ (card.getPreferredHeight (300), 62);
    auto* row = card.getStack().add (std::make_unique<FixedRow> (40));
    // 36 px come on top of title and rows: 22 between the title's height and the stack and 14
    // below it. The stack therefore starts at 26 + 22 = 48 and has 300 - 2 * 14 = 272 px of width.
    EXPECT_EQ (card.getPreferredHeight (300), 26 + 40 + 36);
    card.setSize (300, 102);
    EXPECT_EQ (card.getStack().getBounds(), juce::Rectangle<int> (14, 48, 272, 40));
    EXPECT_EQ (row->getWidth(), 272);

    // A header component narrows the title and sits 14 px from the right, 13 from the top.
    const juce::String cardTitle = "A card title that wraps when the header takes room";
    Card headed (lf, 94, cardTitle);
    juce::Component header;
    headed.setHeaderComponent (&header, 60);
    // The title gives up 50 px with or without a header and 60 more for this one: 240 - 110 = 130,
    // and 190 once the header is gone.
    EXPECT_EQ (headed.getTitleHeight (240),
               juce::jmax (textHeight (cardTitle, juce::Font (13.5f, juce::Font::bold), 240 - 60 - 50) + 6, 26));
    headed.setSize (240, 100);
    EXPECT_EQ (header.getBounds(), juce::Rectangle<int> (240 - 60 - 14, 13, 60, 26));
    EXPECT_EQ (header.getParentComponent(), &headed);
    headed.setHeaderComponent (nullptr, 0);
    EXPECT_EQ (header.getParentComponent(), nullptr);
    EXPECT_EQ (headed.getTitleHeight (240),
               juce::jmax (textHeight (cardTitle, juce::Font (13.5f, juce::Font::bold), 190) + 6, 26));
}

// ---------------------------------------------------------------- formats

TEST (KitFormats, SevenValueFormats)
{
    // Formats 0 to 6 have their own sign, scale and unit; other numbers, such as 9 and -1, give
    // the plain value. Halves round to the even neighbour: 12.5 gives 12 and 13.5 gives 14. In
    // formats 0 and 2 a value that rounds to zero from below loses its minus. In format 4 the sign
    // is decided before rounding: 0.005 is 0.5 after scaling and gives "+0", 0.004 gives "0".
    struct Case { double value; int format; const char* text; };
    const Case cases[] = {
        { 12.4, 0, "12 px" },  { 12.5, 0, "12 px" },  { 13.5, 0, "14 px" },  { -0.4, 0, "0 px" },
        { 3, 1, "+3 px" },     { -3, 1, "-3 px" },    { 0, 1, "0 px" },      { -2, 1, "-2 px" },
        { 0.45, 2, "45 %" },   { 0.125, 2, "12 %" },  { 1, 2, "100 %" },     { -0.001, 2, "0 %" },
        { 1.25, 3, "1.25x" },  { 0.5, 3, "0.50x" },
        { 0.12, 4, "+12" },    { 0.003, 4, "0" },     { 0.004, 4, "0" },     { 0.005, 4, "+0" },   { -0.2, 4, "-20" },
        { 0.5, 5, "0.50" },    { -1.234, 5, "-1.23" },
        { 40, 6, "+40 ms" },   { 0, 6, "0 ms" },      { -40, 6, "-40 ms" },
        { 2.5, 9, "2.5" },     { 3, -1, "3" },
    };
    for (auto& c : cases)
        EXPECT_EQ (formatSliderValue (c.value, c.format), juce::String (c.text)) << c.value << " format " << c.format;
}

// ---------------------------------------------------------------- interaction

TEST_F (KitWidgets, SegmentChoosing)
{
    Seg seg (lf);
    seg.setOptions ({ { "One" }, { "Two" }, { "Off", 106, true, false } });
    juce::Component content;
    content.addAndMakeVisible (seg);
    mireltest::TestWindow window (content, { 100, 100, 320, 60 });
    seg.setBounds (10, 10, 300, 34);
    // Gives the window time to appear, since real mouse events can reach it only once it is on the
    // screen.
    mireltest::runMessageLoopFor (200);

    std::vector<int> chosen;
    seg.onChange = [&] (int i) { chosen.push_back (i); };
    const auto boxes = seg.layoutSegments();
    auto centre = [&] (int i) { return boxes[(size_t) i].getCentre(); };

    // A real press on "Two" released outside the control.
    auto down = mireltest::TestWindow::onScreen (seg, centre (1).x, centre (1).y);
    xserver.moveMouse (down.x, down.y);
    mireltest::runMessageLoopFor (60);
    xserver.setMouseButtonDown (1, true);
    mireltest::runMessageLoopFor (60);
    // 80 px down is outside the 34 px control, so the release must not choose "Two" although the
    // press was on it.
    xserver.moveMouse (down.x, down.y + 80);
    mireltest::runMessageLoopFor (60);
    xserver.setMouseButtonDown (1, false);
    mireltest::runMessageLoopFor (100);
    EXPECT_EQ (seg.selected, 0);
    EXPECT_TRUE (chosen.empty());

    // A real click on "Two" chooses it.
    xserver.moveMouse (down.x, down.y);
    mireltest::runMessageLoopFor (60);
    xserver.setMouseButtonDown (1, true);
    mireltest::runMessageLoopFor (40);
    xserver.setMouseButtonDown (1, false);
    mireltest::runMessageLoopFor (100);
    EXPECT_EQ (seg.selected, 1);
    EXPECT_EQ (chosen, std::vector<int> { 1 });

    // The disabled segment: an arrow, and no change.
    seg.mouseMove (mouseEventAt (seg, centre (2).x, centre (2).y));
    EXPECT_EQ (seg.getHoveredIndex(), 2);
    EXPECT_EQ (seg.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    seg.mouseUp (mouseEventAt (seg, centre (2).x, centre (2).y));
    EXPECT_EQ (seg.selected, 1);
    seg.mouseMove (mouseEventAt (seg, centre (0).x, centre (0).y));
    EXPECT_EQ (seg.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // The selected one again: a repaint, no callback.
    auto& repaints = mireltest::watchRepaints (seg);
    seg.mouseUp (mouseEventAt (seg, centre (1).x, centre (1).y));
    EXPECT_EQ (repaints.requests, 1);
    EXPECT_EQ (chosen, std::vector<int> { 1 });

    // Setting the selection from code calls nothing.
    seg.selected = 0;
    seg.repaint();
    EXPECT_EQ (chosen.size(), 1u);
}

TEST_F (KitWidgets, ChipsCallOnReleaseOverAChip)
{
    Chips chips (lf);
    chips.setItems ({ "Pop", "Ballad", "Rock" });
    chips.setSize (300, 26);
    chips.selected = 1;
    std::vector<int> clicked;
    chips.onClick = [&] (int i) { clicked.push_back (i); };

    const auto boxes = chips.layoutChips (300);
    chips.mouseUp (mouseEventAt (chips, boxes[1].getCentreX(), 13));   // the selected one still calls
    chips.mouseUp (mouseEventAt (chips, boxes[2].getRight() + 3, 13)); // beside every chip
    chips.mouseUp (mouseEventAt (chips, boxes[0].getCentreX(), 40));   // below the row
    chips.mouseUp (mouseEventAt (chips, boxes[2].getCentreX(), 13));
    EXPECT_EQ (clicked, (std::vector<int> { 1, 2 }));
    EXPECT_EQ (chips.selected, 1);   // the owner changes it

    chips.mouseMove (mouseEventAt (chips, boxes[0].getCentreX(), 13));
    EXPECT_EQ (chips.getHoveredIndex(), 0);
    EXPECT_EQ (chips.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    chips.mouseExit (mouseEventAt (chips, -5, 13));
    EXPECT_EQ (chips.getHoveredIndex(), -1);
    EXPECT_EQ (chips.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST_F (KitWidgets, SliderRowDragWinsOverCode)
{
    SliderRow row (lf, "Opacity", 0.0, 1.0, 0.0, 2, 80);
    juce::Component content;
    content.addAndMakeVisible (row);
    mireltest::TestWindow window (content, { 100, 200, 400, 40 });
    row.setBounds (0, 0, 400, 40);
    row.setValue (0.2);
    mireltest::runMessageLoopFor (200);

    std::vector<double> changes;
    int dragEnds = 0;
    row.onChange = [&] (double v) { changes.push_back (v); };
    row.onDragEnd = [&] { ++dragEnds; };

    auto& slider = row.getSlider();
    // Presses on the thumb, then drags to where 0.6 lies; both points are asked of the slider, as
    // its track is narrower than the row.
    const auto thumb = mireltest::TestWindow::onScreen (slider, (int) slider.getPositionOfValue (0.2), slider.getHeight() / 2);
    const auto target = mireltest::TestWindow::onScreen (slider, (int) slider.getPositionOfValue (0.6), slider.getHeight() / 2);
    xserver.moveMouse (thumb.x, thumb.y);
    mireltest::runMessageLoopFor (60);
    xserver.setMouseButtonDown (1, true);
    mireltest::runMessageLoopFor (60);
    xserver.moveMouse (target.x, target.y);
    mireltest::runMessageLoopFor (100);
    ASSERT_TRUE (slider.isMouseButtonDown());
    const double dragged = row.getValue();
    // Whole pixels let the value land near 0.6 and not exactly on it, so dragged is what the
    // setValue below must leave in place.
    EXPECT_NEAR (dragged, 0.6, 0.05);
    EXPECT_FALSE (changes.empty());

    row.setValue (0.9);   // ignored during the drag
    EXPECT_EQ (row.getValue(), dragged);
    EXPECT_EQ (dragEnds, 0);

    xserver.setMouseButtonDown (1, false);
    mireltest::runMessageLoopFor (100);
    EXPECT_EQ (dragEnds, 1);

    const auto before = changes.size();
    row.setValue (0.9);   // now it moves, silently
    EXPECT_DOUBLE_EQ (row.getValue(), 0.9);
    EXPECT_EQ (changes.size(), before);
    EXPECT_EQ (row.getValueText(), "90 %");
}

TEST_F (KitWidgets, ToggleRowReportsOnlyClicks)
{
    ToggleRow row (lf, "Noise gate", {});
    std::vector<bool> changes;
    row.onChange = [&] (bool on) { changes.push_back (on); };
    row.getSwitch().setToggleState (true, juce::dontSendNotification);   // from code
    EXPECT_TRUE (changes.empty());
    // triggerClick posts its click as a message, so the callback runs in the message loop below.
    // The switch was on, and one click reports false.
    row.getSwitch().triggerClick();
    mireltest::runMessageLoopFor (50);
    EXPECT_EQ (changes, std::vector<bool> { false });
}

// ---------------------------------------------------------------- pixels

TEST_F (KitWidgets, DisabledSwitchIsDimmedWithoutFocusRing)
{
    Switch on (lf);
    on.setSize (40, 28);
    on.setToggleState (true, juce::dontSendNotification);
    const auto bright = snapshot (on, juce::Colours::black);
    const auto track = bright.getPixelAt (20 - 13, 14);   // left part of the track, beside the knob
    EXPECT_LE (std::abs (track.getBlue() - lf.palette.accentBlue.getBlue()), 3);

    on.setEnabled (false);
    const auto dim = snapshot (on, juce::Colours::black);
    // Disabled means 45 % opacity: over black, a blue of 200 would become 90.
    const auto expected = juce::Colours::black.overlaidWith (lf.palette.accentBlue.withMultipliedAlpha (0.45f));
    EXPECT_LE (std::abs (dim.getPixelAt (7, 14).getBlue() - expected.getBlue()), 4);

    // Hovered but disabled: nothing outside the track.
    juce::Image hovered (juce::Image::ARGB, 40, 28, true);
    {
        juce::Graphics g (hovered);
        on.paintButton (g, true, false);
    }
    EXPECT_EQ (hovered.getPixelAt (20, 3).getAlpha(), 0);   // the ring's row, 1 px above the track
    // The same paint with the switch enabled shows a ring at this pixel, which proves that the 0
    // above was read from the right row.
    on.setEnabled (true);
    juce::Image ring (juce::Image::ARGB, 40, 28, true);
    {
        juce::Graphics g (ring);
        on.paintButton (g, true, false);
    }
    EXPECT_GT (ring.getPixelAt (20, 3).getAlpha(), 0);
}

TEST_F (KitWidgets, ButtonFillsByVariantAndState)
{
    const auto& p = lf.palette;
    // Moves each channel towards 255 as Colour::brighter (0.1f) does: 155 becomes 255 - 100 / 1.1
    // = 164.
    auto brighter = [] (juce::Colour c)
    {
        auto up = [] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) v) / 1.1f); };
        return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
    };
    auto darker = [] (juce::Colour c)
    {
        auto down = [] (juce::uint8 v) { return (juce::uint8) juce::roundToInt ((float) v / 1.1f); };
        return juce::Colour (down (c.getRed()), down (c.getGreen()), down (c.getBlue()), c.getAlpha());
    };
    const auto tint = p.accentBlue.withAlpha ((juce::uint8) 46);

    // A pressed button is the hover colour made darker, a disabled one ignores over and down and
    // shows its resting fill at 45 %, and a toggled one has the tint in place of its variant's
    // fill. Variant 7 has no row of its own at rest and hovers as a plain button.
    struct Case { const char* name; int variant; bool toggled, enabled, over, down; juce::Colour fill; };
    const Case cases[] = {
        { "raised", 0, false, true, false, false, p.raisedTop },
        { "primary", 1, false, true, false, false, p.accentBlue },
        { "plain", 2, false, true, false, false, juce::Colours::transparentBlack },
        { "raised hover", 0, false, true, true, false, p.raisedTop.interpolatedWith (p.controlHover, 0.6f) },
        { "primary hover", 1, false, true, true, false, brighter (p.accentBlue) },
        { "plain hover", 7, false, true, true, false, p.controlHover },
        { "primary pressed", 1, false, true, true, true, darker (brighter (p.accentBlue)) },
        { "primary disabled", 1, false, false, true, true, p.accentBlue.withMultipliedAlpha (0.45f) },
        { "plain toggled", 2, true, true, false, false, tint },
        { "primary toggled", 1, true, true, false, false, tint },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Btn b (lf, 3, "Label", c.variant);
        b.setSize (100, 30);
        b.setToggleState (c.toggled, juce::dontSendNotification);
        b.setEnabled (c.enabled);
        juce::Image image (juce::Image::ARGB, 100, 30, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            b.paintButton (g, c.over, c.down);
        }
        const auto expected = juce::Colours::black.overlaidWith (c.fill);
        // Near the left edge at half height: inside the button, but clear of its centred icon and
        // label.
        const auto got = image.getPixelAt (4, 15);
        EXPECT_LE (std::abs (got.getRed() - expected.getRed()) + std::abs (got.getGreen() - expected.getGreen())
                       + std::abs (got.getBlue() - expected.getBlue()), 6)
            << got.toDisplayString (true) << " vs " << expected.toDisplayString (true);
    }
}

TEST_F (KitWidgets, SectionDrawsOnlyItsDivider)
{
    Section section (lf, true);
    section.setSize (200, 14);
    juce::Image image (juce::Image::ARGB, 200, 14, true);
    {
        juce::Graphics g (image);
        section.paint (g);
    }
    // An empty section 14 px high has the line at y = 4 and leaves the other 13 rows transparent.
    for (int y = 0; y < 14; ++y)
        EXPECT_EQ (image.getPixelAt (100, y).getAlpha() > 0, y == 4) << y;
    // Column 0 shows that the line reaches the left edge. Alpha is set to 1 on both sides, so only
    // the colours are compared.
    EXPECT_EQ (image.getPixelAt (0, 4).withAlpha (1.0f), lf.palette.sectionBorder.withAlpha (1.0f));
}
