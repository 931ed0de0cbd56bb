/*
 * Checks ModernLookAndFeel and its helper functions in three ways: returned values such as
 * colours, sizes and split texts, pixels drawn into images that start transparent, and real menu
 * windows on an X server. Tests built on NeedsDisplay open those windows and are skipped when no
 * server is available. The typefaces and the registry of installed look-and-feels are shared by
 * the whole process. That is why the typeface creation test stands first, and why a test that
 * installs a local look-and-feel removes it again before it ends.
 */
#include "ModernLookAndFeel.h"

#include "support/MenuWindows.h"
// Menus and combo pop-ups need a server.
#include "support/XServerWithoutWindowManager.h"
#include "ui/ChoiceMenu.h"

#include "platform/WindowUtilities.h"

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <cmath>
#include <set>
#include <thread>

namespace
{
const ThemePalette& paletteOf (const char* key)
{
    return theme::presetById (themeIdForKey (key)).palette;
}

// Adds up the differences of red, green and blue, so (10, 20, 30) and (13, 18, 30) are 5 apart.
// Alpha is left out, so a half-covered edge pixel can still match a solid colour.
int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// A macro rather than a function, so a failure reports the line of the test that used it. Both
// arguments appear again in the message and are evaluated a second time on failure, so they must
// have no side effects.
#define EXPECT_NEAR_COLOUR(actual, expected, tolerance)                                                          \
    EXPECT_LE (channelDistance (actual, expected), tolerance)                                                    \
        << "got " << (actual).toDisplayString (true) << ", expected " << (expected).toDisplayString (true)

juce::Image blank (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true);
}

using mireltest::openMenuWindow;

// A skip in SetUp keeps the test body from running, so the bodies can use the display without
// asking again. TearDown still runs after a skip.
class NeedsDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! xserver.available())
            GTEST_SKIP() << xserver.problem();
    }

    // Closes menus even when a failed ASSERT left the body early. The short run of the message
    // loop lets the closing finish before the next test looks for a menu window.
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        mireltest::runMessageLoopFor (50);
    }
};
} // namespace

// ---------------------------------------------------------------- typefaces, first in the file

TEST (ModernLookAndFeel, EightThreadsCreateEachFaceOnce)
{
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread writes only its own index, so the vectors
    // need no lock and never reallocate. They are read after the joins.
    std::vector<juce::Typeface*> regular (8), bold (8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back ([&, i]
        {
            regular[(size_t) i] = ModernLookAndFeel::regularTypeface().get();
            bold[(size_t) i] = ModernLookAndFeel::boldTypeface().get();
        });
    for (auto& t : threads)
        t.join();

    // One creation covers both faces, however many threads ask at once. The count belongs to the
    // process, so a face requested by an earlier test would leave nothing for the eight threads to
    // compete for.
    EXPECT_EQ (ModernLookAndFeel::timesTypefacesCreated(), 1);
    ASSERT_NE (regular[0], nullptr);
    ASSERT_NE (bold[0], nullptr);
    EXPECT_NE (regular[0], bold[0]);
    EXPECT_EQ (std::set<juce::Typeface*> (regular.begin(), regular.end()).size(), 1u);
    EXPECT_EQ (std::set<juce::Typeface*> (bold.begin(), bold.end()).size(), 1u);
}

TEST (ModernLookAndFeel, BoldTextIsSemiBoldOtherTextMedium)
{
    ModernLookAndFeel lf;
    const auto semiBold = ModernLookAndFeel::boldTypeface();
    const auto medium = ModernLookAndFeel::regularTypeface();
    ASSERT_NE (semiBold, nullptr);
    EXPECT_TRUE (semiBold->getStyle().containsIgnoreCase ("SemiBold")) << semiBold->getStyle();
    EXPECT_TRUE (medium->getStyle().containsIgnoreCase ("Medium")) << medium->getStyle();

    // Only the bold flag decides between the two faces. Italic changes nothing, whether it is set
    // alone or together with bold.
    EXPECT_EQ (lf.getTypefaceForFont (juce::Font (13.0f, juce::Font::bold)), semiBold);
    EXPECT_EQ (lf.getTypefaceForFont (juce::Font (13.0f, juce::Font::bold | juce::Font::italic)), semiBold);
    EXPECT_EQ (lf.getTypefaceForFont (juce::Font (13.0f)), medium);
    EXPECT_EQ (lf.getTypefaceForFont (juce::Font (13.0f, juce::Font::italic)), medium);

    // Another face name is left to the framework.
    const auto other = lf.getTypefaceForFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 13.0f, 0));
    EXPECT_NE (other, medium);
    EXPECT_NE (other, semiBold);

    // Once installed, every default font draws with the embedded faces.
    installDefaultLookAndFeel (&lf);
    EXPECT_EQ (juce::Font (12.0f).getTypefacePtr(), medium);
    EXPECT_EQ (juce::Font (12.0f, juce::Font::bold).getTypefacePtr(), semiBold);
    // lf is a local object, so it has to leave the registry before the test returns.
    removeInstalledLookAndFeel (&lf);
}

