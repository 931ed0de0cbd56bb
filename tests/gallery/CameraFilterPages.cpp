// The camera program's waiting card in both orientations, as the camera sends it, inside a margin
// of the gallery theme's window colour (the card itself has no theme).

#include "Gallery.h"

#include "CameraFilter/StatusCard.h"

namespace
{
class WaitingCard : public juce::Component
{
public:
    WaitingCard (ModernLookAndFeel& l, int width, int height) : lf (l)
    {
        std::vector<std::uint8_t> bgra;
        if (! mrcam::ds::drawStatusCard (width, height, bgra))
            return;
        picture = juce::Image (juce::Image::ARGB, width, height, false);
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
        for (int row = 0; row < height; ++row)
            std::memcpy (pixels.getLinePointer (row), bgra.data() + std::size_t (row) * std::size_t (width) * 4,
                         std::size_t (width) * 4);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (lf.palette.windowBgTop);
        g.setColour (juce::Colours::magenta); // shows a card that failed
        g.fillRect (getLocalBounds().reduced (margin));
        g.drawImageAt (picture, margin, margin);
    }

    static constexpr int margin = 24;

private:
    ModernLookAndFeel& lf;
    juce::Image picture;
};
} // namespace

MIREL_GALLERY_PAGE_NEUTRAL ("camera-filter/waiting-card-portrait", 1080 + 2 * WaitingCard::margin, 1920 + 2 * WaitingCard::margin)
{
    return std::make_unique<WaitingCard> (ctx.lookAndFeel, 1080, 1920);
}

MIREL_GALLERY_PAGE_NEUTRAL ("camera-filter/waiting-card-landscape", 1920 + 2 * WaitingCard::margin, 1080 + 2 * WaitingCard::margin)
{
    return std::make_unique<WaitingCard> (ctx.lookAndFeel, 1920, 1080);
}
