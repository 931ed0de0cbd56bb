/*
 * Checks the factory reset dialog from the outside: its translated lists, its geometry, its
 * painted pixels and its answers to real input. The language in force when a dialog is constructed
 * decides its texts, so a test that depends on a language sets it first. Tests then give the
 * dialog a width with a dummy height of 1 and compare the bounds it works out for itself. Only the
 * last test uses a window, with real pointer moves, clicks and keys.
 */
#include "ModernLookAndFeel.h"
#include "ui/FactoryResetConfirm.h"
#include "I18n.h"

#include "support/InstalledLookAndFeel.h"
#include "support/ScreenInput.h"
#include "support/XServerWithoutWindowManager.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

namespace
{
using FactoryResetTest = mireltest::InstalledLookAndFeel;

class FactoryResetOnScreen : public FactoryResetTest
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so without an X server the base fixture is not
        // set up and gtest leaves the test body out.
        if (! xserver.available())
            GTEST_SKIP() << xserver.problem();
        FactoryResetTest::SetUp();
    }
};
} // namespace

TEST_F (FactoryResetTest, ListsAreTranslatedAtConstruction)
{
    i18n::applyTranslation (false);
    FactoryResetConfirm vietnamese (&lf, {}, {});
    // The switch comes while the first dialog is still alive. The Vietnamese strings expected from
    // it below show that it keeps the texts it was built with.
    i18n::applyTranslation (true);
    FactoryResetConfirm english (&lf, {}, {});

    ASSERT_EQ (english.getResetItems().size(), 4);
    ASSERT_EQ (english.getKeptItems().size(), 4);
    EXPECT_EQ (english.getResetItems()[0], "Sound card, microphone and headphones");
    EXPECT_EQ (english.getKeptItems()[3], "Interface language");
    // juce::String takes a plain char pointer as ASCII, so the accented text has to go through
    // CharPointer_UTF8 to compare equal.
    EXPECT_EQ (vietnamese.getResetItems()[1], juce::String (juce::CharPointer_UTF8 ("Mix Out và nguồn nhạc")));
    EXPECT_EQ (vietnamese.getKeptItems()[3], juce::String (juce::CharPointer_UTF8 ("Ngôn ngữ giao diện")));
    EXPECT_TRUE (vietnamese.getWantsKeyboardFocus());
    EXPECT_EQ (vietnamese.getWidth(), 520);
}

TEST_F (FactoryResetTest, LayoutAtSeveralWidths)
{
    for (bool english : { true, false })
        for (int w : { 520, 521, 360, 900 })
        {
            SCOPED_TRACE (juce::String (english ? "en " : "vi ") + juce::String (w));
            i18n::applyTranslation (english);
            FactoryResetConfirm d (&lf, {}, {});
            // The height of 1 is expected to be replaced during layout, while x, y and width must
            // survive. The bounds check at the end of the loop covers both.
            d.setBounds (30, 40, w, 1);

            // Two columns with a 20 px gap. Integer division leaves an odd pixel over: at 521 the
            // first column is 250 and the second 521 - 250 - 20 = 251, which is why the kept box
            // is checked with w - c - 20 and not with c.
            const int c = (w - 20) / 2;
            const auto header = d.getHeaderBounds();
            const auto reset = d.getResetBox(), kept = d.getKeptBox();
            EXPECT_EQ (header, juce::Rectangle<int> (0, 0, w, header.getHeight()));
            EXPECT_GT (header.getHeight(), 48);   // two lines at least: the heading and the explanation

            // Both boxes take the height of the longer list, measured at the narrower column's
            // width.
            const int longer = juce::jmax (FactoryResetConfirm::listHeight (d.getResetItems(), c),
                                           FactoryResetConfirm::listHeight (d.getKeptItems(), c));
            const int b = longer + 26;
            EXPECT_EQ (reset, juce::Rectangle<int> (0, header.getBottom() + 18, c, b));
            EXPECT_EQ (kept, juce::Rectangle<int> (c + 20, header.getBottom() + 18, w - c - 20, b));
            if (w == 520)
            {
                EXPECT_EQ (reset.getWidth(), 250);
                EXPECT_EQ (kept.getWidth(), 250);
            }

            const auto confirm = d.getConfirmBounds(), cancel = d.getCancelBounds();
            // The buttons are placed from the right edge: confirm ends at w, and cancel ends 8 px
            // before it. At 360, the narrowest width here, cancel must still start inside the
            // dialog.
            EXPECT_EQ (confirm.getY(), reset.getBottom() + 22);
            EXPECT_EQ (confirm.getHeight(), 36);
            EXPECT_EQ (confirm.getRight(), w);
            EXPECT_EQ (cancel.getY(), confirm.getY());
            EXPECT_EQ (cancel.getRight(), confirm.getX() - 8);
            EXPECT_GE (cancel.getX(), 0);

            // Its own height, position and width kept.
            EXPECT_EQ (d.getBounds(), juce::Rectangle<int> (30, 40, w, header.getHeight() + b + 78));
            // The 78 above is the sum of the fixed vertical parts: 18 over the boxes, 22 under
            // them, 36 for the buttons and 2 at the bottom.
            EXPECT_EQ (d.getHeight(), confirm.getBottom() + 2);
        }
}

