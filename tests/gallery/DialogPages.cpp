// Gallery pages of the dialog kit: toasts, the overlay dialog, the rename box, the modal window
// and the quit question.

#include "Gallery.h"

#include "ui/ConfirmDialog.h"
#include "I18n.h"
#include "ui/KitDrawing.h"
#include "ui/KitText.h"
#include "ui/ModalHeader.h"
#include "ui/OverlayDialog.h"
#include "ui/QuickDialogs.h"
#include "ui/StudioModal.h"
#include "ui/StudioToast.h"

namespace
{
// Gives the same time on each call, so a toast's age depends only on the start time that
// ToastsPage::paint writes.
double fixedToastClock() { return 1.0e7; }

// The four kinds with and without a message, each drawn fully in.
class ToastsPage : public juce::Component
{
public:
    ToastsPage()
    {
        // Both calls are static: they set up StudioToast as a whole, not one toast. The clock has
        // to be in place before paint(), which works out start times from nowMs().
        StudioToast::setClock (&fixedToastClock);
        StudioToast::attachTo (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        // NEEDS_TRANS only marks the literals for translation; the lookup happens in paint()
        // through TRANS, so the language in use at that moment counts. The position in the array
        // is the toast kind, 0 to 3.
        const char* messages[] = { NEEDS_TRANS ("Your settings are kept on this computer."),
                                   NEEDS_TRANS ("Copied: Mirel Mix Out"),
                                   NEEDS_TRANS ("The microphone is busy → close the other app first."),
                                   NEEDS_TRANS ("The file could not be read. Try another one.") };
        auto& s = StudioToast::state();
        for (int kind = 0; kind < 4; ++kind)
            for (int withMessage = 0; withMessage < 2; ++withMessage)
            {
                {
                    // The inner scope ends before StudioToast::paint, so the lock covers just the
                    // writes to the shared state and not the drawing.
                    const juce::ScopedLock sl (s.lock);
                    s.current.kind = kind;
                    s.current.title = StudioToast::kindTitle (kind);
                    s.current.message = withMessage != 0 ? TRANS (messages[kind]) : juce::String();
                    // With the clock fixed at 10,000,000 ms the toast began at 9,999,000 and lasts
                    // until 10,004,000, so it is drawn one second into its five.
                    s.current.startMs = StudioToast::nowMs() - 1000;
                    s.current.durationMs = 5000;
                    s.current.anchor = nullptr;
                    s.showing = true;
                }
                // One row per kind, one column without and one with a message: kind 2 with a
                // message lands at (380, 200). The eight cells fill the 760 x 400 page exactly.
                StudioToast::paint (g, { withMessage * 380, kind * 100, 380, 100 }, nullptr);
            }
        // The toast state is shared and outlives this paint, so the last sample must not stay
        // marked as showing.
        const juce::ScopedLock sl (s.lock);
        s.showing = false;
    }
};

// A stand-in for a window's content behind a dialog.
class Backdrop : public juce::Component
{
public:
    explicit Backdrop (ModernLookAndFeel& l) : lf (l) {}

    void paint (juce::Graphics& g) override
    {
        g.fillAll (lf.palette.windowBgTop);
        for (int i = 0; i < 3; ++i)
        {
            // A step of 232 is a 216-wide card plus a gap of 16, so the cards start at x = 24, 256
            // and 488 and end at 704. On a wider page the rest stays plain background.
            const juce::Rectangle<float> card (24.0f + (float) i * 232.0f, 24.0f, 216.0f, (float) getHeight() - 48.0f);
            drawCard (g, lf.palette, card, 12.0f);
            mrlive::kit::drawText (g, TRANS ("Scene"), juce::Font (15.0f, juce::Font::bold), lf.palette.textPrimary,
                                   card.reduced (16.0f).removeFromTop (24.0f), juce::Justification::centredLeft);
        }
    }

    ModernLookAndFeel& lf;
};

class TextContent : public juce::Component
{
public:
    // A height of 0 follows the wrapped text.
    TextContent (ModernLookAndFeel& l, juce::String t, int height) : lf (l), text (std::move (t)), fitText (height == 0)
    {
        // Growing from 0 x 0 to 400 x 1 makes JUCE call resized(), which replaces the 1 with the
        // measured height when fitText is set. The initialiser list has run by then, so text and
        // fitText can be read.
        setSize (400, juce::jmax (1, height));
    }

