/*
 * Checks small interface pieces by calling their handlers directly, by real mouse and key input on
 * a private X server, or by painting into an image and counting pixels. The plain tests need no
 * window; the others share a fixture that provides the display and an installed look-and-feel, and
 * dismisses open menus afterwards. Tests with real input show the control in a window first, then
 * run the message loop after each input step so that the events arrive. The glow test replaces the
 * clock with a variable, so its times are exact.
 */
#include "ModernLookAndFeel.h"
#include "support/MenuWindows.h"
#include "support/ScopedLookAndFeel.h"
#include "support/XServerWithoutWindowManager.h"
#include "support/SyntheticMouse.h"
#include "ui/ChangeGlow.h"
#include "ui/KitText.h"
#include "ui/ModalComboBox.h"
#include "presets/ui/PresetStarButton.h"
#include "ui/TextFunctions.h"
#include "ui/TextPanel.h"
#include "ui/ThemeMenuItem.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cmath>

using mireltest::mouseEventAt;

namespace
{
// Fixture for tests that need a display or the installed look-and-feel. Without a usable X server
// the test fails in SetUp and its body doesn't run.
class SmallControls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! xserver.available())
            GTEST_FAIL() << xserver.problem();
    }
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        // Dismissed menus get a short run of the loop to finish closing while the fixture's
        // look-and-feel still exists.
        mireltest::runMessageLoopFor (50);
    }

    mireltest::ScopedLookAndFeel installed;
    // Refers into installed, so it has to be declared after it.
    ModernLookAndFeel& lf = installed.lf;
};

// A combo box whose chooser is a popup menu of its own, counting how often it opened.
struct ChooserBox
{
    ChooserBox()
    {
        box.addItem ("One", 1);
        box.addItem ("Two", 2);
        box.onShowPopup = [this]
        {
            // Counted before the menu is built, so the number tells how often the box called its
            // chooser, not how many menu windows appeared.
            ++shown;
            juce::PopupMenu menu;
            menu.addItem (1, "Chooser item");
            // Returns at once; the menu opens and closes through the message loop. The lambda
            // holds this, so a ChooserBox must stay where it was made.
            menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&box));
        };
    }

    ModalComboBox box;
    int shown = 0;
};

// Counts the pixels in area whose alpha is above 60, so faint edges are left out: 60 doesn't
// count, 61 does. Right and bottom are exclusive, and an empty area gives 0.
int inkCount (const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y).getAlpha() > 60 ? 1 : 0;
    return n;
}
} // namespace

// ---------------------------------------------------------------- text functions

TEST (TextFunctions, Tables)
{
    struct Half { int value; const char* text; };
    // The value counts half steps: 3 becomes +1.5 and -24 becomes -12. Positive results carry a
    // plus, zero has no sign, and whole results have no decimals.
    for (auto c : { Half { 0, "0" }, Half { -1, "-0.5" }, Half { 3, "+1.5" }, Half { -3, "-1.5" }, Half { 4, "+2" },
                    Half { 1, "+0.5" }, Half { -24, "-12" } })
        EXPECT_EQ (halfStepText (c.value), juce::String (c.text)) << c.value;

    const juce::StringArray names { "Mirel Music Tap", "Mirel Music Tap (2)", "Mirel Music Tap.monitor", "mirel music tap",
                                    "Speakers", "Headset Mirel Music Tap" };
    // Three names go: the exact one, the one with a number behind it and the one with .monitor
    // behind it. Different case, or other words in front, keeps a name in the list, and the order
    // stays.
    EXPECT_EQ (withoutMusicTapDevice (names), (juce::StringArray { "mirel music tap", "Speakers", "Headset Mirel Music Tap" }));
    EXPECT_TRUE (withoutMusicTapDevice ({}).isEmpty());

    const juce::Font font (12.0f);
    // Empty text has no lines, while a text that isn't empty has at least one, even at width 0.
    EXPECT_EQ (countTextLines ({}, font, 200.0f), 0);
    EXPECT_EQ (countTextLines ("Short", font, 200.0f), 1);
    EXPECT_EQ (countTextLines ("Short", font, 0.0f), 1);
    const juce::String longText = juce::String::repeatedString ("several words ", 12);
    // The count has to agree with the kit's own layout of the same text at the same width. The
    // check for more than 3 makes sure that the text really wraps, so the two don't agree merely
    // on a single line.
    EXPECT_EQ (countTextLines (longText, font, 120.0f),
               mrlive::kit::makeTextLayout (longText, font, 120.0f, 9, juce::Colours::black).getNumLines());
    EXPECT_GT (countTextLines (longText, font, 120.0f), 3);

    // Rounded up, so a whole-pixel width is never narrower than the measured text.
    EXPECT_EQ (ceilTextWidth (font, "Width"), (int) std::ceil (font.getStringWidthFloat ("Width")));
    EXPECT_EQ (ceilTextWidth (font, {}), 0);
}