// ---------------------------------------------------------------- palette

TEST (ModernLookAndFeel, ApplyPaletteSetsTheColourIds)
{
    using namespace juce;
    for (auto* key : { "obsidian", "studio_light" })
    {
        SCOPED_TRACE (key);
        const auto& p = paletteOf (key);
        ModernLookAndFeel lf;
        lf.applyPalette (p);
        EXPECT_TRUE (lf.palette == p);

        // The highlight strength follows the palette's own isDark flag. In a dark palette 0.28 *
        // 255 = 71.4 becomes alpha 71.
        const float highlight = p.isDark ? 0.28f : 0.10f;
        const std::pair<int, Colour> expected[] = {
            { ComboBox::backgroundColourId, p.comboBg },
            { ComboBox::outlineColourId, p.comboBorder },
            { ComboBox::textColourId, p.textPrimary },
            { ComboBox::arrowColourId, p.textSecondary },
            { ComboBox::focusedOutlineColourId, p.accentBlue },
            { PopupMenu::backgroundColourId, p.popupBg.withAlpha ((uint8) 252) },
            { PopupMenu::textColourId, p.textPrimary },
            { PopupMenu::headerTextColourId, p.textMuted },
            { PopupMenu::highlightedBackgroundColourId, p.accentBlue.withAlpha ((uint8) roundToInt (highlight * 255.0f)) },
            { PopupMenu::highlightedTextColourId, p.textPrimary },
            { TextButton::buttonColourId, p.comboBg },
            { TextButton::buttonOnColourId, p.accentBlue },
            { TextButton::textColourOffId, p.textPrimary },
            { TextButton::textColourOnId, p.onAccent },
            { ToggleButton::textColourId, p.textPrimary },
            { ToggleButton::tickColourId, Colours::white },
            { ToggleButton::tickDisabledColourId, p.comboBorder },
            { ListBox::backgroundColourId, p.cardBgBottom },
            { ListBox::outlineColourId, p.cardBorder },
            { ListBox::textColourId, p.textPrimary },
            { ScrollBar::thumbColourId, p.textMuted.withAlpha ((uint8) 115) },
            { ScrollBar::trackColourId, Colours::transparentBlack },
            { TooltipWindow::backgroundColourId, p.tooltipBg },
            { TooltipWindow::textColourId, Colours::white },
            { TooltipWindow::outlineColourId, Colours::transparentBlack },
            { Label::textColourId, p.textPrimary },
            { ResizableWindow::backgroundColourId, p.sectionBg },
            { DocumentWindow::textColourId, p.textPrimary },
            { Slider::rotarySliderFillColourId, p.accentCyan },
            { TextEditor::highlightColourId, p.accentBlue.withAlpha ((uint8) 0x4C) },
            { TextEditor::highlightedTextColourId, p.textPrimary },
        };
        // The fixed count makes the test fail if a row is dropped from the table, which would
        // otherwise just check one colour less.
        EXPECT_EQ (std::size (expected), 31u);
        for (auto& [id, colour] : expected)
            EXPECT_EQ (lf.findColour (id).getARGB(), colour.getARGB()) << "colour id 0x" << String::toHexString (id);

        // From the scheme: the text editor colours the table leaves to the framework.
        EXPECT_EQ (lf.findColour (TextEditor::backgroundColourId), p.comboBg);
        EXPECT_EQ (lf.findColour (TextEditor::textColourId), p.textPrimary);
        EXPECT_EQ (lf.findColour (TextEditor::outlineColourId), p.comboBorder);
    }

    ThemePalette dark;
    makeDarkFactoryPalette (dark);
    EXPECT_TRUE (ModernLookAndFeel().palette == dark);
}