    void resized() override
    {
        // This setSize() calls resized() again if the height changes. The second pass measures the
        // same width, gets the same height and stops there, so the height must depend on the width
        // alone.
        if (fitText)
            setSize (getWidth(), juce::jmax (1, mrlive::kit::textHeight (text, font(), getWidth())));
    }

    // Shared by measuring and painting; with two different fonts the fitted height would no longer
    // match the drawn lines.
    static juce::Font font() { return juce::Font (13.5f, juce::Font::plain); }

    void paint (juce::Graphics& g) override
    {
        mrlive::kit::drawText (g, text, font(), lf.palette.textSecondary, getLocalBounds().toFloat(),
                               juce::Justification::topLeft);
    }

    ModernLookAndFeel& lf;
    juce::String text;
    // Kept as a flag because the component's height is at least 1 once the constructor has run, so
    // the 0 can't be read back from it.
    bool fitText;
};

// A window's content with the modal host on it; the modal window is added to the picture.
class ModalPage : public Backdrop
{
public:
    explicit ModalPage (ModernLookAndFeel& l) : Backdrop (l), modal (l) { modal.anchor = this; }
    // Closes the modal while the page and its Backdrop base are still whole, before the member
    // itself is destroyed.
    ~ModalPage() override { modal.close(); }

    StudioModal modal;
};

// A content that can be maximised and resized, with a remembered size.
class TakeContent : public TextContent, public StudioModal::Maximisable, public StudioModal::Resizable
{
public:
    // A height other than 0 switches text fitting off, so resized() accepts whatever height a drag
    // or maximising gives. With 0 the content would snap back to the height of its text.
    explicit TakeContent (ModernLookAndFeel& l)
        : TextContent (l, TRANS ("Drag the edges to resize. The size is kept for next time."), 300)
    {
    }
    void maximisedChanged() override {}
    std::pair<int, int> minimumContentSize() const override { return { 300, 120 }; }
    // The same key is passed to storeSize() by the modal-buttons page; change both together or the
    // stored size is not found.
    juce::String sizeKey() const override { return "gallery.take"; }
    void applyDefaultSize() override { setSize (400, 300); }
};

// Takes the raw pointer before the move, as page is null afterwards; the object itself stays where
// it is, so the callbacks can use raw while the result's page lives. The capture gives nullptr if
// the modal is not visible.
gallery::Page modalPage (const gallery::Context& ctx, std::function<void (ModalPage&)> open)
{
    auto page = std::make_unique<ModalPage> (ctx.lookAndFeel);
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw, open] { open (*raw); };
    result.capture = [raw] { return raw->modal.isVisible() ? static_cast<juce::Component*> (&raw->modal) : nullptr; };
    return result;
}

// A window's content with an overlay dialog opened over it once shown.
gallery::Page overlayPage (const gallery::Context& ctx, juce::String title, int icon,
                           std::function<std::unique_ptr<juce::Component>()> makeContent)
{
    auto page = std::make_unique<Backdrop> (ctx.lookAndFeel);
    auto* raw = page.get();
    auto* lf = &ctx.lookAndFeel;
    gallery::Page result (std::move (page));
    // The content comes from a factory: a captured unique_ptr would make the lambda uncopyable and
    // would be used up by one call. The captures are copies or pointers, since this runs after
    // overlayPage() has returned.
    result.afterShown = [raw, lf, title, icon, makeContent] { OverlayDialog::show (*raw, lf, title, icon, makeContent(), 460, nullptr); };
    return result;
}

// The quit question as the modal shows it: a card with its title band.
class QuestionCard : public juce::Component
{
public:
    QuestionCard (ModernLookAndFeel& l, QuitState state) : lf (l)
    {
        dialog = std::make_unique<ConfirmDialog> (&lf, makeQuitConfirmOptions (state), nullptr, nullptr);
        addAndMakeVisible (*dialog);
        // The height of 1 is a placeholder. The card reads the dialog's height only after
        // resized(), so the order matters: a dialog 200 high gives a card of 274, with 54 above it
        // for the title band and 20 below.
        dialog->setBounds (20, 54, 440, 1);
        dialog->resized();
        setSize (480, dialog->getHeight() + 74);
    }