TEST_F (SmallControls, TextPanelFitsItsText)
{
    juce::AttributedString text;
    text.append ("A paragraph of explanation long enough to take three lines in a panel this wide, more or less.",
                 juce::Font (14.0f), juce::Colours::white);
    text.setWordWrap (juce::AttributedString::byWord);
    TextPanel panel (text);
    EXPECT_EQ (panel.getWidth(), 400);   // made 400 wide, then fitted

    // Lays the same text out independently at the given width, with a height too large to matter.
    // Returns the height rounded up plus 4, which the panel must match, and the number of lines.
    auto expected = [&] (int width)
    {
        juce::TextLayout layout;
        layout.createLayout (text, (float) width, 10000000.0f);
        return std::make_pair ((int) std::ceil (layout.getHeight()) + 4, layout.getNumLines());
    };
    EXPECT_EQ (panel.getHeight(), expected (400).first);
    // The height of 1 is only a placeholder: the panel keeps the position and width it is given
    // and replaces the height with the fitted one.
    panel.setBounds (5, 7, 260, 1);
    const auto [h3, lines3] = expected (260);
    EXPECT_EQ (lines3, 3);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (5, 7, 260, h3));

    // Passing the old height back must not keep it: at 120 the text wraps into more lines, so the
    // panel has to grow while its position stays.
    panel.setSize (120, panel.getHeight());
    EXPECT_EQ (panel.getHeight(), expected (120).first);
    EXPECT_GT (panel.getHeight(), h3);
    EXPECT_EQ (panel.getPosition(), juce::Point<int> (5, 7));
}

// ---------------------------------------------------------------- combo box

TEST_F (SmallControls, ComboBoxChooserOpensOncePerPress)
{
    ChooserBox chooser;
    chooser.box.setSize (200, 30);
    // The handlers are called directly, as one press with a drag of 40 px inside it. The chooser
    // may open once for the whole sequence, not again for the drag or the release.
    chooser.box.mouseDown (mouseEventAt (chooser.box, 20, 15, juce::ModifierKeys::leftButtonModifier));
    chooser.box.mouseDrag (mouseEventAt (chooser.box, { 60.0f, 15.0f }, juce::ModifierKeys::leftButtonModifier, { 20.0f, 15.0f }, true));
    chooser.box.mouseUp (mouseEventAt (chooser.box, 20, 15));
    mireltest::runMessageLoopFor (100);
    EXPECT_EQ (chooser.shown, 1);
    // The open menu belongs to the chooser, so the box itself doesn't report a popup of its own.
    EXPECT_FALSE (chooser.box.isPopupActive());

    // Opening from the keyboard (outside a press) always calls it.
    juce::PopupMenu::dismissAllActiveMenus();
    // Two calls in a row both count, which takes the total from 1 to 3.
    chooser.box.showPopup();
    chooser.box.showPopup();
    EXPECT_EQ (chooser.shown, 3);

    // A disabled box takes no press.
    chooser.box.setEnabled (false);
    chooser.box.mouseDown (mouseEventAt (chooser.box, 20, 15, juce::ModifierKeys::leftButtonModifier));
    mireltest::runMessageLoopFor (50);
    EXPECT_EQ (chooser.shown, 3);
}

