// The card header, the overlay dialog, the rename box and the confirmation dialog.
#include "ui/ConfirmDialog.h"
#include "I18n.h"
#include "ui/ModalHeader.h"
#include "ui/OverlayDialog.h"
#include "ui/QuickDialogs.h"

#include "XServerWithoutWindowManager.h"
#include "SyntheticMouse.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using mireltest::mouseEventIn;

// Text is pure red or pure green and the rest dark blue, so the red and green channels alone tell
// which text a pixel belongs to.
const juce::Colour titleRed (0xffff0000), subtitleGreen (0xff00ff00), band (0xff000040);

ModalHeaderColours probeColours()
{
    ModalHeaderColours c;
    c.band = band;
    c.line = band;
    c.titleText = titleRed;
    c.subtitleText = subtitleGreen;
    // Buttons, icons and accents share the band's colour, so none of them can be counted as text.
    c.buttonFill = c.buttonBorder = c.buttonIcon = c.accent = c.closeAccent = band;
    return c;
}

juce::Image header (int width, const juce::String& title, const juce::String& subtitle)
{
    // The image is 60 px high and the band 38, which leaves 22 rows below it where spilled text
    // would show up.
    juce::Image image (juce::Image::ARGB, width, 60, true);
    juce::Graphics g (image);
    drawModalHeader (g, { 0, 0, width, 60 }, probeColours(), 3, band, title, subtitle, false, 0, 0, true);
    return image;
}

// Pixels that are mostly the colour (antialiased text included).
int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int n = 0;
    // Callers may pass areas that stick out: x 255 with width 46 ends at 301 in an image 300 px
    // wide.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // The sum of the channel differences. Red blended half and half with the band is about
            // (128, 0, 32), which gives 127 + 0 + 32 = 159 and counts; the bare band gives 255 + 0
            // + 64 = 319 and does not.
            const int d = std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                        + std::abs (p.getBlue() - colour.getBlue());
            // The channel tests know just the two text colours, so any other colour passed in
            // gives 0.
            if (d < 300 && p.getAlpha() > 200
                && ((colour == titleRed && p.getRed() > 120) || (colour == subtitleGreen && p.getGreen() > 120)))
                ++n;
        }
    return n;
}

struct DialogKitTest : ::testing::Test
{
    void SetUp() override
    {
        // Done before any dialog is built, because the tests compare button texts such as "Save"
        // and "Cancel" word for word.
        i18n::applyTranslation (true);
        lf.applyPalette (theme::presetById (themeIdForKey ("obsidian")).palette);
    }
    ModernLookAndFeel lf;
};
} // namespace

TEST_F (DialogKitTest, HeaderTitleSubtitleAndCorners)
{
    // A long title stays on one line, left of the close button's margin.
    const int w = 300;
    const auto longTitle = header (w, "A title much longer than the band that holds it, on and on", {});
    // The title's room runs from x 39 to 46 px before the right edge. The count above 50 proves
    // that text was drawn, which gives the zero counts below their meaning.
    EXPECT_GT (countNear (longTitle, { 39, 0, w - 46 - 39, 38 }, titleRed), 50);
    EXPECT_EQ (countNear (longTitle, { w - 46 + 1, 0, 46, 38 }, titleRed), 0);
    // Ink below the band or in its top 8 rows would mean that the title had wrapped to a second
    // line.
    EXPECT_EQ (countNear (longTitle, { 0, 38, w, 22 }, titleRed), 0);
    EXPECT_EQ (countNear (longTitle, { 0, 0, w, 8 }, titleRed), 0);

    // The subtitle needs more than 60 px after the title and a 12 px gap.
    const juce::String title = "Title";
    // Must use the same font as the header's title, or the limit worked out below is off by a few
    // pixels.
    const int titleW = (int) std::ceil (juce::Font (13.5f, juce::Font::bold).getStringWidthFloat (title)) + 2;
    // With titleW = 36 this is 39 + 36 + 12 + 60 + 46 = 193. At 193 px the subtitle has exactly 60
    // px and is left out; at 194 it has 61 and is drawn.
    const int exact = 39 + titleW + 12 + 60 + 46; // R - T - L - 12 == 60
    struct Case { int width; bool shown; };
    for (const auto& c : { Case { exact, false }, Case { exact + 1, true }, Case { exact + 200, true } })
        EXPECT_EQ (countNear (header (c.width, title, "Subtitle text"), { 0, 0, c.width, 38 }, subtitleGreen) > 0, c.shown)
            << c.width;

    // A band 16 px wide: corners 8 px across but still 12 px high.
    juce::Image narrow (juce::Image::ARGB, 16, 40, true);
    {
        // The inner scope ends the Graphics before the pixels are read, so all drawing has reached
        // the image.
        juce::Graphics g (narrow);
        drawModalHeader (g, { 0, 0, 16, 40 }, probeColours(), 3, band, {}, {}, false, 0, 0, false);
    }
    // Row 6 is inside the 12 px corner, so the edge pixels are cut away; row 13 is below it and
    // must be solid. The corners are limited to half of the 16 px width, so they meet near x 8,
    // where the top is still filled.
    EXPECT_LT (narrow.getPixelAt (0, 6).getAlpha(), 128);
    EXPECT_LT (narrow.getPixelAt (15, 6).getAlpha(), 128);
    EXPECT_EQ (narrow.getPixelAt (0, 13).getAlpha(), 255);
    EXPECT_GE (narrow.getPixelAt (8, 1).getAlpha(), 250);
    EXPECT_EQ (modalHeaderBounds ({ 5, 6, 300, 200 }), juce::Rectangle<int> (5, 6, 300, 38));
}

