/*
 * Checks the small update popover inside a plain parent component: how its height follows its
 * content, how sizes are worded, and what a click on each of its parts does. The click test shows
 * the popover, paints it into an image, asks for the bounds of a part and sends a mouse press to
 * their centre. A closed popover is recognised by having no parent.
 */
#include "support/XServerWithoutWindowManager.h"
#include "support/ScopedLookAndFeel.h"
#include "support/SyntheticMouse.h"
#include "I18n.h"
#include "services/ui/UpdatePopover.h"

#include <gtest/gtest.h>

namespace
{
class UpdatePopoverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! xserver.available())
            GTEST_FAIL() << xserver.problem();
        i18n::applyTranslation (true);
        parent.setSize (800, 600);
    }

    // Runs the paint code without a window; the picture is thrown away.
    void paintOnce()
    {
        juce::Image image (juce::Image::ARGB, popover.getWidth(), popover.getHeight(), true);
        juce::Graphics g (image);
        popover.paint (g);
    }

    mireltest::ScopedLookAndFeel installed;
    // Refers into the member above and is handed to the popover below, so these must stay in this
    // order.
    ModernLookAndFeel& lf = installed.lf;
    juce::Component parent;
    UpdatePopover popover { lf };
};
} // namespace

TEST_F (UpdatePopoverTest, ContentHeightFollowsHighlightsAndHint)
{
    // The line count is measured rather than written down, since it depends on the fonts of the
    // machine.
    const int hintLines = headerpopover::countWrappedLines (UpdatePopover::hintText(), juce::Font (11.0f), 288, 20);
    ASSERT_GE (hintLines, 1);
    EXPECT_EQ (popover.getContentHeight (1000), 121 + 14 * hintLines);
    popover.info.highlights = { "Faster start" };
    // One highlight of one line adds 29 pixels: 10 for having highlights at all and 19 for the
    // line. The 131 used below is 121 + 10.
    EXPECT_EQ (popover.getContentHeight (1000), 150 + 14 * hintLines);
    // A long highlight takes 19 px per wrapped line.
    popover.info.highlights = { juce::String::repeatedString ("A much longer highlight line that wraps ", 3) };
    const int lines = headerpopover::countWrappedLines (popover.info.highlights[0], juce::Font (12.5f), 270, 20);
    EXPECT_GT (lines, 1);
    EXPECT_EQ (popover.getContentHeight (1000), 131 + 19 * lines + 14 * hintLines);

    popover.showAt (parent, { 40, 10, 60, 30 }, false);
    EXPECT_EQ (popover.getWidth(), 320 + 28);
    popover.dismiss();
}

TEST_F (UpdatePopoverTest, SizeTexts)
{
    EXPECT_EQ (UpdatePopover::sizeText (0), "");
    EXPECT_EQ (UpdatePopover::sizeText (-5), "");
    // Small sizes are raised to 1 KB, while larger ones are cut off: 1048575 bytes, one short of a
    // megabyte, give 1023 KB, and 25480000 / 1048576 = 24.3 gives 24 MB.
    EXPECT_EQ (UpdatePopover::sizeText (512), "1 KB");
    EXPECT_EQ (UpdatePopover::sizeText (1048575), "1023 KB");
    EXPECT_EQ (UpdatePopover::sizeText (25480000), "24 MB");
}

TEST_F (UpdatePopoverTest, ButtonsCloseAndCall)
{
    int updates = 0, whatsNew = 0, dismissed = 0;
    popover.onUpdateNow = [&] { ++updates; };
    popover.onSeeWhatsNew = [&] { ++whatsNew; };
    popover.onDismiss = [&] { ++dismissed; };
    popover.info = { "2.4.0", "2.3.1", 0, {} };

    // Opens the popover afresh for each part, as every one of these clicks takes it off its
    // parent.
    const auto clickPart = [&] (int part) {
        popover.showAt (parent, { 40, 10, 60, 30 }, false);
        paintOnce();
        const auto r = popover.getPartBounds (part);
        EXPECT_FALSE (r.isEmpty()) << part;
        popover.mouseDown (mireltest::mouseEventAt (popover, r.getCentre().toFloat()));
        EXPECT_EQ (popover.getParentComponent(), nullptr) << part;
    };

    clickPart (UpdatePopover::laterPart);
    EXPECT_EQ (updates + whatsNew, 0);
    clickPart (UpdatePopover::closePart);
    EXPECT_EQ (updates + whatsNew, 0);
    clickPart (UpdatePopover::updateNowPart);
    EXPECT_EQ (updates, 1);
    clickPart (UpdatePopover::whatsNewPart);
    EXPECT_EQ (whatsNew, 1);
    // All four ways of closing report a dismissal, including the two that also call their own
    // callback.
    EXPECT_EQ (dismissed, 4);

    // Elsewhere on the card nothing happens.
    popover.showAt (parent, { 40, 10, 60, 30 }, false);
    paintOnce();
    popover.mouseDown (mireltest::mouseEventAt (popover, 120.0f, 30.0f));
    EXPECT_EQ (popover.getParentComponent(), &parent);
    popover.dismiss();
}
