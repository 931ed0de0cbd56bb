/*
 * Puts real pills in windows on an X server, sends them pointer moves and clicks, and checks which
 * callback ran. Looks are checked by painting the pill into an image and comparing one pixel of
 * its fill with the palette. The fixture skips a test when the server is not available.
 */
#include "karaoke/ui/ScorePill.h"

#include "I18n.h"
#include "ModernLookAndFeel.h"

#include "support/InstalledLookAndFeel.h"
#include "support/ScreenInput.h"
#include "support/XServerWithoutWindowManager.h"

#include <gtest/gtest.h>

namespace
{
class ScorePillOnScreen : public mireltest::InstalledLookAndFeel
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so the base set-up is left out and gtest does not run the
        // test body.
        if (! xserver.available())
            GTEST_SKIP() << xserver.problem();
        InstalledLookAndFeel::SetUp();
    }
};

// The pill painted over black, where nothing but its fill is drawn: left of the icon, mid-height.
juce::Colour fillOf (juce::Component& pill)
{
    juce::Image image (juce::Image::ARGB, pill.getWidth(), pill.getHeight(), true);
    {
        // The inner scope ends the Graphics before the pixel is read.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        pill.paintEntireComponent (g, false);
    }
    return image.getPixelAt (6, pill.getHeight() / 2);
}

// A translucent fill is first blended over black, as fillOf paints it: a channel of 200 at alpha
// 0.14 is compared as about 28. Up to 3 steps of difference per channel are allowed for rounding.
bool near (juce::Colour a, juce::Colour fill)
{
    const auto b = juce::Colours::black.overlaidWith (fill);
    return std::abs (a.getRed() - b.getRed()) <= 3 && std::abs (a.getGreen() - b.getGreen()) <= 3
        && std::abs (a.getBlue() - b.getBlue()) <= 3;
}
} // namespace

TEST_F (ScorePillOnScreen, ClicksReachTheirPart)
{
    struct Case
    {
        int width;
        int x;
        const char* called; // "toggle", "settings" or ""
        bool withToggle, withSettings;
    };
    // At width 120 the arrow starts at 120 - 22 = 98, so x 97 and 98 pin both sides of the border.
    const Case cases[] = {
        { 120, 10, "toggle", true, true },
        { 120, 97, "toggle", true, true },   // 23 px from the right edge
        { 120, 98, "settings", true, true }, // the arrow's 22 px
        { 120, 117, "settings", true, true },
        { 120, 10, "", false, true },        // no onToggle: nothing
        { 120, 110, "", true, false },       // no onSettings: nothing
        { 18, 1, "settings", true, true },   // narrower than the arrow: all arrow
        { 22, 0, "settings", true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " px at " + juce::String (c.x));
        karaokescore::ScorePill pill (lf);
        // Joined with commas below, so a part called twice or both parts called fails the case
        // too.
        juce::StringArray calls;
        if (c.withToggle)
            pill.onToggle = [&] { calls.add ("toggle"); };
        if (c.withSettings)
            pill.onSettings = [&] { calls.add ("settings"); };
        pill.setSize (c.width, 30);
        // Declared after the pill, so it is destroyed first, while the pill still exists.
        mireltest::InputWindow window (160, 50);
        ASSERT_TRUE (window.waitUntilShown());
        window.place (pill);
        ASSERT_TRUE (mireltest::clickAt (xserver, window, pill, { c.x, 15 }));
        EXPECT_EQ (calls.joinIntoString (","), c.called);
    }
}

TEST_F (ScorePillOnScreen, OnOffAndHoverLooks)
{
    karaokescore::ScorePill pill (lf);
    pill.setSize (120, 30);
    mireltest::InputWindow window (160, 50);
    ASSERT_TRUE (xserver.moveMouse (0, 0));
    ASSERT_TRUE (window.waitUntilShown());
    window.place (pill);
    const auto& palette = lf.palette;

    // With no isOn set the pill must look off, exactly as when isOn returns false.
    const auto off = fillOf (pill);
    EXPECT_TRUE (near (off, palette.comboBg)) << off.toDisplayString (true);
    bool on = false;
    pill.isOn = [&] { return on; };
    EXPECT_EQ (fillOf (pill), off);
    on = true;
    const auto lit = fillOf (pill);
    EXPECT_TRUE (near (lit, palette.accentAmber.withAlpha (0.14f))) << lit.toDisplayString (true);

    ASSERT_TRUE (mireltest::pointAt (xserver, window, pill, { 40, 15 }));
    // The hover arrives as an event, so messages must be pumped before the fill is read.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return pill.isMouseOver(); }));
    EXPECT_TRUE (near (fillOf (pill), palette.accentAmber.withAlpha (0.22f)));
    on = false;
    EXPECT_TRUE (near (fillOf (pill), palette.controlHover)) << fillOf (pill).toDisplayString (true);
}

TEST_F (ScorePillOnScreen, TooltipAndCursor)
{
    karaokescore::ScorePill english (lf);
    EXPECT_EQ (english.getTooltip(), "Score your singing: remarks over the video while you sing, a score card when the song ends.\n"
                                     "The arrow opens the score settings.");
    EXPECT_EQ (english.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    i18n::applyTranslation (false);
    karaokescore::ScorePill vietnamese (lf);
    EXPECT_EQ (vietnamese.getTooltip(),
               juce::String::fromUTF8 ("Chấm điểm giọng hát: lời nhận xét hiện trên video khi bạn hát, thẻ điểm khi bài hát kết thúc.\n"
                                       "Mũi tên mở cài đặt chấm điểm."));
}
