/*
 * Checks the kit's layout, text and badge drawing by exact geometry and by reading pixels back.
 * Layout tests set a size, run resized() and compare bounds with sums written out in the
 * expectation. Drawing tests paint into an image and then search it, mostly through hasInk and
 * firstInkRow. The tests that draw plain text install a ModernLookAndFeel first, so that measuring
 * and drawing use the same faces, and remove it at the end because it is a local object.
 */
#include "ModernLookAndFeel.h"
#include "ui/KitDrawing.h"
#include "ui/KitLayout.h"
#include "ui/KitText.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mrlive::kit;

namespace
{
// Ignores the width, so expected stack heights are plain sums. The height stays public because one
// test raises it between two layouts.
class FixedRow : public Row
{
public:
    explicit FixedRow (int h) : height (h) {}
    int getPreferredHeight (int) override { return height; }
    int height;
};

// Twice as tall at half the width, like wrapped text.
class WrappingRow : public Row
{
public:
    // Integer division gives 43 at 274 px and 45 at 266 px, so measuring at the wrong width shows
    // up in the height. A width of 0 or less yields 0 instead of dividing by zero.
    int getPreferredHeight (int width) override { return width > 0 ? 12000 / width : 0; }
};

bool hasInk (const juce::Image& image, juce::Rectangle<int> area)
{
    // Alpha of 40 or less counts as empty, which leaves out faint antialiasing at edges.
    // juce::Image reads as transparent outside its bounds, so an area reaching past the image adds
    // no ink.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 40)
                return true;
    return false;
}

// Scans from the top and returns the row in image coordinates, or -1 if no pixel matches. The
// caller supplies the test because alpha says nothing once a background lies behind the text.
int firstInkRow (const juce::Image& image, juce::Rectangle<int> area, std::function<bool (juce::Colour)> isInk)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isInk (image.getPixelAt (x, y)))
                return y;
    return -1;
}
} // namespace

TEST (Kit, StackHeightsAndLayout)
{
    Stack stack (7);
    EXPECT_EQ (stack.getPreferredHeight (100), 0);

    auto* a = stack.add (std::make_unique<FixedRow> (20));
    EXPECT_TRUE (a->isVisible());
    EXPECT_EQ (stack.getIndexOfChildComponent (a), 0);
    EXPECT_EQ (stack.getPreferredHeight (100), 20);   // one row, no gap
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int>());  // adding does not lay out

    auto* b = stack.add (std::make_unique<FixedRow> (30));
    auto* c = stack.add (std::make_unique<FixedRow> (40));
    EXPECT_EQ (stack.getChildComponent (2), c);        // front-most
    EXPECT_EQ (stack.getPreferredHeight (100), 20 + 30 + 40 + 2 * 7);

    stack.setBounds (0, 0, 100, 200);
    // Rows start at 0, 20 + 7 = 27 and 27 + 30 + 7 = 64. They need 104 of the 200 px, and the rest
    // stays empty instead of stretching a row.
    stack.resized();
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (0, 0, 100, 20));
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (0, 27, 100, 30));
    EXPECT_EQ (c->getBounds(), juce::Rectangle<int> (0, 64, 100, 40));

    // A hidden row closes its gap and keeps its bounds.
    b->setVisible (false);
    stack.resized();
    EXPECT_EQ (stack.getPreferredHeight (100), 20 + 40 + 7);
    EXPECT_EQ (c->getY(), 64 - 30 - 7);
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (0, 27, 100, 30));

    a->setVisible (false);
    c->setVisible (false);
    // With no visible row the number of gaps must stop at zero; counting rows minus one would give
    // -7.
    EXPECT_EQ (stack.getPreferredHeight (100), 0);
    EXPECT_EQ (stack.add (std::unique_ptr<Row>()), nullptr);
}