TEST_F (FactoryResetTest, TheLongerListSetsBothBoxes)
{
    // Narrow columns wrap the long items of the first list more than the second's.
    FactoryResetConfirm d (&lf, {}, {});
    d.setSize (220, 1);
    const int c = (220 - 20) / 2;
    const int resetRows = FactoryResetConfirm::listHeight (d.getResetItems(), c);
    const int keptRows = FactoryResetConfirm::listHeight (d.getKeptItems(), c);
    // With equal list heights the checks below would pass even if the dialog measured just one
    // list, so the test stops here in that case.
    ASSERT_NE (resetRows, keptRows);
    EXPECT_EQ (d.getResetBox().getHeight(), juce::jmax (resetRows, keptRows) + 26);
    EXPECT_EQ (d.getKeptBox().getHeight(), d.getResetBox().getHeight());
}

TEST_F (FactoryResetTest, OneShortLineGivesTheLowHeader)
{
    // A translation whose explanation is blank leaves a header of one short line.
    i18n::installTranslation ("language: Test\ncountries: xx\n\"This cannot be undone\" = \"Careful\"\n"
                              "\"Mirel Studio closes, clears its settings and opens again by itself, as on the day it was "
                              "installed. To keep your current sound, use Save current state first.\" = \" \"\n");
    FactoryResetConfirm d (&lf, {}, {});
    d.setSize (520, 1);
    // This is the header's lower limit; LayoutAtSeveralWidths expects the normal two-part text to
    // go beyond it.
    EXPECT_EQ (d.getHeaderBounds().getHeight(), 48);
    EXPECT_EQ (d.getResetBox().getY(), 48 + 18);
    EXPECT_EQ (d.getHeight(), 48 + d.getResetBox().getHeight() + 78);
}

