// The camera program's waiting card in both orientations, as the camera sends it.

#include "Gallery.h"

#include "CameraFilter/StatusCard.h"

namespace
{
class WaitingCard : public juce::Component
{
public:
    WaitingCard (int width, int height)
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
        g.fillAll (juce::Colours::magenta); // shows a card that failed
        g.drawImageAt (picture, 0, 0);
    }

private:
    juce::Image picture;
};
} // namespace

MIREL_GALLERY_PAGE_NEUTRAL ("camera-filter/waiting-card-portrait", 1080, 1920)
{
    return std::make_unique<WaitingCard> (1080, 1920);
}

MIREL_GALLERY_PAGE_NEUTRAL ("camera-filter/waiting-card-landscape", 1920, 1080)
{
    return std::make_unique<WaitingCard> (1920, 1080);
}