TEST_F (SmallControls, ComboBoxRightClickOpensNothingElse)
{
    ModalComboBox box;   // its own list, and a right-click action
    box.addItem ("One", 1);
    int rightClicks = 0;
    box.onRightClick = [&] { ++rightClicks; };
    juce::Component content;
    content.addAndMakeVisible (box);
    // Real input needs a window on the server; the loop then runs so that it is on screen before
    // the pointer moves there.
    mireltest::TestWindow window (content, { 100, 100, 220, 40 });
    box.setBounds (10, 5, 200, 30);
    mireltest::runMessageLoopFor (150);

    const auto p = mireltest::TestWindow::onScreen (box, 40, 15);
    xserver.moveMouse (p.x, p.y);
    mireltest::runMessageLoopFor (50);
    // Button 3 is the right button in X.
    xserver.setMouseButtonDown (3, true);
    mireltest::runMessageLoopFor (60);
    xserver.setMouseButtonDown (3, false);
    // Long enough for a menu that opens late to show up, since the checks below expect none.
    mireltest::runMessageLoopFor (300);
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (mireltest::openMenuWindow(), nullptr);
    EXPECT_FALSE (box.isPopupActive());

    // With a chooser too, the right press still goes only to the action.
    int shown = 0;
    box.onShowPopup = [&] { ++shown; };
    // This time the press goes straight to the handler, carrying the right button in its
    // modifiers.
    box.mouseDown (mouseEventAt (box, 20, 15, juce::ModifierKeys::rightButtonModifier));
    box.mouseUp (mouseEventAt (box, 20, 15));
    mireltest::runMessageLoopFor (100);
    EXPECT_EQ (rightClicks, 2);
    EXPECT_EQ (shown, 0);
}

TEST_F (SmallControls, RealClickOpensOneChooserThatStaysOpen)
{
    ChooserBox chooser;
    juce::Component content;
    content.addAndMakeVisible (chooser.box);
    mireltest::TestWindow window (content, { 100, 100, 220, 40 });
    chooser.box.setBounds (10, 5, 200, 30);
    mireltest::runMessageLoopFor (150);

    const auto p = mireltest::TestWindow::onScreen (chooser.box, 60, 15);
    xserver.moveMouse (p.x, p.y);
    mireltest::runMessageLoopFor (50);
    xserver.setMouseButtonDown (1, true);
    mireltest::runMessageLoopFor (100);
    xserver.setMouseButtonDown (1, false);
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([] { return mireltest::openMenuWindow() != nullptr; }, 1000));
    // The menu must outlive the release that followed its opening; the extra wait would also
    // reveal a second opening in the count.
    mireltest::runMessageLoopFor (400);
    EXPECT_NE (mireltest::openMenuWindow(), nullptr);
    EXPECT_EQ (chooser.shown, 1);
    juce::PopupMenu::dismissAllActiveMenus();
    mireltest::runMessageLoopFor (100);

    // The keyboard opens it too.
    chooser.box.grabKeyboardFocus();
    mireltest::runMessageLoopFor (100);
    // Without a window manager the window may not get keyboard focus. Then a key press would not
    // reach the box, so the other branch calls showPopup directly; both expect a count of 2.
    if (chooser.box.hasKeyboardFocus (true))
    {
        xserver.tapKey (XK_Return);
        EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return chooser.shown == 2; }, 1000));
        mireltest::runMessageLoopFor (200);
        EXPECT_NE (mireltest::openMenuWindow(), nullptr);
    }
    else
    {
        chooser.box.showPopup();   // what the box's key handling calls
        EXPECT_EQ (chooser.shown, 2);
    }
}