TEST_F (DialogKitTest, OverlayClosesOnceAndGoesWithItsParent)
{
    ASSERT_TRUE (xserver.available()) << xserver.problem();
    // Held by pointer because the last part deletes the parent while an overlay is open in it.
    auto parent = std::make_unique<juce::Component>();
    parent->setBounds (0, 0, 800, 600);
    parent->addToDesktop (0);
    parent->setVisible (true);

    int closed = 0;
    auto content = std::make_unique<juce::Component>();
    content->setSize (50, 120);
    // The dialog takes over the content. The returned handle turns null when the overlay is
    // deleted, which the waits below rely on.
    auto dialog = OverlayDialog::show (*parent, &lf, "Title", 3, std::move (content), 400, [&] { ++closed; });
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getBounds(), parent->getLocalBounds());
    // The card adds 74 px to the content's height: 54 above and 20 below. 120 + 74 = 194, centred
    // in 600 px, puts the top at 300 - 97 = 203 and the content at 257.
    EXPECT_EQ (dialog->getCardBounds(), juce::Rectangle<int> (400 - 200, 300 - (120 + 74) / 2, 400, 120 + 74));
    // The content's own width of 50 is replaced by the card's 400 minus 20 px on each side.
    EXPECT_EQ (dialog->getContent()->getBounds(), juce::Rectangle<int> (220, dialog->getCardBounds().getY() + 54, 360, 120));

    // The content growing grows the card; the parent shrinking narrows it (never below 100 px content).
    dialog->getContent()->setSize (360, 200);
    EXPECT_EQ (dialog->getCardBounds().getHeight(), 274);
    parent->setSize (120, 600);
    // The card stays 32 px narrower than the parent: 120 - 32 = 88. The content would get 88 - 40
    // = 48 px but is held at 100, so it is wider than its card here.
    EXPECT_EQ (dialog->getCardBounds().getWidth(), 88);
    EXPECT_EQ (dialog->getContent()->getWidth(), 100);
    // Back to full size, so that the click positions below are inside and outside the card as
    // intended.
    parent->setSize (800, 600);

    // A click inside the card does nothing; outside it closes, once.
    dialog->mouseUp (mouseEventIn (*dialog, dialog->getCardBounds().getCentre()));
    EXPECT_EQ (closed, 0);
    dialog->mouseUp (mouseEventIn (*dialog, { 5, 5 }));
    // The overlay is hidden by now but not yet deleted, so a second click can still arrive. It
    // must not run onClose again.
    dialog->mouseUp (mouseEventIn (*dialog, { 5, 5 }));
    EXPECT_EQ (closed, 1);
    EXPECT_FALSE (dialog->isVisible());
    // Deletion waits for the message loop, because the overlay cannot be destroyed inside its own
    // mouse handler.
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return dialog == nullptr; }, 2000));

    // dismiss never runs onClose.
    auto second = OverlayDialog::show (*parent, &lf, "Title", 3, std::make_unique<juce::Component>(), 400, [&] { ++closed; });
    second->dismiss();
    // A repeated dismiss must be harmless while the deletion is pending.
    second->dismiss();
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return second == nullptr; }, 2000));
    EXPECT_EQ (closed, 1);

    // Escape closes through the user path; the close button too.
    auto third = OverlayDialog::show (*parent, &lf, "Title", 3, std::make_unique<juce::Component>(), 400, [&] { ++closed; });
    // Shift+Escape returns true, so the key goes no further, but it does not close the dialog.
    // Only the plain key does.
    EXPECT_TRUE (third->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (closed, 1);
    EXPECT_TRUE (third->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closed, 2);

    // Deleting the parent deletes the overlay without onClose.
    auto fourth = OverlayDialog::show (*parent, &lf, "Title", 3, std::make_unique<juce::Component>(), 400, [&] { ++closed; });
    parent.reset();
    // No message loop has run since the reset: the overlay is deleted together with its parent,
    // not later.
    EXPECT_EQ (fourth, nullptr);
    EXPECT_EQ (closed, 2);
    // Lets work that is still queued, such as the deferred deletion of the third dialog, run after
    // the parent is gone.
    mireltest::runMessageLoopFor (50);
}