// Texts whose colour the kit chooses itself read at 4.5:1 or better in every theme preset.
TEST (ModernLookAndFeel, KitTextColoursReadOnTheirBackgrounds)
{
    using namespace juce;
    for (auto& preset : loadThemePresets())
    {
        SCOPED_TRACE (preset.key.toStdString());
        ModernLookAndFeel lf;
        lf.applyPalette (preset.palette);
        // The selection colour is translucent, with alpha 0x4C, so it is first laid over the field
        // colour. The contrast is then measured against what is seen behind the selected text.
        const auto field = lf.findColour (TextEditor::backgroundColourId);
        const std::tuple<const char*, Colour, Colour> pairs[] = {
            { "selected text", lf.findColour (TextEditor::highlightedTextColourId),
              field.overlaidWith (lf.findColour (TextEditor::highlightColourId)) },
            { "empty picker", lf.placeholderTextColour(), lf.findColour (ComboBox::backgroundColourId) },
        };
        for (auto& [what, text, background] : pairs)
            EXPECT_GE (themeContrastRatio (text, background), 4.5)
                << what << ": #" << text.toDisplayString (true) << " on #" << background.toDisplayString (true);
    }
}

// ---------------------------------------------------------------- registry

TEST (ModernLookAndFeel, RegistryKeepsOneEntryAndRestoresTheOlderDefault)
{
    // The registry may already hold entries, so sizes are compared with the one found here and not
    // with zero.
    auto& registry = lookAndFeelRegistry();
    const int before = registry.size();
    ModernLookAndFeel older, newer;

    installDefaultLookAndFeel (&older);
    installDefaultLookAndFeel (&older);
    EXPECT_EQ (registry.size(), before + 1);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &older);

    installDefaultLookAndFeel (&newer);
    EXPECT_EQ (registry.size(), before + 2);
    EXPECT_EQ (registry.getLast(), &newer);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &newer);

    // Removing the newest entry makes the one installed before it the default again. That works
    // only while the older object is alive, so the two are removed in reverse order.
    removeInstalledLookAndFeel (&newer);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &older);
    EXPECT_FALSE (registry.contains (&newer));

    removeInstalledLookAndFeel (&older);
    EXPECT_EQ (registry.size(), before);
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), &older);
}

// ---------------------------------------------------------------- text functions

TEST (ModernLookAndFeel, UpperCaseKnowsVietnameseLetters)
{
    struct Case { juce::juce_wchar in, out; };
    // From U+1EA0 to U+1EF9 the odd code points are lower case and map one down, as U+1EC7 to
    // U+1EC6. That parity rule does not hold elsewhere: U+01B0 is even and still maps to U+01AF.
    // The letters from U+00E0 to U+00FE lie 0x20 above their capitals, with the division sign
    // U+00F7 in between as an exception.
    const Case cases[] = {
        { 'a', 'A' }, { 'z', 'Z' }, { 'A', 'A' }, { '1', '1' },
        { 0x0111, 0x0110 },   // đ
        { 0x01B0, 0x01AF },   // ư
        { 0x01A1, 0x01A0 },   // ơ
        { 0x0103, 0x0102 },   // ă
        { 0x0129, 0x0128 },   // ĩ
        { 0x0169, 0x0168 },   // ũ
        { 0x1EC7, 0x1EC6 },   // ệ
        { 0x1EA1, 0x1EA0 },   // ạ, first of the range
        { 0x1EF9, 0x1EF8 },   // ỹ, last of the range
        { 0x00E1, 0x00C1 },   // á
        { 0x00E0, 0x00C0 },
        { 0x00FE, 0x00DE },
        { 0x00F7, 0x00F7 },   // ÷ unchanged
        { 0x00FF, 0x00FF },   // ÿ unchanged
        { 0x1EA0, 0x1EA0 },   // even code points are already upper case
        { 0x1EC6, 0x1EC6 },
        { 0x1EF8, 0x1EF8 },
        { 0x1EFB, 0x1EFB },   // past the range
        { 0x0110, 0x0110 },
    };
    for (auto& c : cases)
        EXPECT_EQ (toUpperCaseVi (juce::String::charToString (c.in))[0], c.out) << "U+" << juce::String::toHexString ((int) c.in);

    // Takes letters from three blocks in one word: U+0111, U+01B0 and U+1EDD, the last an odd code
    // point of the range that maps one down.
    EXPECT_EQ (toUpperCaseVi (juce::CharPointer_UTF8 ("\xc4\x91\xc6\xb0\xe1\xbb\x9d""ng ra")),
               juce::String (juce::CharPointer_UTF8 ("\xc4\x90\xc6\xaf\xe1\xbb\x9c""NG RA")));   // đường ra -> ĐƯỜNG RA
    EXPECT_EQ (toUpperCaseVi ({}), juce::String());
}

