// Gallery page of the score card pictures: a result, a combo and a high-note card at the three
// sizes, each beside its 140 px thumbnail.

#include "Gallery.h"

#include "ScoreCardSamples.h"
#include "karaoke/ui/ScoreCard.h"

namespace
{
class CardSheet : public juce::Component
{
public:
    explicit CardSheet (juce::Colour background) : backdrop (background)
    {
        for (int kind = 0; kind < 3; ++kind)
        {
            const auto card = gallery::sampleScoreCard (kind);
            for (int size = 0; size < 3; ++size)
                images.push_back (karaokescore::renderScoreCard (card, size, 0.2f));
            images.push_back (karaokescore::renderScoreCard (card, 0, 140.0f / 1080.0f));
        }
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (backdrop);
        for (size_t i = 0; i < images.size(); ++i)
        {
            const int row = (int) i / 4, column = (int) i % 4;
            g.drawImageAt (images[i], 16 + column * 232, 16 + row * 400);
        }
    }

private:
    juce::Colour backdrop;
    std::vector<juce::Image> images;
};
} // namespace

MIREL_GALLERY_PAGE_NEUTRAL ("score/cards", 868, 1216) { return std::make_unique<CardSheet> (ctx.palette.windowBgTop); }