TEST_F (DialogKitTest, RenameBoxInAnOverlay)
{
    ASSERT_TRUE (xserver.available()) << xserver.problem();
    juce::Component parent;
    parent.setBounds (0, 0, 700, 500);
    parent.addToDesktop (0);
    parent.setVisible (true);

    juce::StringArray saved;
    int closed = 0;
    auto box = std::make_unique<QuickDialogs::RenameBox> (&lf, "  My preset ", [&] (juce::String s) { saved.add (s); }, 24);
    // Ownership moves into the dialog below, so this pointer is valid only until the dialog is
    // deleted.
    auto* rename = box.get();
    EXPECT_EQ (rename->getHeight(), 44);
    EXPECT_EQ (rename->getSaveButton().getButtonText(), "Save");
    auto dialog = OverlayDialog::show (parent, &lf, "Rename", 3, std::move (box), 460, [&] { ++closed; });
    EXPECT_EQ (rename->getWidth(), 420);
    // The 420 px hold the editor's 320, a gap of 10 and the button's 90. The 36 px row has 4 px
    // above and below, which makes up the height of 44.
    EXPECT_EQ (rename->getSaveButton().getBounds(), juce::Rectangle<int> (330, 4, 90, 36));
    EXPECT_EQ (rename->getEditor().getBounds(), juce::Rectangle<int> (0, 4, 320, 36));

    // The focus arrives through the message loop. Fatal if it does not, because the keys below
    // would then go to some other component.
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return rename->getEditor().hasKeyboardFocus (false); }, 2000));
    // Keys are sent through the peer so that they take the real route: first to the focused
    // editor, then outwards to the dialog if the editor leaves them.
    auto* peer = parent.getPeer();
    ASSERT_NE (peer, nullptr);

    // Return saves the text as it is; the dialog stays.
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    // Waits because the editor reports Return through the message loop; the comparison below is
    // what fails if nothing was saved.
    mireltest::runMessageLoopUntil ([&] { return ! saved.isEmpty(); }, 2000);
    // The spaces at both ends are kept, so the receiver of the name has to trim it if it wants
    // them gone.
    EXPECT_EQ (saved, juce::StringArray ("  My preset "));
    EXPECT_EQ (closed, 0);

    // The limit holds typed text to 24 characters.
    rename->getEditor().insertTextAtCaret (juce::String::repeatedString ("x", 40));
    EXPECT_LE (rename->getEditor().getText().length(), 24);

    // Escape is not the editor's: it closes the dialog around it.
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (closed, 1);
    // Closing with Escape does not save the text just typed.
    EXPECT_EQ (saved.size(), 1);
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return dialog == nullptr; }, 2000));
}

