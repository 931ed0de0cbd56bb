/*
 * Checks a footer strip that draws links at the right and, where there is room, a message with an
 * optional help icon at the left. The link areas come into being while painting, so the tests
 * paint into an image before they read areas or send mouse events. Those events go straight to the
 * footer's handlers, and the results are read from its state, its pixels, its repaint requests or,
 * for clicks, a file written by a substitute opener.
 */
#include "ModernLookAndFeel.h"
#include "services/ServiceAddress.h"
#include "support/ScopedLookAndFeel.h"
#include "support/XServerWithoutWindowManager.h"
#include "support/SyntheticMouse.h"
#include "support/TestEnv.h"
#include "ui/HelpFooter.h"
#include "I18n.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using mireltest::mouseEventAt;

namespace
{
// Has to match the font the footer draws its links with, since the expected link areas are
// computed from it.
const juce::Font linkFont (11.5f, juce::Font::bold);

// Measures the title in the language in force at the call and rounds up to whole pixels. Callers
// add 25 px for the rest of a link's area.
int linkWidth (const char* title)
{
    return (int) std::ceil (linkFont.getStringWidthFloat (TRANS (title)));
}

class HelpFooterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! xserver.available())
            GTEST_FAIL() << xserver.problem();
        // The language is shared by the whole process, so each test starts by setting English;
        // widths and texts would otherwise depend on the test before.
        i18n::applyTranslation (true);
    }

    // Calls paint directly, so the link areas are up to date on return without a message loop. The
    // image starts transparent, which lets hasInk tell drawn pixels from untouched ones.
    juce::Image paintAt (HelpFooter& footer, int width, int height = 30)
    {
        footer.setSize (width, height);
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        footer.paint (g);
        return image;
    }

    static bool hasInk (const juce::Image& image, juce::Rectangle<int> area)
    {
        // An alpha of 40 or less out of 255 counts as empty, so faint edges are ignored. The right
        // and bottom edges of the area are exclusive.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 40)
                    return true;
        return false;
    }

    // Must stay declared before lf, which is bound to a member of it; members are initialised in
    // declaration order.
    mireltest::ScopedLookAndFeel installed;
    ModernLookAndFeel& lf = installed.lf;
};

const char* const message = "Drag a band to shape the sound; double-click resets it.";
} // namespace

TEST_F (HelpFooterTest, LinkAreasAndTheMessage)
{
    const int w = linkWidth ("Presets");

    // One link, no message: right-aligned, the row centred in the height.
    HelpFooter single (&lf, "", { { "Presets", "presets" } }, false, 0);
    EXPECT_TRUE (single.getLinkAreas().empty());   // nothing to hit before the first paint
    paintAt (single, 300, 30);
    ASSERT_EQ (single.getLinkAreas().size(), 1u);
    // The row is 16 px high, so it starts at (30 - 16) / 2 = 7, and at (40 - 16) / 2 = 12 in the
    // taller strip below.
    EXPECT_EQ (single.getLinkAreas()[0], juce::Rectangle<int> (300 - w - 25, 7, w + 25, 16));
    paintAt (single, 300, 40);
    EXPECT_EQ (single.getLinkAreas()[0].getY(), 12);

    // Two links, 8 px apart, with a vertical offset.
    HelpFooter two (&lf, "", { { "Equaliser guide", "equaliser" }, { "Presets", "presets" } }, false, 6);
    paintAt (two, 400, 30);
    const int w0 = linkWidth ("Equaliser guide");
    // Areas keep the order in which the links were given, but the last link sits at the right
    // edge. The offset of 6 moves the row down by half of itself, from 7 to 10.
    EXPECT_EQ (two.getLinkAreas()[1], juce::Rectangle<int> (400 - w - 25, 10, w + 25, 16));
    EXPECT_EQ (two.getLinkAreas()[0], juce::Rectangle<int> (400 - w - 25 - 8 - w0 - 25, 10, w0 + 25, 16));

    // An over-wide link takes what is left; the next one gets nothing.
    paintAt (two, w + 25 + 8 + 20, 30);
    // The last link takes w + 25 and the gap 8, which leaves exactly 20 px for the first.
    EXPECT_EQ (two.getLinkAreas()[0], juce::Rectangle<int> (0, 10, 20, 16));
    paintAt (two, 30, 30);
    EXPECT_EQ (two.getLinkAreas()[1], juce::Rectangle<int> (0, 10, 30, 16));
    // A link without room keeps its entry with zero width, so the indices still match the links.
    EXPECT_EQ (two.getLinkAreas()[0].getWidth(), 0);

    // The message and its icon need more than 139 px beside the links and their 8 px gap:
    // 140 px or less left of the links shows none of them.
    HelpFooter withMessage (&lf, message, { { "Presets", "presets" } }, true, 0);
    const int linksWidth = w + 25;
    // Less the 8 px gap, these leave 132 and 139 px, both too little; the 148 below leaves 140 and
    // is the first width to show the message.
    for (int left : { 140, 147 })
    {
        const auto narrow = paintAt (withMessage, linksWidth + left);
        // Starts at y = 2 to stay below the top line, which is drawn even when the message is not.
        EXPECT_FALSE (hasInk (narrow, { 0, 2, left, 28 })) << left;
        EXPECT_TRUE (hasInk (narrow, { 0, 0, linksWidth + left, 1 }));   // the top line
    }
    const auto wide = paintAt (withMessage, linksWidth + 148);
    EXPECT_TRUE (hasInk (wide, { 0, 8, 14, 14 }));      // the help icon
    EXPECT_TRUE (hasInk (wide, { 24, 2, 100, 28 }));    // the text
}