TEST (ModernLookAndFeel, SplitBracketBadge)
{
    struct Case { const char* text; bool split; const char* label; const char* detail; };
    // The text must end in "]", and the detail runs back to the bracket that matches it. Nested
    // brackets therefore stay whole, as in "Everything in [3] plus more", and of two separate
    // pairs the last one wins. Both parts are trimmed, and if either is empty, or anything follows
    // the last bracket, there is no split.
    const Case cases[] = {
        { "Reset to default state [Restore factory settings]", true, "Reset to default state", "Restore factory settings" },
        { "Streaming  [ -14 LUFS ]", true, "Streaming", "-14 LUFS" },
        { "A [first] B [second]", true, "A [first] B", "second" },
        { "[4]  All [Everything in [3] plus more]", true, "[4]  All", "Everything in [3] plus more" },
        { "Empty []", false, "", "" },
        { "Blank [   ]", false, "", "" },
        { "[only detail]", false, "", "" },
        { "No bracket", false, "", "" },
        { "Open [but not closed", false, "", "" },
        { "Closed] only]", false, "", "" },
        { "Trailing [x] ", false, "", "" },
        { "", false, "", "" },
    };
    for (auto& c : cases)
    {
        // The old contents must be replaced on success. When there is no split the outputs are not
        // checked, so callers should go by the returned value.
        juce::String label = "stale", detail = "stale";
        EXPECT_EQ (splitBracketBadge (c.text, label, detail), c.split) << c.text;
        if (c.split)
        {
            EXPECT_EQ (label, juce::String (c.label)) << c.text;
            EXPECT_EQ (detail, juce::String (c.detail)) << c.text;
        }
    }
}

TEST (ModernLookAndFeel, IdealPopupMenuItemSizes)
{
    ModernLookAndFeel lf;
    const auto menuFont = lf.getPopupMenuFont();
    auto width = [] (const juce::Font& f, const juce::String& s) { return (int) std::ceil (f.getStringWidthFloat (s)); };
    const juce::String longText = juce::String::repeatedString ("Very long menu text ", 30);

    struct Case { const char* name; juce::String text; bool separator; int standard; int w, h; };
    // A row is as wide as its text plus 72 px, at most 560. With a detail the wider of the bold
    // label and the 11 px detail counts, and the height is 42. Otherwise a positive standard
    // height is kept, while 0 and -1 both give 30. At a standard height of 13 the text is measured
    // at 10 px, and a separator is 50 x 9 whatever its text says.
    const Case cases[] = {
        { "label and detail", "Reset to default state [Restore factory settings]", false, 30,
          juce::jmax (width (menuFont.boldened(), "Reset to default state"), width (juce::Font (11.0f), "Restore factory settings")) + 72, 42 },
        { "detail wider than label", "On [a much longer second line of detail]", false, 30,
          width (juce::Font (11.0f), "a much longer second line of detail") + 72, 42 },
        { "empty brackets: one line", "Nothing []", false, 30, width (menuFont, "Nothing []") + 72, 30 },
        { "separator", "ignored", true, 30, 50, 9 },
        { "standard height kept", "Plain", false, 24, width (menuFont, "Plain") + 72, 24 },
        { "small standard height shrinks the font", "Plain", false, 13, width (juce::Font (10.0f), "Plain") + 72, 13 },
        { "no standard height", "Plain", false, 0, width (menuFont, "Plain") + 72, 30 },
        { "header measure (-1)", "Section", false, -1, width (menuFont, "Section") + 72, 30 },
        { "capped at 560", longText, false, 30, 560, 30 },
        { "capped with detail", "x [" + longText + "]", false, 30, 560, 42 },
    };
    for (auto& c : cases)
    {
        int w = -1, h = -1;
        lf.getIdealPopupMenuItemSize (c.text, c.separator, c.standard, w, h);
        EXPECT_EQ (w, c.w) << c.name;
        EXPECT_EQ (h, c.h) << c.name;
    }
}