// A window that wants the focus itself (as a modal does): the server's focus event may reach it only
// after the name took the focus, and JUCE then gives the focus to the window; the name gets it back.
TEST_F (DialogKitTest, RenameBoxKeepsTheFocusWhenItsWindowGetsItLate)
{
    ASSERT_TRUE (xserver.available()) << xserver.problem();
    juce::Component window;
    window.setBounds (300, 0, 460, 60);
    window.setWantsKeyboardFocus (true);
    window.addToDesktop (0);
    window.setVisible (true);
    window.toFront (true);
    QuickDialogs::RenameBox box (&lf, "My preset 1", {}, 24);
    box.setBounds (20, 8, 420, 44);
    window.addAndMakeVisible (box);
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return box.getEditor().hasKeyboardFocus (false); }, 2000));

    // Stands in for the late focus event of the server, so the test does not depend on real
    // timing.
    window.getPeer()->handleFocusGain();
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return box.getEditor().hasKeyboardFocus (false); }, 1000));
    // The whole name is selected again, so typing replaces it.
    EXPECT_EQ (box.getEditor().getHighlightedText(), "My preset 1");

    // Once the name is edited, the window may keep the focus it takes (a click beside the box).
    box.getEditor().insertTextAtCaret ("Duet");
    window.grabKeyboardFocus();
    // Gives the box time to take the focus back, which it must no longer do.
    mireltest::runMessageLoopFor (100);
    EXPECT_TRUE (window.hasKeyboardFocus (false));
    // The inserted text replaced the selected name instead of being added to it.
    EXPECT_EQ (box.getEditor().getText(), "Duet");
    window.removeChildComponent (&box);
}

TEST_F (DialogKitTest, ConfirmKeysMouseAndHeight)
{
    struct Case { int kind; bool enterConfirms; };
    // Return confirms for kind 0 alone. For the other kinds keyPressed returns false, so the key
    // can travel on and a stray Return confirms nothing.
    for (const auto& c : { Case { 0, true }, Case { 1, false }, Case { 5, false } })
    {
        int confirmed = 0, cancelled = 0;
        ConfirmDialog::Options o;
        o.kind = c.kind;
        o.title = "Delete?";
        o.confirmText = "Delete";
        ConfirmDialog d (&lf, std::move (o), [&] { ++confirmed; }, [&] { ++cancelled; });
        EXPECT_EQ (d.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)), c.enterConfirms) << c.kind;
        EXPECT_EQ (confirmed, c.enterConfirms ? 1 : 0);
        // Refused even for kind 0, where the plain key confirms.
        EXPECT_FALSE (d.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)));
        EXPECT_TRUE (d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_EQ (cancelled, 1);
        EXPECT_FALSE (d.keyPressed (juce::KeyPress ('a')));
    }

    int confirmed = 0, cancelled = 0;
    ConfirmDialog::Options o;
    o.title = "Hi";
    o.confirmText = "Go";
    ConfirmDialog d (&lf, std::move (o), [&] { ++confirmed; }, [&] { ++cancelled; });
    // Options that set no cancelText get this default.
    EXPECT_EQ (d.getOptions().cancelText, "Cancel");
    // The buttons end at 44 + 22 + 38 = 104, and 2 px follow below them.
    EXPECT_EQ (d.getHeight(), 106);
    EXPECT_EQ (d.getConfirmBounds().getBottom(), 44 + 22 + 38);
    EXPECT_EQ (d.getConfirmBounds().getRight(), 460);
    EXPECT_EQ (d.getCancelBounds().getRight(), d.getConfirmBounds().getX() - 10);

    // Only a release over a button counts, wherever the press began.
    d.mouseUp (mouseEventIn (d, { 5, 80 }));
    d.mouseUp (mouseEventIn (d, { 100, 20 }));
    EXPECT_EQ (confirmed + cancelled, 0);
    // The last argument puts the press at 5, 5, away from the button; the release alone decides.
    d.mouseUp (mouseEventIn (d, d.getCancelBounds().getCentre(), {}, 1, { 5, 5 }));
    EXPECT_EQ (cancelled, 1);
    // Confirm still works after cancel on the same dialog: it does not lock itself after an
    // answer, so its owner has to take it down.
    d.mouseUp (mouseEventIn (d, d.getConfirmBounds().getCentre()));
    EXPECT_EQ (confirmed, 1);

    // A long message wraps and grows the dialog.
    ConfirmDialog::Options longer;
    longer.title = "Title";
    // 20 copies of 25 characters make 500, far more than one line holds, and the bold marks take
    // the wrapping through both font styles.
    longer.message = juce::String::repeatedString ("Words that wrap **bold** ", 20);
    longer.bullets = { "One", "Two" };
    ConfirmDialog tall (&lf, std::move (longer), {}, {});
    EXPECT_GT (tall.getHeight(), 106);
    tall.mouseUp (mouseEventIn (tall, tall.getConfirmBounds().getCentre())); // empty callbacks are skipped
}