// ---------------------------------------------------------------- star

TEST_F (SmallControls, StarClicksOnlyWithoutMovement)
{
    PresetStarButton star (lf);
    star.setSize (24, 24);
    int clicks = 0;
    star.onClick = [&] { ++clicks; };
    EXPECT_EQ (star.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // Pressed and released on the same point inside the button: the one release here that counts
    // as a click.
    star.mouseUp (mouseEventAt (star, { 12.0f, 12.0f }, {}, { 12.0f, 12.0f }, false));
    EXPECT_EQ (clicks, 1);
    // None of these three may add a click. The second moves a single pixel with the flag false, so
    // the flag alone doesn't decide; the third has equal press and release points, but x = 40 lies
    // outside the 24 px button.
    star.mouseUp (mouseEventAt (star, { 14.0f, 12.0f }, {}, { 4.0f, 12.0f }, true));    // pressed, moved, released
    star.mouseUp (mouseEventAt (star, { 13.0f, 12.0f }, {}, { 12.0f, 12.0f }, false));  // a slight move
    star.mouseUp (mouseEventAt (star, { 40.0f, 12.0f }, {}, { 40.0f, 12.0f }, false));  // released outside
    EXPECT_EQ (clicks, 1);
}

// ---------------------------------------------------------------- theme menu row

TEST_F (SmallControls, ThemeMenuRowPixels)
{
    const auto& light = theme::presetById (themeIdForKey ("studio_light")).palette;
    // Paints one row into a cleared image without a window, so whatever ink is found comes from
    // paint. The size checks run for each look-and-feel passed in.
    auto render = [&] (juce::LookAndFeel& laf, bool current)
    {
        ThemeMenuItem item (light, "Light Studio", current);
        int w = 0, h = 0;
        item.getIdealSize (w, h);
        EXPECT_EQ (w, 230);
        EXPECT_EQ (h, 34);
        item.setSize (w, h);
        item.setLookAndFeel (&laf);
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        item.paint (g);
        // Detached before the row goes, as JUCE expects no component to be using a look-and-feel
        // when that is destroyed.
        item.setLookAndFeel (nullptr);
        return image;
    };

    const auto current = render (lf, true), other = render (lf, false);

    // The swatch is drawn in the row's own theme: its background at the top left.
    EXPECT_LE (std::abs (current.getPixelAt (14, 9).getRed() - light.windowBgTop.getRed()), 12);

    // The tick at the right end, in the menu's accent blue.
    const juce::Rectangle<int> tick (209, 10, 14, 14);
    // Counts fairly opaque pixels whose blue and red each lie within 40 of the accent colour. The
    // tolerance lets blended edge pixels count too.
    auto bluish = [&] (const juce::Image& image)
    {
        int n = 0;
        for (int y = tick.getY(); y < tick.getBottom(); ++y)
            for (int x = tick.getX(); x < tick.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                n += c.getAlpha() > 150 && std::abs (c.getBlue() - lf.palette.accentBlue.getBlue()) < 40
                             && std::abs (c.getRed() - lf.palette.accentBlue.getRed()) < 40 ? 1 : 0;
            }
        return n;
    };
    EXPECT_GT (bluish (current), 8);
    EXPECT_EQ (bluish (other), 0);

    // The current name is bold: the same text ends further right.
    auto inkRight = [] (const juce::Image& image)
    {
        int right = -1;
        for (int y = 2; y < 32; ++y)
            for (int x = 52; x < 200; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 60)
                    right = juce::jmax (right, x);
        return right;
    };
    // Shows that a name was drawn at all; otherwise -1 for the plain row would make the next
    // comparison pass too easily.
    EXPECT_GT (inkRight (other), 60);
    EXPECT_GT (inkRight (current), inkRight (other));

    // The framework's own look-and-feel draws nothing.
    juce::LookAndFeel_V4 plain;
    const auto empty = render (plain, true);
    EXPECT_EQ (inkCount (empty, empty.getBounds()), 0);
}

// ---------------------------------------------------------------- change glow

TEST_F (SmallControls, ChangeGlowLifetime)
{
    double now = 10000.0;
    assistant::ui::ChangeGlow glow (lf);
    // The glow reads its time from here, so moving now moves its age without waiting.
    glow.clock = [&] { return now; };
    glow.setSize (300, 200);
    bool self = true, children = true;
    glow.getInterceptsMouseClicks (self, children);
    // Neither the glow nor its children may take clicks, so controls beneath it stay usable.
    EXPECT_FALSE (self || children);

    // An empty list has nothing to show: the glow stays hidden and starts no timer.
    glow.glow ({});
    EXPECT_FALSE (glow.isVisible());
    EXPECT_FALSE (glow.isTimerRunning());

    glow.glow ({ juce::Rectangle<int> (20, 20, 100, 30) });
    EXPECT_TRUE (glow.isVisible());
    EXPECT_TRUE (glow.isTimerRunning());
    EXPECT_EQ (glow.startMs, 10000.0);

    // A second change starts the time again.
    now += 1000.0;
    glow.glow ({ juce::Rectangle<int> (20, 20, 100, 30), juce::Rectangle<int> (20, 80, 60, 30) });
    // Ages count from the second call at 11000. Had the start stayed at 10000, the step of 500
    // would already make 1500 ms and hide the glow.
    for (double step : { 33.0, 500.0, 900.0 })
    {
        now = 11000.0 + step;
        // Called by hand, as the message loop doesn't run in this test.
        glow.timerCallback();
        EXPECT_TRUE (glow.isVisible()) << step;
    }
    // The end is exact: at 1499 ms the glow still shows, at 1500 ms it hides, drops its areas and
    // stops its timer.
    now = 11000.0 + 1499.0;
    glow.timerCallback();
    EXPECT_TRUE (glow.isVisible());
    now = 11000.0 + 1500.0;
    glow.timerCallback();
    EXPECT_FALSE (glow.isVisible());
    EXPECT_TRUE (glow.areas.isEmpty());
    EXPECT_FALSE (glow.isTimerRunning());

    struct Strength { double ms; float value; };
    // Full strength holds for the first 33 % of 1500 ms, which is 495 ms, then falls evenly to 0.
    // At 1000 ms that gives 1 - (0.6667 - 0.33) / 0.67, about 0.4975.
    for (auto s : { Strength { 0, 1.0f }, Strength { 490, 1.0f }, Strength { 1000, (float) (1.0 - (1000.0 / 1500.0 - 0.33) / 0.67) },
                    Strength { 1499, (float) (1.0 - (1499.0 / 1500.0 - 0.33) / 0.67) }, Strength { 1500, 0.0f } })
        EXPECT_NEAR (assistant::ui::ChangeGlow::strengthAt (s.ms), s.value, 1e-5) << s.ms;

    // At full strength the outline is drawn around the area, grown by 3 px.
    now = 20000.0;
    // Started at the current clock value, so its age is 0 and it paints at full strength. Grown by
    // 3, the area's top edge moves from y = 50 to 47, the row sampled first below.
    glow.glow ({ juce::Rectangle<int> (50, 50, 100, 40) });
    juce::Image image (juce::Image::ARGB, 300, 200, true);
    {
        juce::Graphics g (image);
        glow.paint (g);
    }
    EXPECT_GT (image.getPixelAt (100, 47).getAlpha(), 100);      // top edge of the outline
    EXPECT_EQ (image.getPixelAt (100, 70).getAlpha(), 0);        // inside stays clear
    EXPECT_EQ (image.getPixelAt (100, 30).getAlpha(), 0);        // beyond the halo
}
