// Gallery page of the score card pictures: a result, a combo and a high-note card at the three
// sizes, each beside its 140 px thumbnail.

#include "Gallery.h"

#include "karaoke/ui/ScoreCard.h"

#include <cmath>

namespace
{
karaokescore::ScoreMoment sampleCard (int kind)
{
    karaokescore::ScoreMoment card;
    card.kind = kind;
    card.score = 86.4f;
    card.gradeIndex = kind == 0 ? 3 : 5;
    card.combo = 12;
    card.noteName = "G#4";
    card.timeText = "1:42";
    card.song = juce::String (juce::CharPointer_UTF8 ("M\xc6\xb0""a Tr\xc3\xaan Ph\xe1\xbb\x91 Hu\xe1\xba\xbf (Karaoke)"));
    card.singer = "Lan Anh";
    card.date = "18/12/2026";
    card.text = juce::String (juce::CharPointer_UTF8 (
        "Gi\xe1\xbb\x8dng h\xc3\xa1t v\xe1\xbb\xabng v\xc3\xa0ng, gi\xe1\xbb\xaf n\xe1\xbb\x91t r\xe1\xba\xa5t t\xe1\xbb\x91t. "
        "L\xe1\xba\xa7n sau th\xe1\xbb\xad l\xc3\xaan cao h\xc6\xa1n m\xe1\xbb\x99t ch\xc3\xbat nh\xc3\xa9!"));
    for (int i = 0; i < 90; ++i)
        card.trail.push_back (i % 23 < 3 ? 0.0f : 62.0f + 5.0f * std::sin ((float) i * 0.17f));
    card.pitch = kind == 0 ? 88.6f : -1.0f;
    card.stability = 74.2f;
    card.autotuneGain = 3;
    return card;
}

class CardSheet : public juce::Component
{
public:
    CardSheet()
    {
        for (int kind = 0; kind < 3; ++kind)
        {
            const auto card = sampleCard (kind);
            for (int size = 0; size < 3; ++size)
                images.push_back (karaokescore::renderScoreCard (card, size, 0.2f));
            images.push_back (karaokescore::renderScoreCard (card, 0, 140.0f / 1080.0f));
        }
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xFF202020));
        for (size_t i = 0; i < images.size(); ++i)
        {
            const int row = (int) i / 4, column = (int) i % 4;
            g.drawImageAt (images[i], 16 + column * 232, 16 + row * 400);
        }
    }

private:
    std::vector<juce::Image> images;
};
} // namespace

MIREL_GALLERY_PAGE_NEUTRAL ("score/cards", 868, 1216) { return std::make_unique<CardSheet>(); }