TEST (Kit, ColumnTitleBand)
{
    ModernLookAndFeel lf;
    const juce::Font titleFont (13.0f, juce::Font::bold);

    Column untitled (lf, {}, 3);
    untitled.setBounds (0, 0, 300, 400);
    auto* row = untitled.getStack().add (std::make_unique<FixedRow> (50));
    untitled.resized();
    EXPECT_EQ (untitled.getHeaderHeight(), 0);
    // The card outline takes 1 px on each side. The padding of 12 lies inside the viewport, so it
    // moves the stack and narrows the rows to 274 px instead.
    EXPECT_EQ (untitled.getViewport().getBounds(), juce::Rectangle<int> (1, 1, 298, 398));
    EXPECT_EQ (untitled.getStack().getPosition(), juce::Point<int> (12, 12));
    EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, 0, 298 - 24, 50));

    Column oneLine (lf, "Output", 3);
    oneLine.setBounds (0, 0, 300, 400);
    oneLine.resized();
    EXPECT_EQ (oneLine.getHeaderHeight(), 38);
    // The outline and the 38 px band come first, 1 + 38. Under a title the stack starts 6 px down,
    // not 12.
    EXPECT_EQ (oneLine.getViewport().getY(), 39);
    EXPECT_EQ (oneLine.getStack().getY(), 6);

    const juce::String longTitle = "A long column title that has to wrap onto a second and a third line here";
    Column wrapped (lf, longTitle, 3);
    wrapped.setBounds (0, 0, 220, 400);
    // Side padding of 24 px and the 21 px in front of the text leave 175 px for the title.
    const int w = 220 - 24 - 21;
    const int expectedBand = textHeight (longTitle, titleFont, w) + 20;
    // Without this the next check could pass on the 38 px minimum alone and prove nothing about
    // wrapping.
    ASSERT_GT (expectedBand, 38);
    EXPECT_EQ (wrapped.getHeaderHeight(), expectedBand);

    // A header component narrows the title.
    juce::Component header;
    wrapped.headerComponent = &header;
    wrapped.headerWidth = 60;
    // The title gives up the header's 60 px and 8 px between them, so it wraps at 175 - 68 = 107
    // px.
    EXPECT_EQ (wrapped.getHeaderHeight(), juce::jmax (38, textHeight (longTitle, titleFont, w - 68) + 20));
    wrapped.resized();
    EXPECT_EQ (header.getBounds(), juce::Rectangle<int> (220 - 60 - 12, 6, 60, 26));
    EXPECT_EQ (header.getParentComponent(), &wrapped);
    // Both links are undone, the pointer and the child. With the pointer still set, the next
    // layout would narrow the title again, while the ink search below assumes the full width.
    wrapped.headerComponent = nullptr;
    wrapped.removeChildComponent (&header);

    // The wrapped title is drawn from y = 10: its first ink row is just below.
    lf.applyPalette (theme::presetById (themeIdForKey ("obsidian")).palette);
    wrapped.resized();
    const auto image = wrapped.createComponentSnapshot (wrapped.getLocalBounds(), true, 1.0f);
    const auto textColour = lf.palette.textPrimary;
    // The snapshot includes the column's background, so ink is told by brightness: within 0.2 of
    // the text colour and above 0.6.
    const int top = firstInkRow (image, { 12 + 21, 0, w, expectedBand },
                                 [&] (juce::Colour c) { return std::abs (c.getBrightness() - textColour.getBrightness()) < 0.2f
                                                               && c.getBrightness() > 0.6f; });
    EXPECT_GE (top, 10);
    EXPECT_LE (top, 16);
}

TEST (Kit, ColumnRowsNarrowExactlyWhenTheyOverflow)
{
    ModernLookAndFeel lf;
    Column column (lf, "Rows", 3);
    column.setBounds (0, 0, 300, 300);
    auto* fixed = column.getStack().add (std::make_unique<FixedRow> (100));
    auto* wrapping = column.getStack().add (std::make_unique<WrappingRow>());
    column.resized();

    const int viewportHeight = 300 - 38 - 2;
    const int iw = 298 - 24;
    // 100 + 10 + 43 + 24 = 177 px, counting one gap between the rows and the vertical padding,
    // against 260 px of viewport.
    ASSERT_LT (100 + 10 + 12000 / iw + 24, viewportHeight);
    EXPECT_EQ (fixed->getWidth(), iw);
    EXPECT_EQ (wrapping->getWidth(), iw);
    EXPECT_FALSE (column.getViewport().getVerticalScrollBar().isVisible());

    // 260 + 10 + 45 + 24 = 339 px no longer fit into 260, so the scroll bar appears and costs the
    // rows 8 px.
    fixed->height = viewportHeight;   // now the rows overflow
    column.resized();
    EXPECT_EQ (fixed->getWidth(), iw - 8);
    EXPECT_EQ (wrapping->getHeight(), 12000 / (iw - 8));
    EXPECT_EQ (column.getViewport().getViewedComponent()->getWidth(), 298 - 8);
    // The content height must be measured at the narrowed width: the wrapping row needs 45 px
    // there, and the 43 px of the full width would be 2 too few.
    EXPECT_EQ (column.getViewport().getViewedComponent()->getHeight(),
               column.getStack().getPreferredHeight (iw - 8) + 24);
    EXPECT_TRUE (column.getViewport().getVerticalScrollBar().isVisible());
    EXPECT_FALSE (column.getViewport().getHorizontalScrollBar().isVisible());

    column.card = false;
    column.padding = 0;
    column.resized();
    EXPECT_EQ (column.getViewport().getBounds(), juce::Rectangle<int> (0, 38, 300, 262));
}

