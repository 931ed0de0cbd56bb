// Gallery page of the score card lettering: the grade letters in gradients, a wrapped remark
// cut to two lines, and figures placed left and right of a point.

#include "Gallery.h"

#include "ui/ScoreCardLettering.h"

namespace
{
class LetteringPage : public juce::Component
{
public:
    explicit LetteringPage (ModernLookAndFeel& l) : lf (l) {}

    void paint (juce::Graphics& g) override
    {
        const auto& p = lf.palette;
        g.fillAll (p.cardBgTop);
        float x = 20.0f;
        // Draws tiers 0 to 5 in one row, both ends included.
        for (int tier = 0; tier <= 5; ++tier)
        {
            const auto letter = gradeLetter (tier);
            const auto font = scoreCardFont (44.0f, true);
            drawGradientText (g, letter, font, x, 60.0f, p.accentAmber, p.accentRed);
            // The step is the measured width in the same font plus a 24 px gap, so grades of one
            // letter or several never overlap.
            x += font.getStringWidthFloat (letter) + 24.0f;
        }
        const auto remark = scoreCardFont (16.0f, false);
        // Two translated sentences are joined to get a text long enough to wrap at 260 px; the
        // last argument is the limit of two lines.
        const auto lines = wrapScoreText (
            TRANS ("Plays to your headphones and the livestream, like any other source") + " "
                + TRANS ("Recording: stop it to listen to a take"),
            remark, 260.0f, 2);
        // Runs over the lines returned, not a fixed two, so a short translation is drawn correctly
        // as well.
        for (int i = 0; i < lines.size(); ++i)
            drawScoreText (g, lines[i], remark, p.textPrimary, 20.0f, 100.0f + 22.0f * (float) i, false);
        g.setColour (p.cardBorder);
        // A hairline at x = 460, the same x that both figures below are given, so a wrong offset
        // on either side shows at once.
        g.fillRect (460, 80, 1, 60);
        const auto figure = scoreCardFont (22.0f, true);
        drawScoreText (g, "98.5", figure, p.textPrimary, 460.0f, 104.0f, true);
        drawScoreText (g, "SSS", figure, p.textSecondary, 460.0f, 134.0f, false);
    }

private:
    ModernLookAndFeel& lf;
};
} // namespace

MIREL_GALLERY_PAGE ("lettering/score-card", 560, 160) { return std::make_unique<LetteringPage> (ctx.lookAndFeel); }
