// Gallery pages of the factory-reset question and the saved-take dialog.

#include "Gallery.h"

#include "ui/FactoryResetConfirm.h"
#include "I18n.h"
#include "takes/ui/SavedTakeDialog.h"

namespace
{
// Shared by the layout and the page widths: a page of 520 + 2 * 24 = 568 px gives the dialog back
// exactly 520 px.
constexpr int margin = 24;

// A dialog content on the surface of a modal window, at the width it is given.
class DialogSurface : public juce::Component
{
public:
    DialogSurface (ModernLookAndFeel& l, std::unique_ptr<juce::Component> c) : lf (l), content (std::move (c))
    {
        addAndMakeVisible (*content);
    }

    void paint (juce::Graphics& g) override
    {
        // The card reaches 24 - 8 = 16 px beyond the content, which leaves 8 px of bare page at
        // the left and right.
        const auto card = content->getBounds().toFloat().expanded ((float) margin - 8.0f);
        g.setColour (lf.palette.popupBg);
        g.fillRoundedRectangle (card, 12.0f);
        g.setColour (lf.palette.popupBorder);
        g.drawRoundedRectangle (card.reduced (0.5f), 12.0f, 1.0f);
    }

    // The width follows the page, but the height is the one the content already has. The content
    // must therefore have a height before this runs; one of zero height would stay invisible.
    void resized() override { content->setBounds (margin, margin, getWidth() - 2 * margin, content->getHeight()); }

private:
    ModernLookAndFeel& lf;
    std::unique_ptr<juce::Component> content;
};

const juce::File fixtureTake ("/home/singer/Music/Mirel Studio/Takes/Take 2026-03-14 20-30-00");

std::unique_ptr<DialogSurface> takeDialog (const gallery::Context& ctx, bool videoFirst)
{
    return std::make_unique<DialogSurface> (ctx.lookAndFeel,
                                            std::make_unique<SavedTakeDialog> (&ctx.lookAndFeel, fixtureTake, videoFirst));
}
} // namespace

MIREL_GALLERY_PAGE ("dialogs/factory-reset", 520 + 2 * margin, 316)
{
    return std::make_unique<DialogSurface> (ctx.lookAndFeel, std::make_unique<FactoryResetConfirm> (&ctx.lookAndFeel, nullptr, nullptr));
}

MIREL_GALLERY_PAGE ("dialogs/saved-take", 460 + 2 * margin, 346)
{
    return takeDialog (ctx, false);
}

MIREL_GALLERY_PAGE ("dialogs/saved-take-video", 460 + 2 * margin, 346)
{
    return takeDialog (ctx, true);
}

// After a refused rename: the typed name kept, the reason in red.
MIREL_GALLERY_PAGE ("dialogs/saved-take-error", 460 + 2 * margin, 368)
{
    // Built here and not through takeDialog(), because the name and status must be set while the
    // concrete dialog type is still at hand; the surface holds it as a plain Component.
    auto dialog = std::make_unique<SavedTakeDialog> (&ctx.lookAndFeel, fixtureTake, false);
    const juce::String typed = ctx.english ? "Evening song" : juce::String (juce::CharPointer_UTF8 ("Bài hát buổi tối"));
    // The false keeps the editor from sending a text-change message, so filling in the name does
    // not count as typing.
    dialog->getNameEditor().setText (typed, false);
    // The name goes in after translation, so each language can place %name% where its grammar
    // wants it. In English the line reads: A recording named "Evening song" already exists.
    dialog->setStatus (TRANS ("A recording named %name% already exists").replace ("%name%", typed.quoted()), true);
    return std::make_unique<DialogSurface> (ctx.lookAndFeel, std::move (dialog));
}