TEST (Kit, BoldMarkup)
{
    struct Part { const char* text; bool bold; };
    struct Case { const char* text; std::vector<Part> parts; };
    // Each ** switches bold on or off and is dropped from the text. An unclosed one stays in force
    // to the end, and neighbouring parts of equal weight are joined, so "a****b" yields a single
    // part.
    const Case cases[] = {
        { "a**b", { { "a", false }, { "b", true } } },
        { "**Tip:** sing first", { { "Tip:", true }, { " sing first", false } } },
        { "****", {} },
        { "", {} },
        { "plain", { { "plain", false } } },
        { "x **y** z **w", { { "x ", false }, { "y", true }, { " z ", false }, { "w", true } } },
        { "a****b", { { "ab", false } } },   // an empty bold part adds nothing
        { "***", { { "*", true } } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto s = parseBoldMarkup (c.text, juce::Colours::red, 12.0f);
        // Fatal, because the loop indexes c.parts by attribute and a larger count would read past
        // its end.
        ASSERT_EQ (s.getNumAttributes(), (int) c.parts.size());
        for (int i = 0; i < s.getNumAttributes(); ++i)
        {
            const auto& a = s.getAttribute (i);
            EXPECT_EQ (s.getText().substring (a.range.getStart(), a.range.getEnd()), juce::String (c.parts[(size_t) i].text));
            EXPECT_EQ (a.font.isBold(), c.parts[(size_t) i].bold);
            EXPECT_EQ (a.font.getHeight(), 12.0f);
            EXPECT_EQ (a.colour, juce::Colours::red);
        }
        EXPECT_EQ (s.getWordWrap(), juce::AttributedString::byWord);
        EXPECT_EQ (s.getJustification(), juce::Justification (juce::Justification::left));
    }
}

TEST (Kit, TextHeightAndNothingDrawnForEmptyText)
{
    ModernLookAndFeel lf;
    installDefaultLookAndFeel (&lf);
    const juce::Font font (12.0f);

    EXPECT_EQ (textHeight ({}, font, 200), 0);
    const int one = textHeight ("Short", font, 400);
    EXPECT_EQ (one, (int) std::ceil (makeTextLayout ("Short", font, 400.0f, 9, juce::Colours::black).getHeight()));
    EXPECT_GT (one, 0);
    const juce::String longText = juce::String::repeatedString ("several words ", 20);
    EXPECT_GT (textHeight (longText, font, 100), 3 * one);
    EXPECT_EQ (textHeight ("Short", font, 0), textHeight ("Short", font, 1));   // width at least 1

    auto image = juce::Image (juce::Image::ARGB, 200, 60, true);
    {
        juce::Graphics g (image);
        drawText (g, {}, font, juce::Colours::white, { 0, 0, 200, 60 }, 33);
        drawText (g, "Text", font, juce::Colours::white, { 0, 0, 0, 60 }, 33);
        drawText (g, "Text", font, juce::Colours::white, { 0, 0, -5, 60 }, 33);
    }
    EXPECT_FALSE (hasInk (image, { 0, 0, 200, 60 }));

    // Vertically centred and bottom-aligned text land where the flags say.
    auto placed = [&] (int flags)
    {
        auto img = juce::Image (juce::Image::ARGB, 200, 100, true);
        juce::Graphics g (img);
        drawText (g, "Text", font, juce::Colours::white, { 0, 0, 200, 100 }, flags);
        return firstInkRow (img, { 0, 0, 200, 100 }, [] (juce::Colour c) { return c.getAlpha() > 40; });
    };
    // The flags are juce::Justification bits: left (1) plus top (8), vertical centre (32) or
    // bottom (16).
    const int topRow = placed (9), centreRow = placed (33), bottomRow = placed (17);
    EXPECT_LT (topRow, centreRow);
    EXPECT_LT (centreRow, bottomRow);
    EXPECT_NEAR (centreRow - topRow, (100 - one) / 2, 2);
    removeInstalledLookAndFeel (&lf);
}

TEST (Kit, ArrowIsDrawnBetweenItsWords)
{
    ModernLookAndFeel lf;
    installDefaultLookAndFeel (&lf);
    const juce::Font font (24.0f);
    const juce::String text = juce::String::fromUTF8 ("Mic \xe2\x86\x92 Out");

    auto image = juce::Image (juce::Image::ARGB, 300, 40, true);
    {
        juce::Graphics g (image);
        drawText (g, text, font, juce::Colours::white, { 0, 0, 300, 40 }, 9);
    }

    // The arrow occupies the place of one em dash after "Mic ".
    const int start = (int) std::ceil (font.getStringWidthFloat ("Mic "));
    // Rounding the start up and the end down keeps the range to whole pixels inside the dash's
    // place.
    const int end = (int) std::floor (font.getStringWidthFloat (juce::String::fromUTF8 ("Mic \xe2\x80\x94")));
    ASSERT_GT (end - start, 6);
    const juce::Rectangle<int> gap (start + 1, 0, end - start - 2, 40);
    EXPECT_TRUE (hasInk (image, gap));

    // Its ink is a horizontal stroke: one row is inked across most of the place.
    int widestRow = 0;
    // Keeps the highest count of strongly inked pixels found in a single row. Upright strokes
    // would ink only a few pixels per row.
    for (int y = 0; y < 40; ++y)
    {
        int inked = 0;
        for (int x = gap.getX(); x < gap.getRight(); ++x)
            inked += image.getPixelAt (x, y).getAlpha() > 100 ? 1 : 0;
        widestRow = juce::jmax (widestRow, inked);
    }
    EXPECT_GE (widestRow, gap.getWidth() / 2);

    // Both words still show, and the same text without the arrow leaves the gap empty.
    EXPECT_TRUE (hasInk (image, { 0, 0, start - 4, 40 }));
    EXPECT_TRUE (hasInk (image, { end + 4, 0, 60, 40 }));
    auto plain = juce::Image (juce::Image::ARGB, 300, 40, true);
    {
        juce::Graphics g (plain);
        // Three spaces need not be as wide as the arrow with its two spaces, so "Out" may start
        // further left. Only the left half of the gap is therefore required to be empty.
        drawText (g, "Mic   Out", font, juce::Colours::white, { 0, 0, 300, 40 }, 9);
    }
    EXPECT_FALSE (hasInk (plain, gap.withTrimmedRight (gap.getWidth() / 2)));
    removeInstalledLookAndFeel (&lf);
}

// At the status line's size the tilde of "(~2.7 ms)" must not read as a minus sign: its ink
// rises and falls across its place instead of lying in one or two rows.
TEST (Kit, TildeIsDrawnAsAWave)
{
    ModernLookAndFeel lf;
    installDefaultLookAndFeel (&lf);
    const auto font = juce::Font (11.5f, juce::Font::bold);
    // The text starts at x = 0, so these two widths are the image columns where the tilde begins
    // and ends.
    const float start = font.getStringWidthFloat ("(");
    const float end = font.getStringWidthFloat ("(~");
    for (const float scale : { -1.0f, 0.0f })
    {
        SCOPED_TRACE (scale);
        auto image = juce::Image (juce::Image::ARGB, 120, 20, true);
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.setFont (font);
            drawTextWithTildes (g, "(~2.7 ms)", { 0, 0, 120, 20 }, juce::Justification::centredLeft, 1, scale);
        }
        // The columns of the tilde's left and right halves are inked at different heights.
        auto inkCentre = [&] (float x0, float x1)
        {
            // Mean row of the ink, weighted by alpha: 200 at row 8 and 100 at row 11 give 2700 /
            // 300 = 9. A range without ink returns -1, which the asserts below catch before the
            // comparison.
            double sum = 0, weight = 0;
            for (int y = 0; y < 20; ++y)
                for (int x = juce::roundToInt (x0); x < juce::roundToInt (x1); ++x)
                {
                    const double a = image.getPixelAt (x, y).getAlpha();
                    sum += a * y;
                    weight += a;
                }
            return weight > 0 ? sum / weight : -1.0;
        };
        const float mid = (start + end) / 2.0f;
        const double left = inkCentre (start, mid), right = inkCentre (mid, end);
        ASSERT_GE (left, 0.0);
        ASSERT_GE (right, 0.0);
        // Rows count downward, so a larger value on the right means lower ink. A flat stroke would
        // give a difference near 0.
        EXPECT_GE (right - left, 0.8) << "the first half of the wave lies higher than its second";
        EXPECT_TRUE (hasInk (image, { (int) end + 1, 0, 20, 20 })) << "the digits after it are drawn";
    }
    removeInstalledLookAndFeel (&lf);
}