TEST_F (HelpFooterTest, HoverRepaintsOncePerChange)
{
    HelpFooter footer (&lf, message, { { "Equaliser guide", "equaliser" }, { "Presets", "presets" } }, false, 0);
    paintAt (footer, 600);
    // Watching starts after the first paint, and the counter is held by reference so that later
    // requests show up in it.
    auto& repaints = mireltest::watchRepaints (footer);
    const auto a0 = footer.getLinkAreas()[0], a1 = footer.getLinkAreas()[1];
    auto moveTo = [&] (juce::Point<int> p)
    {
        const int before = repaints.requests;
        footer.mouseMove (mouseEventAt (footer, p.x, p.y));
        return repaints.requests - before;
    };

    EXPECT_EQ (moveTo (a0.getCentre()), 1);
    EXPECT_EQ (footer.getHoveredLink(), 0);
    EXPECT_EQ (footer.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (moveTo (a0.getCentre().translated (3, 0)), 0);   // same link: no repaint
    EXPECT_EQ (moveTo (a1.getCentre()), 1);                     // straight to the next one
    EXPECT_EQ (footer.getHoveredLink(), 1);

    // That one paint shows the new link highlighted and underlined, the old one plain.
    const auto image = paintAt (footer, 600);
    // Counts nearly opaque pixels of exactly the accent colour, which leaves out the blended edges
    // of the letters.
    auto cyanIn = [&] (juce::Rectangle<int> r)
    {
        int n = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                n += image.getPixelAt (x, y).getAlpha() > 200 && image.getPixelAt (x, y).withAlpha (1.0f) == lf.palette.accentCyan ? 1 : 0;
        return n;
    };
    // Looks at the last row of the 16 px area, over the width of the text. Cyan across more than
    // half of it points to an underline rather than to strokes of letters.
    EXPECT_GT (cyanIn ({ a1.getX() + 5, a1.getY() + 15, linkWidth ("Presets"), 1 }), linkWidth ("Presets") / 2);
    EXPECT_EQ (cyanIn (a0), 0);

    EXPECT_EQ (moveTo ({ 5, 5 }), 1);
    EXPECT_EQ (footer.getHoveredLink(), -1);
    EXPECT_EQ (footer.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    const int before = repaints.requests;
    footer.mouseExit (mouseEventAt (footer, -1, -1));   // nothing hovered: nothing to do
    EXPECT_EQ (repaints.requests, before);
    moveTo (a1.getCentre());
    footer.mouseExit (mouseEventAt (footer, -1, -1));
    EXPECT_EQ (footer.getHoveredLink(), -1);
    // One request for entering the link and one for leaving it; the first mouseExit added none.
    EXPECT_EQ (repaints.requests, before + 2);
}

TEST_F (HelpFooterTest, ClickStartsTheOpenerWithTheAddressAsItsOnlyArgument)
{
    // A stand-in xdg-open first on PATH that writes down its arguments.
    const auto bin = mireltest::testHome().getChildFile ("stub-bin");
    ASSERT_TRUE (bin.createDirectory());
    const auto record = mireltest::testHome().getChildFile ("opened.txt");
    const auto stub = bin.getChildFile ("xdg-open");
    // The script writes the argument count, then one argument per line, to a .part file and
    // renames it when done. The test waits for the final name, so it cannot read a half-written
    // record.
    ASSERT_TRUE (stub.replaceWithText ("#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \""
                                       + record.getFullPathName() + ".part\"\nmv \"" + record.getFullPathName() + ".part\" \""
                                       + record.getFullPathName() + "\"\n",
                                       false, false, "\n"));
    ASSERT_TRUE (stub.setExecutePermission (true));
    // The old value stays behind the stub's folder because the script itself needs PATH to find
    // mv. It is also put back at the end of the test.
    const juce::String oldPath (std::getenv ("PATH"));
    ::setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    HelpFooter footer (&lf, message,
                       { { "Equaliser guide", "equaliser/bands" }, { "Presets", "presets;touch${IFS}/tmp/x$(id)" } }, false, 0);
    paintAt (footer, 600);
    const auto a0 = footer.getLinkAreas()[0], a1 = footer.getLinkAreas()[1];

    footer.mouseDown (mouseEventAt (footer, a0.getCentreX(), a0.getCentreY()));
    // The opener runs as a separate process, so the record appears some time after mouseDown
    // returns.
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return record.existsAsFile(); }, 5000));
    juce::StringArray lines;
    lines.addLines (record.loadFileAsString().trimEnd());
    // The leading "1" is the argument count: the address must arrive as a single argument.
    EXPECT_EQ (lines, (juce::StringArray { "1", guideUrl ("equaliser/bands").toString (false) }));
    EXPECT_EQ (lines[1], "https://mirel.studio/guides/equaliser/bands/");
    // Without this, the check below that no record exists would fail on the one left by the first
    // click.
    record.deleteFile();

    // A slug with shell characters opens nothing; nor does a click beside the links.
    footer.mouseDown (mouseEventAt (footer, a1.getCentreX(), a1.getCentreY()));
    footer.mouseDown (mouseEventAt (footer, 5, 5));
    // There is no event to wait for when nothing should happen, so the loop runs for a fixed time
    // in which a wrongly started opener could write its record.
    mireltest::runMessageLoopFor (600);
    EXPECT_FALSE (record.existsAsFile());
    EXPECT_EQ (footer.getHoveredLink(), -1);

    ::setenv ("PATH", oldPath.toRawUTF8(), 1);
}