TEST_F (FactoryResetTest, PaintsTheWarningAndTheButtons)
{
    FactoryResetConfirm d (&lf, {}, {});
    d.setSize (520, 1);
    // At scale 1 an image pixel matches a component pixel, so the dialog's own bounds can be used
    // to pick sample points.
    const auto image = d.createComponentSnapshot (d.getLocalBounds(), true, 1.0f);
    const auto at = [&] (juce::Point<int> p) { return image.getPixelAt (p.x, p.y); };

    // The primary button is filled red, the secondary with the control colour.
    const auto confirm = d.getConfirmBounds(), cancel = d.getCancelBounds();
    // Four pixels in from the edge at mid-height keeps the sample clear of the corners and the
    // centred label. Alpha is forced to 1 on both sides, so only the colour is compared.
    EXPECT_EQ (at ({ confirm.getX() + 4, confirm.getCentreY() }).withAlpha (1.0f), lf.palette.accentRed.withAlpha (1.0f));
    EXPECT_EQ (at ({ cancel.getX() + 4, cancel.getCentreY() }).withAlpha (1.0f), lf.palette.comboBg.withAlpha (1.0f));
    // The header's tint: red at a tenth.
    const auto tint = at ({ d.getHeaderBounds().getRight() - 6, d.getHeaderBounds().getBottom() - 6 });
    // Alpha is stored in 8 bits, so a tenth becomes 25/255 = 0.098 or 26/255 = 0.102, hence the
    // tolerance.
    EXPECT_NEAR (tint.getFloatAlpha(), 0.10f, 0.01f);
    EXPECT_GT (tint.getRed(), tint.getBlue());
    // Between the buttons nothing is drawn.
    EXPECT_EQ (at ({ confirm.getX() - 4, confirm.getCentreY() }).getAlpha(), 0);
}

TEST_F (FactoryResetOnScreen, OnlyAClickOnAButtonAnswers)
{
    int confirmed = 0, cancelled = 0;
    FactoryResetConfirm d (&lf, [&] { ++confirmed; }, [&] { ++cancelled; });
    d.setSize (520, 1);
    // Gives the pointer a known position before the window opens, whatever an earlier test left
    // behind.
    ASSERT_TRUE (xserver.moveMouse (0, 0));
    mireltest::InputWindow window (540, d.getHeight() + 20);
    ASSERT_TRUE (window.waitUntilShown());
    window.place (d);
    d.grabKeyboardFocus();
    // Focus arrives asynchronously from the X server. Keys sent before then might not reach the
    // dialog.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return d.hasKeyboardFocus (false); }));

    // Enter and Escape pass through untouched.
    ASSERT_TRUE (mireltest::tapAndSettle (xserver, window, XK_Return));
    ASSERT_TRUE (mireltest::tapAndSettle (xserver, window, XK_Escape));
    // The window records the keys that nothing below it consumed, so finding them here shows the
    // dialog let them through.
    EXPECT_EQ (window.unhandledKeys[0], juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (window.unhandledKeys.contains (juce::KeyPress (juce::KeyPress::escapeKey)));

    // Hovering marks the button under the pointer.
    const auto cancel = d.getCancelBounds(), confirm = d.getConfirmBounds();
    ASSERT_TRUE (mireltest::pointAt (xserver, window, d, cancel.getCentre()));
    // The hover value is 1 for cancel, 2 for confirm and 0 for neither.
    EXPECT_EQ (d.getHover(), 1);
    ASSERT_TRUE (mireltest::pointAt (xserver, window, d, confirm.getCentre()));
    EXPECT_EQ (d.getHover(), 2);
    ASSERT_TRUE (mireltest::pointAt (xserver, window, d, { confirm.getX() - 4, confirm.getCentreY() }));
    EXPECT_EQ (d.getHover(), 0);

    // A click between the buttons does nothing.
    ASSERT_TRUE (mireltest::clickAt (xserver, window, d, { confirm.getX() - 4, confirm.getCentreY() }));
    EXPECT_EQ (confirmed + cancelled, 0);

    ASSERT_TRUE (mireltest::clickAt (xserver, window, d, confirm.getCentre()));
    EXPECT_EQ (confirmed, 1);
    EXPECT_EQ (cancelled, 0);
    // The same dialog is clicked again, so answering once does not disable it. The confirm count
    // must stay at 1 while cancel goes up.
    ASSERT_TRUE (mireltest::clickAt (xserver, window, d, cancel.getCentre()));
    EXPECT_EQ (confirmed, 1);
    EXPECT_EQ (cancelled, 1);

    // Leaving the dialog clears the hover.
    ASSERT_TRUE (mireltest::pointAt (xserver, window, window, { 535, 3 }));
    EXPECT_EQ (d.getHover(), 0);
}