TEST (ModernLookAndFeel, TooltipBounds)
{
    ModernLookAndFeel lf;
    const juce::Font font (12.5f, juce::Font::bold);
    juce::String line;
    while (font.getStringWidthFloat (line) < 1000.0f)
        line << "word ";
    // 796 and 1194 are two and three times 398, so the text is too long for two lines of a 420 px
    // tip and short enough for three. Without these asserts a change of font could alter the line
    // count unnoticed.
    ASSERT_GT (std::ceil (font.getStringWidthFloat (line)), 796.0f);
    ASSERT_LE (std::ceil (font.getStringWidthFloat (line)), 1194.0f);

    const juce::Rectangle<int> screen (0, 0, 1000, 800);
    const auto wide = lf.getTooltipBounds (line, { 100, 100 }, screen);
    EXPECT_EQ (wide.getWidth(), 420);
    // Each line takes 17 px and the padding 9: 3 * 17 + 9 = 60. A single line makes 26.
    EXPECT_EQ (wide.getHeight(), 60);   // three lines

    const auto shortWidth = (int) std::ceil (font.getStringWidthFloat ("Hint")) + 24;
    const int twoLines = 17 * 2 + 9;
    struct Case { const char* name; juce::String text; juce::Point<int> at; juce::Rectangle<int> parent, expected; };
    // The tip sits 16 px right of the pointer and 20 px below it. Near the right side it moves to
    // the left with a 12 px gap, and near the bottom it moves up with an 8 px gap. In the narrow
    // parent 290 + 16 + 420 = 726 would pass 600, so x is pulled back to 600 - 420 = 180.
    const Case cases[] = {
        { "top left", "Hint", { 100, 100 }, screen, { 116, 120, shortWidth, 26 } },
        { "top right", "Hint", { 900, 100 }, screen, { 900 - shortWidth - 12, 120, shortWidth, 26 } },
        { "bottom left", "Hint", { 100, 700 }, screen, { 116, 700 - 26 - 8, shortWidth, 26 } },
        { "bottom right", "Hint", { 900, 700 }, screen, { 900 - shortWidth - 12, 700 - 26 - 8, shortWidth, 26 } },
        { "two lines", "Hint\nHint", { 100, 100 }, screen, { 116, 120, shortWidth, twoLines } },
        { "kept inside the parent", line, { 290, 10 }, { 0, 0, 600, 400 }, { 180, 30, 420, 60 } },
        { "empty text", "", { 100, 100 }, screen, { 116, 120, 24, 26 } },
    };
    for (auto& c : cases)
        EXPECT_EQ (lf.getTooltipBounds (c.text, c.at, c.parent), c.expected) << c.name;
}

// ---------------------------------------------------------------- pixel probes

TEST (ModernLookAndFeel, ToggledButtonsPressedAndOutlined)
{
    ModernLookAndFeel lf;
    const auto& p = paletteOf ("obsidian");
    lf.applyPalette (p);

    juce::TextButton button ("B");
    button.setLookAndFeel (&lf);
    button.setSize (120, 32);

    // Calls the drawing method directly, so hover and press are plain arguments and no mouse event
    // is needed. The toggle state is read from the button itself and therefore set first, without
    // notifying anyone.
    auto render = [&] (bool on, bool over, bool down)
    {
        button.setToggleState (on, juce::dontSendNotification);
        auto image = blank (120, 32);
        juce::Graphics g (image);
        lf.drawButtonBackground (g, button, button.findColour (juce::TextButton::buttonColourId), over, down);
        return image;
    };

    // On and pressed: darker (0.15) of the on colour, no outline.
    auto onPressed = render (true, true, true);
    const auto onFill = p.accentBlue.darker (0.15f);
    EXPECT_NEAR_COLOUR (onPressed.getPixelAt (60, 16), onFill, 3);
    EXPECT_NEAR_COLOUR (onPressed.getPixelAt (0, 16), onFill, 6);   // the half-covered edge pixel has no outline ink

    // Off and pressed: 0.12 of the way to accentBlue, outlined in accentBlue at alpha 140.
    auto offPressed = render (false, true, true);
    const auto offFill = p.comboBg.interpolatedWith (p.accentBlue, 0.12f);
    EXPECT_NEAR_COLOUR (offPressed.getPixelAt (60, 16), offFill, 3);
    const auto edge = offPressed.getPixelAt (0, 16);
    // The outline is translucent and covers this pixel only in part, so no exact colour is
    // expected. It is enough that the pixel lies more than 40 closer to accentBlue than the plain
    // fill does.
    EXPECT_LT (channelDistance (edge, p.accentBlue), channelDistance (offFill, p.accentBlue) - 40) << edge.toDisplayString (true);
    EXPECT_GE (edge.getAlpha(), 140);

    // Off and resting: the comboBorder outline.
    auto offRest = render (false, false, false);
    EXPECT_NEAR_COLOUR (offRest.getPixelAt (60, 16), p.comboBg, 3);
    EXPECT_LT (channelDistance (offRest.getPixelAt (0, 16), p.comboBorder), channelDistance (offRest.getPixelAt (0, 16), p.accentBlue));

    // Disabled: half the alpha.
    button.setEnabled (false);
    // Half of 255 is 127.5, and the tolerance of 2 absorbs the rounding.
    EXPECT_NEAR (render (false, false, false).getPixelAt (60, 16).getAlpha(), 128, 2);
    button.setLookAndFeel (nullptr);
}