TEST_F (HelpFooterTest, AMessageTheStripCannotShowWholeIsItsTooltip)
{
    HelpFooter footer (&lf, message, { { "Presets", "presets" } }, true, 4);
    const int linksWidth = linkWidth ("Presets") + 25;
    // Measured in the plain font, unlike the bold link titles.
    const int messageWidth = (int) std::ceil (juce::Font (11.5f).getStringWidthFloat (TRANS (message)));
    const struct
    {
        int left; // beside the links
        bool tooltip;
    } cases[] = { { 100, true }, { 140, true }, { 200, true }, { 8 + 12 + 14 + 7 + messageWidth + 1, false } };
    for (const auto& c : cases)
    {
        paintAt (footer, linksWidth + c.left);
        EXPECT_EQ (footer.getTooltip(), c.tooltip ? juce::String (message) : juce::String()) << c.left;
    }
    // A strip high enough for two lines shows it whole there.
    paintAt (footer, linksWidth + 8 + 12 + 14 + 7 + messageWidth / 2 + 40, 60);
    EXPECT_TRUE (footer.getTooltip().isEmpty());
    // The translated text when the language is Vietnamese.
    i18n::applyTranslation (false);
    paintAt (footer, linksWidth + 100);
    // The footer was built under English, so the message is translated after construction and not
    // fixed by it.
    EXPECT_EQ (footer.getTooltip(), TRANS (message));
    i18n::applyTranslation (true);
    HelpFooter quiet (&lf, "", { { "Presets", "presets" } }, true, 4);
    paintAt (quiet, 60);
    // With no message there is nothing to cut off, so even a 60 px strip has no tooltip.
    EXPECT_TRUE (quiet.getTooltip().isEmpty());
}
