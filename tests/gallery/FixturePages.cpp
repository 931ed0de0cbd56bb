// Pages for the gallery's own test, shown only with MIREL_GALLERY_FIXTURES set: a text that
// escapes translation, the same page marked as without text, and a page that fails.

#include "Gallery.h"

namespace
{
class HardCodedText : public juce::Component
{
public:
    explicit HardCodedText (ModernLookAndFeel& l) : lf (l) {}

    void paint (juce::Graphics& g) override
    {
        g.setColour (lf.palette.textPrimary);
        g.setFont (juce::Font (40.0f, juce::Font::bold));
        g.drawText ("Untranslated", getLocalBounds(), juce::Justification::centred, false);
    }

private:
    ModernLookAndFeel& lf;
};
} // namespace

MIREL_GALLERY_PAGE ("fixture/english", 320, 120)
{
    return std::make_unique<HardCodedText> (ctx.lookAndFeel);
}

MIREL_GALLERY_PAGE_NEUTRAL ("fixture/english-neutral", 320, 120)
{
    return std::make_unique<HardCodedText> (ctx.lookAndFeel);
}

MIREL_GALLERY_PAGE ("fixture/failing", 320, 120)
{
    return {};
}