    void paint (juce::Graphics& g) override
    {
        const auto& p = lf.palette;
        g.setColour (p.sectionBg);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 12.0f);
        drawModalHeader (g, getLocalBounds(), modalHeaderColoursOf (p), StudioModal::iconForKind (10), p.accentCyan,
                         TRANS ("Quit Mirel Studio?"), {}, false, 0, 0, true);
        // Drawn last so that the header doesn't cover the outline; the half pixel inset keeps the
        // 1 px line inside the bounds.
        g.setColour (p.sectionBorder);
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 12.0f, 1.0f);
    }

    ModernLookAndFeel& lf;
    std::unique_ptr<ConfirmDialog> dialog;
};

class QuitPage : public juce::Component
{
public:
    explicit QuitPage (ModernLookAndFeel& l) : lf (l)
    {
        QuitState unsaved;
        unsaved.unsavedSettingsFile = "/home/singer/.config/Mirel Studio/Mirel Studio.settings";
        // On air with the virtual camera, then what the program says without one.
        const QuitState states[] = { { false, true, false, {}, true }, {}, { true, false, false, {} }, { false, true, false, {} },
                                     { false, false, true, {} }, { true, true, true, {} }, unsaved };
        for (const auto& s : states)
            addAndMakeVisible (cards.add (new QuestionCard (lf, s)));
    }

    void paint (juce::Graphics& g) override { g.fillAll (lf.palette.windowBgTop); }

    void resized() override
    {
        // Each column keeps its own next y because the cards differ in height. Even indices go
        // left and odd ones right, so seven cards split four and three; the right column spans x =
        // 520 to 1000.
        int y[2] = { 20, 20 };
        for (int i = 0; i < cards.size(); ++i)
        {
            const int column = i % 2;
            cards[i]->setTopLeftPosition (20 + column * 500, y[column]);
            y[column] += cards[i]->getHeight() + 20;
        }
    }

    ModernLookAndFeel& lf;
    juce::OwnedArray<QuestionCard> cards;
};
} // namespace

MIREL_GALLERY_PAGE ("dialogs/toasts", 760, 400)
{
    return std::make_unique<ToastsPage>();
}

MIREL_GALLERY_PAGE ("dialogs/overlay", 720, 420)
{
    auto& lf = ctx.lookAndFeel;
    // lf is itself a reference, so the lambda refers to the context's look-and-feel and not to a
    // local that ends with this function.
    return overlayPage (ctx, TRANS ("Camera setup"), 42, [&lf] {
        return std::make_unique<TextContent> (lf, TRANS ("The camera picture goes to OBS and TikTok LIVE Studio as Mirel Camera. Choose its size and frame rate below."), 0);
    });
}

MIREL_GALLERY_PAGE ("dialogs/rename", 720, 320)
{
    auto& lf = ctx.lookAndFeel;
    return overlayPage (ctx, TRANS ("Rename scene"), 43, [&lf] {
        return std::make_unique<QuickDialogs::RenameBox> (&lf, TRANS ("Evening ballads"), [] (juce::String) {}, 40);
    });
}

MIREL_GALLERY_PAGE ("dialogs/modal", 900, 560)
{
    auto& lf = ctx.lookAndFeel;
    return modalPage (ctx, [&lf] (ModalPage& p) {
        p.modal.show (TRANS ("Recording options"), TRANS ("Takes and stems"), 2,
                      std::make_unique<TextContent> (lf, TRANS ("Each take keeps the mix and, if you like, your voice and the music as separate files."), 0));
    });
}

MIREL_GALLERY_PAGE ("dialogs/modal-buttons", 900, 560)
{
    // Runs while the page is being built, before afterShown opens the modal, so a size under
    // TakeContent's key is already stored when the window is shown.
    StudioModal::storeSize ("gallery.take", { 620, 400, true }, false);
    auto& lf = ctx.lookAndFeel;
    return modalPage (ctx, [&lf] (ModalPage& p) { p.modal.show (TRANS ("Take editor"), {}, 2, std::make_unique<TakeContent> (lf)); });
}

MIREL_GALLERY_PAGE ("dialogs/modal-compact", 900, 560)
{
    auto& lf = ctx.lookAndFeel;
    return modalPage (ctx, [&lf] (ModalPage& p) {
        p.modal.showCompact (TRANS ("Rename preset"), {}, 7,
                             std::make_unique<QuickDialogs::RenameBox> (&lf, TRANS ("Warm ballad"), [] (juce::String) {}, 24));
    });
}

MIREL_GALLERY_PAGE ("dialogs/quit", 1020, 880)
{
    return std::make_unique<QuitPage> (ctx.lookAndFeel);
}