TEST (ModernLookAndFeel, HighContrastTickBoxOutlineIsWhite)
{
    ModernLookAndFeel lf;
    const auto& p = paletteOf ("high_contrast");
    // The palette's own border must not be white already, or the white outline below would not
    // show that the drawing code chose it.
    ASSERT_EQ (p.comboBorder.getARGB(), 0xffc5c5c5u);
    lf.applyPalette (p);

    juce::ToggleButton box;
    auto image = blank (20, 20);
    juce::Graphics g (image);
    lf.drawTickBox (g, box, 0, 0, 16, 16, false, true, false, false);
    // Halfway down the left edge, away from the corners, where the outline is drawn at full
    // strength. 250 instead of 255 leaves room for blending.
    const auto outline = image.getPixelAt (0, 8);
    EXPECT_GE (outline.getRed(), 250);
    EXPECT_GE (outline.getGreen(), 250);
    EXPECT_GE (outline.getBlue(), 250);
    EXPECT_NEAR_COLOUR (image.getPixelAt (8, 8), p.comboBg, 3);

    // Ticked: the accent fill with the white check.
    auto ticked = blank (20, 20);
    juce::Graphics gt (ticked);
    lf.drawTickBox (gt, box, 0, 0, 16, 16, true, true, false, false);
    EXPECT_NEAR_COLOUR (ticked.getPixelAt (8, 2), p.accentBlue, 6);
}

TEST (ModernLookAndFeel, ScrollBarThumbIsFourOrSixPixels)
{
    ModernLookAndFeel lf;
    juce::ScrollBar bar (true);
    bar.setLookAndFeel (&lf);
    auto inkColumns = [&] (bool over, bool down)
    {
        auto image = blank (10, 100);
        juce::Graphics g (image);
        // The thumb starts at 10 and is 50 long, so row 35 crosses its middle, clear of any
        // rounded ends. Any alpha above 0 counts as a column, so a thumb placed between whole
        // pixels would measure too wide.
        lf.drawScrollbar (g, bar, 0, 0, 10, 100, true, 10, 50, over, down);
        int columns = 0;
        for (int x = 0; x < 10; ++x)
            columns += image.getPixelAt (x, 35).getAlpha() > 0 ? 1 : 0;
        return columns;
    };
    EXPECT_EQ (inkColumns (false, false), 4);
    EXPECT_EQ (inkColumns (true, false), 6);
    EXPECT_EQ (inkColumns (true, true), 6);
    EXPECT_EQ (lf.getDefaultScrollbarWidth(), 10);
    bar.setLookAndFeel (nullptr);
}

TEST (ModernLookAndFeel, SliderThumbSitsAtItsValue)
{
    ModernLookAndFeel lf;
    lf.applyPalette (paletteOf ("obsidian"));
    for (double value : { 0.25, 0.5, 0.8 })
    {
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&lf);
        slider.setRange (0.0, 1.0);
        slider.setValue (value, juce::dontSendNotification);
        slider.setBounds (0, 0, 240, 30);

        const auto image = slider.createComponentSnapshot (slider.getLocalBounds(), true, 1.0f);
        // The thumb is the white disc: the middle of the white run on the centre row.
        int first = -1, last = -1;
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, 15);
            // Nearly pure white and opaque, so the track and the background do not count as part
            // of the thumb.
            if (c.getRed() > 245 && c.getGreen() > 245 && c.getBlue() > 245 && c.getAlpha() > 245)
            {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        ASSERT_GE (first, 0) << value;
        // The run includes both end pixels, so 100 to 109 covers 100 up to 110 and its middle is
        // (100 + 109 + 1) / 2 = 105.
        EXPECT_NEAR ((first + last + 1) / 2.0, slider.getPositionOfValue (value), 1.5) << value;
        slider.setLookAndFeel (nullptr);
    }
}