// With and without the virtual camera: only with it do the texts speak of Mirel's picture.
TEST_F (DialogKitTest, QuitQuestionForEveryCombination)
{
    struct Case
    {
        bool recording, onAir, karaoke;
        int icon;
        const char* title;
        juce::StringArray bullets;
    };
    const juce::String rec = "The take being recorded stops; what you recorded is saved";
    const juce::String air = "Live apps lose Mirel's picture and sound";
    const juce::String kar = "The Karaoke window closes and the song stops";
    // With one thing running, the title names it and there are no bullets. With two or more, the
    // title is shared and the bullets follow in the order recording, live, karaoke. The icon goes
    // by rank: 42 when on air, else 34 when recording, else 11 for karaoke, so recording with
    // karaoke shows 34.
    const Case cases[] = {
        { false, false, false, 25, "Mirel Studio will close", {} },
        { true, false, false, 34, "The take being recorded will stop", {} },
        { false, true, false, 42, "Live apps will lose Mirel's picture and sound", {} },
        { false, false, true, 11, "The Karaoke window will close", {} },
        { true, true, false, 42, "What is running will stop", { rec, air } },
        { true, false, true, 34, "What is running will stop", { rec, kar } },
        { false, true, true, 42, "What is running will stop", { air, kar } },
        { true, true, true, 42, "What is running will stop", { rec, air, kar } },
    };
    for (bool camera : { true, false })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.title) + (camera ? " with" : " without") + " the virtual camera");
            // Without the camera, its picture is named nowhere.
            const auto soundOnly = [camera] (juce::String text) {
                // Turns "Live apps lose Mirel's picture and sound" into "Live apps lose Mirel's
                // sound"; texts without the phrase stay as they are.
                return camera ? text : text.replace ("picture and sound", "sound");
            };
            auto bullets = c.bullets;
            for (auto& b : bullets)
                b = soundOnly (b);
            // Looks through title, message and bullets together, so a mention cannot hide in one
            // of them.
            const auto mentionsPicture = [] (const ConfirmDialog::Options& o) {
                return (o.title + o.message + o.bullets.joinIntoString ("|")).containsIgnoreCase ("picture")
                    || (o.title + o.message + o.bullets.joinIntoString ("|")).contains ("Mirel Camera");
            };

            QuitState state { c.recording, c.onAir, c.karaoke, {} };
            state.virtualCamera = camera;
            const auto o = makeQuitConfirmOptions (state);
            // Kind 1 is one of those that ignore Return, so Return cannot quit the program by
            // accident.
            EXPECT_EQ (o.kind, 1);
            EXPECT_EQ (o.icon, c.icon);
            EXPECT_EQ (o.title, soundOnly (c.title));
            EXPECT_FALSE (o.message.isEmpty());
            EXPECT_EQ (o.bullets, bullets);
            EXPECT_EQ (o.confirmText, "Quit");
            EXPECT_EQ (o.confirmIcon, 150);
            EXPECT_EQ (o.cancelText, "Stay");
            EXPECT_TRUE (o.message.contains ("saved")) << o.message;
            // An equality, so it fails both when the picture is named needlessly and when it is
            // missing while live with the camera.
            EXPECT_EQ (mentionsPicture (o), camera && c.onAir) << o.message;

            // A settings file that could not be written: never claimed saved, and named.
            auto unsaved = state;
            unsaved.unsavedSettingsFile = "/home/singer/.config/Mirel Studio/Mirel Studio.settings";
            const auto u = makeQuitConfirmOptions (unsaved);
            EXPECT_EQ (u.title, soundOnly (c.title));
            EXPECT_EQ (u.bullets, bullets);
            // Looks for the whole phrase, because the word "saved" alone also occurs in the
            // warning checked next.
            EXPECT_FALSE (u.message.contains ("settings, presets and chosen singer are saved")) << u.message;
            EXPECT_TRUE (u.message.contains ("**Your settings could not be saved**: " + unsaved.unsavedSettingsFile)) << u.message;
            // The path has "Mirel Studio" in it but neither "picture" nor "Mirel Camera", so
            // naming the file does not upset this check.
            EXPECT_EQ (mentionsPicture (u), camera && c.onAir) << u.message;
        }
}