TEST (Kit, CardAndOverlayBadges)
{
    ThemePalette p;
    makeDarkFactoryPalette (p);

    auto card = juce::Image (juce::Image::ARGB, 100, 60, true);
    {
        juce::Graphics g (card);
        drawCard (g, p, { 0, 0, 100, 60 }, 10.0f);
    }
    EXPECT_EQ (card.getPixelAt (50, 30), p.cardBgTop);
    EXPECT_LT (std::abs (card.getPixelAt (0, 30).getRed() - p.cardBorder.getRed()), 12);

    const juce::Font font (10.5f, juce::Font::bold);
    auto image = juce::Image (juce::Image::ARGB, 400, 60, true);
    {
        juce::Graphics g (image);
        drawOverlayBadges (g, p, { 0, 0, 400, 60 }, { "LIVE", "HD" }, true);
        // Shares the image with the call above. Those badges end at row 27, so ink from row 30
        // down could come only from this empty list.
        drawOverlayBadges (g, p, { 0, 30, 400, 30 }, {}, true);   // nothing
    }
    // Both badges have 14 px of padding in total; the live dot adds 8 px to the first, which makes
    // 22.
    const int w1 = (int) std::ceil (font.getStringWidthFloat ("LIVE")) + 22;
    const int x2 = 8 + w1 + 6;
    const int w2 = (int) std::ceil (font.getStringWidthFloat ("HD")) + 14;

    // The red dot: only in the first badge.
    EXPECT_EQ (image.getPixelAt (8 + 7 + 3, 8 + 10), p.accentRed);
    auto isRed = [&] (juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 120; };
    for (int x = x2; x < x2 + w2; ++x)
        for (int y = 8; y < 28; ++y)
            ASSERT_FALSE (isRed (image.getPixelAt (x, y))) << x << "," << y;

    // Badges are 20 px high, 6 px apart, black at alpha 140 behind the text.
    EXPECT_EQ (image.getPixelAt (8 + 3, 18).getAlpha(), 140);
    EXPECT_EQ (image.getPixelAt (8 + w1 + 1, 18).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (x2 - 1, 18).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (x2 + 2, 18).getAlpha(), 140);
    EXPECT_EQ (image.getPixelAt (x2 + w2 + 1, 18).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (11, 7).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (11, 28).getAlpha(), 0);
    EXPECT_FALSE (hasInk (image, { 0, 30, 400, 30 }));

    // Without the live flag the first badge is 8 px narrower and has no dot.
    auto calm = juce::Image (juce::Image::ARGB, 400, 40, true);
    {
        juce::Graphics g (calm);
        drawOverlayBadges (g, p, { 0, 0, 400, 40 }, { "LIVE" }, false);
    }
    EXPECT_FALSE (isRed (calm.getPixelAt (8 + 7 + 3, 18)));
    // The wider badge would still cover this column with alpha 140, so an empty pixel proves the
    // narrower width.
    EXPECT_EQ (calm.getPixelAt (8 + w1 - 8 + 1, 18).getAlpha(), 0);
}