TEST_F (NeedsDisplay, OpenComboBoxShowsItsRingAndAnUpwardChevron)
{
    ModernLookAndFeel lf;
    const auto& p = paletteOf ("obsidian");
    lf.applyPalette (p);

    juce::Component window;
    window.setLookAndFeel (&lf);
    window.setBounds (100, 100, 300, 120);
    juce::ComboBox box;
    box.addItem ("One", 1);
    box.addItem ("Two", 2);
    box.setBounds (20, 20, 200, 30);
    window.addAndMakeVisible (box);
    window.addToDesktop (juce::ComponentPeer::windowHasDropShadow);
    window.setVisible (true);
    window.toFront (true);
    mireltest::runMessageLoopFor (100);

    // The focus ring lies outside the box's own bounds. Without this margin and the shifted origin
    // it would fall off the image and could not be probed.
    constexpr int margin = 6, w = 200, h = 30;
    auto render = [&]
    {
        auto image = blank (w + 2 * margin, h + 2 * margin);
        juce::Graphics g (image);
        g.setOrigin (margin, margin);
        lf.drawComboBox (g, w, h, false, 0, 0, w, h, box);
        return image;
    };
    // Ink of the chevron at its apex column, above and below the centre line.
    auto chevronInk = [&] (const juce::Image& image, int dy)
    {
        // Distance from the plain background measures ink without assuming the chevron's colour.
        // At the apex column, more ink below the centre line means it points down, and more above
        // means it points up.
        return channelDistance (image.getPixelAt (margin + w - 14, margin + h / 2 + dy), p.comboBg);
    };

    const auto closed = render();
    EXPECT_EQ (closed.getPixelAt (margin - 2, margin + h / 2).getAlpha(), 0);
    EXPECT_GT (chevronInk (closed, 2), chevronInk (closed, -2) + 30);   // points down

    box.showPopup();
    mireltest::runMessageLoopUntil ([] { return openMenuWindow() != nullptr; }, 3000);
    ASSERT_TRUE (box.isPopupActive());
    const auto open = render();
    const auto ring = open.getPixelAt (margin - 2, margin + h / 2);
    EXPECT_GT (ring.getAlpha(), 20);
    EXPECT_LT (ring.getAlpha(), 60);   // accentBlue at alpha 46
    // At alpha 46 a premultiplied channel has few steps, about 5.5 apart once divided back (255 /
    // 46), so the colour read from the image is coarse. The tolerance of 12 allows for that.
    EXPECT_NEAR_COLOUR (ring, p.accentBlue, 12);
    EXPECT_GT (open.getPixelAt (margin - 1, margin + h / 2).getAlpha(), 0);
    EXPECT_GT (chevronInk (open, -2), chevronInk (open, 2) + 30);       // points up
    EXPECT_NEAR_COLOUR (open.getPixelAt (margin, margin + h / 2), p.accentBlue, 60);   // body outline in accentBlue

    // The menu is closed while the box and lf still exist, and only then is the look-and-feel
    // detached.
    juce::PopupMenu::dismissAllActiveMenus();
    mireltest::runMessageLoopFor (50);
    window.setLookAndFeel (nullptr);
}

// Without a compositor the window of a menu is cut to its rounded background, so its corners
// show what lies under it instead of a solid colour.
TEST_F (NeedsDisplay, MenuWindowCornersAreCutWithoutACompositor)
{
    // The window is cut only when nothing blends its transparent corners. With a compositor
    // running, the checks below would say nothing.
    ASSERT_FALSE (mirel::platform::hasCompositingManager());
    ModernLookAndFeel lf;
    lf.applyPalette (paletteOf ("obsidian"));
    juce::Component window;
    window.setLookAndFeel (&lf);
    window.setBounds (100, 100, 300, 120);
    juce::ComboBox box;
    for (int i = 1; i <= 6; ++i)
        box.addItem ("Item " + juce::String (i), i);
    box.setBounds (20, 20, 200, 30);
    window.addAndMakeVisible (box);
    window.addToDesktop (juce::ComponentPeer::windowHasDropShadow);
    window.setVisible (true);
    window.toFront (true);
    mireltest::runMessageLoopFor (100);

    box.showPopup();
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([] { return openMenuWindow() != nullptr; }, 3000));
    // The menu closes itself when no window of the program is active, so the owner was brought to the front.
    juce::Component::SafePointer<juce::Component> menu (openMenuWindow());
    mireltest::runMessageLoopFor (100);
    ASSERT_NE (menu, nullptr) << "the menu closed before its shape was read";
    ASSERT_TRUE (menu->isOnDesktop());

    ::Display* d = xserver.connection();
    int count = 0, ordering = 0;
    // Asks the server for the outer shape of the window as a list of rectangles. The list belongs
    // to the caller, may be null, and is released with XFree below.
    XRectangle* rects = XShapeGetRectangles (d, (::Window) (juce::pointer_sized_uint) menu->getWindowHandle(),
                                             ShapeBounding, &count, &ordering);
    auto covers = [&] (int x, int y) {
        for (int i = 0; i < count; ++i)
            if (x >= rects[i].x && x < rects[i].x + rects[i].width && y >= rects[i].y && y < rects[i].y + rects[i].height)
                return true;
        return false;
    };
    const int w = menu->getWidth(), h = menu->getHeight();
    // A window that was never cut is reported as one full rectangle, so rounded corners need more
    // than one. If the list is empty, the corner checks would pass by themselves, but this one and
    // the checks of the middle points fail.
    EXPECT_GT (count, 1);
    for (auto [x, y] : { std::pair { 0, 0 }, { w - 1, 0 }, { 0, h - 1 }, { w - 1, h - 1 } })
        EXPECT_FALSE (covers (x, y)) << "corner " << x << "," << y;
    EXPECT_TRUE (covers (w / 2, 0));
    EXPECT_TRUE (covers (0, h / 2));
    EXPECT_TRUE (covers (w / 2, h / 2));
    if (rects != nullptr)
        XFree (rects);

    juce::PopupMenu::dismissAllActiveMenus();
    mireltest::runMessageLoopFor (50);
    window.setLookAndFeel (nullptr);
}

// ---------------------------------------------------------------- popup menus on the display

namespace
{
// Records what the menu asks the plain drawing calls for.
class RecordingLookAndFeel : public ModernLookAndFeel
{
public:
    // Notes the text and then draws through the base class, so the menu looks and behaves as it
    // would without the recording.
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcut, const juce::Drawable* icon, const juce::Colour* colour) override
    {
        items.add (text);
        // The info mark travels in the icon and not in the text. The cast gives null for a row
        // without an icon or with another kind of drawable, and such a row is listed in items
        // only.
        if (auto* menuIcon = dynamic_cast<const StudioIcons::MenuIcon*> (icon); menuIcon != nullptr && menuIcon->info)
            infoRows.add (text);
        ModernLookAndFeel::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                              text, shortcut, icon, colour);
    }

    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& name) override
    {
        headers.add (name);
        ModernLookAndFeel::drawPopupMenuSectionHeader (g, area, name);
    }

    // Filled while the menu paints, so a text appears once per repaint. Tests should therefore ask
    // with contains() and not compare counts.
    juce::StringArray items, infoRows, headers;
};
} // namespace

TEST_F (NeedsDisplay, ChoiceMenuReachesTheOverridesWithItsItemSizes)
{
    // Installed as the default because the target component sets no look-and-feel of its own.
    RecordingLookAndFeel lf;
    installDefaultLookAndFeel (&lf);

    juce::Component target;
    target.setBounds (100, 100, 300, 40);
    target.addToDesktop (juce::ComponentPeer::windowHasDropShadow);
    target.setVisible (true);
    target.toFront (true);
    mireltest::runMessageLoopFor (100);

    ChoiceMenu menu;
    MenuChoice detailed;
    detailed.id = 1;
    detailed.label = "Headphones";
    detailed.detail = "Direct monitoring";
    MenuChoice plain;
    plain.id = 2;
    plain.label = "Speakers";
    MenuChoice info;
    info.id = 3;
    info.label = "Livestream output: off";
    info.info = true;
    menu.sections = { MenuSection { "Listen on", { detailed, plain, info } } };

    ChoiceMenu::show (menu, &target, {}, nullptr);
    mireltest::runMessageLoopUntil ([] { return openMenuWindow() != nullptr; }, 3000);
    mireltest::runMessageLoopFor (100);
    auto* window = openMenuWindow();
    ASSERT_NE (window, nullptr);

    juce::Array<int> itemHeights;
    // The children are read in order, the section header first and then the rows, so the indexes
    // below match the order in which the choices were added.
    for (auto* child : window->getChildren())
        itemHeights.add (child->getHeight());
    // Header, detailed, plain, info.
    ASSERT_EQ (itemHeights.size(), 4) << "menu children";
    EXPECT_EQ (itemHeights[1], 42);
    EXPECT_EQ (itemHeights[2], 30);
    EXPECT_EQ (itemHeights[3], 30);

    // Forces a full paint now, whatever the window has painted so far, so the recorded lists are
    // filled before they are checked.
    window->createComponentSnapshot (window->getLocalBounds());
    EXPECT_TRUE (lf.headers.contains ("Listen on"));
    // Label and detail reach the drawing call as one text with the detail in brackets, the form
    // that splitBracketBadge takes apart. The 42 px height above depends on the same form.
    EXPECT_TRUE (lf.items.contains ("Headphones [Direct monitoring]"));
    EXPECT_TRUE (lf.items.contains ("Speakers"));
    EXPECT_TRUE (lf.infoRows.contains ("Livestream output: off"));

    juce::PopupMenu::dismissAllActiveMenus();
    mireltest::runMessageLoopFor (50);
    removeInstalledLookAndFeel (&lf);
}
