/*
 * Paints a song result or a single moment as a shareable image. The renderer sets up a scaled
 * canvas, then draws background, header, main figure, title and remark from top to bottom, with
 * each text block returning the y where the next may start. Whatever height is left decides
 * whether the pitch graph fits, and a result also gets four boxes anchored to the bottom. The
 * drawing helpers work in unscaled card pixels, 1080 wide with 72 px side margins, so their
 * constants hold at each output scale.
 */
#include "karaoke/ui/ScoreCard.h"

#include "Resources.h"
#include "karaoke/SongScore.h"
#include "services/ServiceAddress.h"
#include "ui/ScoreCardLettering.h"

#include <algorithm>
#include <cmath>

namespace karaokescore
{
namespace
{
// Vertical measures of one card format: total height, the y where the main block starts, and the
// base text size of the big figure for a result and for a moment.
struct CardSize
{
    int height, top, resultFigure, momentFigure;
};

constexpr CardSize cardSizes[] = { { 1350, 238, 330, 250 }, { 1080, 208, 250, 190 }, { 1920, 318, 420, 300 } };
constexpr float cardWidth = 1080.0f;

// An index outside 0 to 2 falls back to the first entry, so the table is never read out of bounds.
const CardSize& sizeFor (int index) { return cardSizes[index >= 0 && index < 3 ? index : 0]; }

juce::Colour white (float alpha) { return juce::Colours::white.withAlpha (alpha); }

// Decoded once, on first use, and kept for later cards. If the resource is missing the image is
// invalid, and drawHeader then skips the logo.
const juce::Image& applicationIcon()
{
    static const juce::Image icon = [] {
        int size = 0;
        const char* data = mirel::getNamedResource ("mirel_icon_png", size);
        return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
    }();
    return icon;
}

void drawBackground (juce::Graphics& g, float h, juce::Colour strong)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF0B1020), 0.0f, 0.0f, juce::Colour (0xFF170B2B), cardWidth, h, false));
    g.fillRect (0.0f, 0.0f, cardWidth, h);
    // A radial glow in the accent colour, fading to transparent 918 px from its centre near the
    // upper right. Its y is a fraction of the height, so it keeps its relative place in each
    // format. The teal glow below works the same way from the lower left.
    g.setGradientFill (juce::ColourGradient (strong.withAlpha (0.66f), 885.6f, 0.16f * h, strong.withAlpha (0.0f),
                                             885.6f + 918.0f, 0.16f * h, true));
    g.fillRect (0.0f, 0.0f, cardWidth, h);
    const juce::Colour teal (0xFF14B8A6);
    g.setGradientFill (juce::ColourGradient (teal.withAlpha (0.33f), 108.0f, 0.95f * h, teal.withAlpha (0.0f),
                                             108.0f + 756.0f, 0.95f * h, true));
    g.fillRect (0.0f, 0.0f, cardWidth, h);
}

void drawHeader (juce::Graphics& g, const ScoreMoment& card, const juce::Image& logo, juce::Colour strong)
{
    if (logo.isValid())
    {
        // The rounded clip applies only to the logo. Restoring the state here keeps the header
        // text from being cut to that square.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path square;
        square.addRoundedRectangle (72.0f, 72.0f, 96.0f, 96.0f, 24.0f);
        g.reduceClipRegion (square);
        g.drawImage (logo, { 72.0f, 72.0f, 96.0f, 96.0f }, juce::RectanglePlacement::stretchToFit);
    }
    drawScoreText (g, juce::String (productWebDomain).toUpperCase(), scoreCardFont (46.0f, true),
                   juce::Colours::white, 192.0f, 136.0f, false);

    // The last literal is split before "C" because C is a hex digit and would otherwise be read as
    // part of the preceding escape.
    const juce::String tag = card.kind == 0 ? juce::String (juce::CharPointer_UTF8 ("TH\xe1\xba\xba \xc4\x90I\xe1\xbb\x82M"))
                                            : juce::String (juce::CharPointer_UTF8 ("KHO\xe1\xba\xa2NH KH\xe1\xba\xae" "C"));
    const auto tagFont = scoreCardFont (26.0f, true);
    // The pill grows leftwards from the right margin at 1008, with 24 px of padding on each side.
    // Text 200 px wide gives a 248 px pill starting at 760, with its text at 784.
    const float pillWidth = scoreTextWidth (tag, tagFont) + 48.0f;
    const float pillX = 1008.0f - pillWidth;
    g.setColour (strong);
    g.fillRoundedRectangle (pillX, 96.0f, pillWidth, 52.0f, 26.0f);
    drawScoreText (g, tag, tagFont, juce::Colours::white, pillX + 24.0f, 131.0f, false);
}

// The grade and score, or the moment's figure; returns y below it.
float drawMainBlock (juce::Graphics& g, const ScoreMoment& card, const CardSize& size, bool story, juce::Colour light,
                     juce::Colour strong)
{
    float y = (float) size.top;
    if (card.kind == 0)
    {
        const float f = (float) size.resultFigure;
        drawGradientText (g, gradeName (std::clamp (card.gradeIndex, 0, 5)), scoreCardFont (f, true), 62.0f, y + 0.82f * f,
                          light, strong);
        drawScoreText (g, juce::String (juce::roundToInt (card.score)), scoreCardFont (0.58f * f, true),
                       juce::Colours::white, 1008.0f, y + 0.62f * f, true);
        drawScoreText (g, juce::String (juce::CharPointer_UTF8 ("/ 100 \xc4\x91i\xe1\xbb\x83m")), scoreCardFont (44.0f, true),
                       white (0.6f), 1008.0f, y + 0.82f * f, true);
        // The text offsets are fractions of the figure size, so the block scales with the format.
        // A portrait result starts at 238 and returns 238 + 330 + 10 = 578.
        return y + f + (story ? 40.0f : 10.0f);
    }
    const float f = (float) size.momentFigure;
    const bool combo = card.kind == 1;
    drawScoreText (g, combo ? juce::String ("COMBO") : juce::String (juce::CharPointer_UTF8 ("N\xe1\xbb\x90T CAO")),
                   scoreCardFont (0.36f * f, true), light, 72.0f, y + 0.32f * f, false);
    drawGradientText (g, combo ? "x" + juce::String (card.combo) : card.noteName, scoreCardFont (f, true), 66.0f,
                      y + 1.12f * f, juce::Colours::white, light);
    // The time is optional, and leaving it out does not move the blocks below.
    if (card.timeText.isNotEmpty())
        drawScoreText (g, juce::String (juce::CharPointer_UTF8 ("l\xc3\xba""c ")) + card.timeText, scoreCardFont (38.0f, true),
                       white (0.65f), 1008.0f, y + 1.1f * f, true);
    return y + 1.12f * f + (story ? 60.0f : 30.0f);
}

// Shared by the wrapping and the drawing of the remark, so that lines are measured in the font
// they are drawn with.
juce::Font remarkFont (int sizeIndex) { return scoreCardFont (sizeIndex == 2 ? 48.0f : 40.0f, true); }

// A negative value means there is no measurement and shows as a dash, while a true zero still
// shows as "0".
juce::String wholeOrDash (float value) { return value < 0.0f ? juce::String ("-") : juce::String (juce::roundToInt (value)); }

// Moves y down past each part and returns where free space begins. On a portrait card starting at
// 578, one title line and the singer line lead to 578 + 56 + 86 = 720. A two-line remark then adds
// a box of 2 * 54 + 62 = 170 and a gap of 34, giving 924.
float drawTitleAndRemark (juce::Graphics& g, const ScoreMoment& card, int sizeIndex, float y)
{
    const bool story = sizeIndex == 2;
    const auto titleFont = scoreCardFont (46.0f, true);
    for (const auto& line : wrapScoreText (card.song, titleFont, 936.0f, 2))
    {
        y += 56.0f;
        drawScoreText (g, line, titleFont, juce::Colours::white, 72.0f, y, false);
    }
    const auto sub = card.singer.isNotEmpty() ? card.singer + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + card.date
                                              : card.date;
    drawScoreText (g, sub, scoreCardFont (32.0f, false), juce::Colours::white.withAlpha ((juce::uint8) 0x9E), 72.0f, y + 50.0f,
                   false);
    y += 50.0f + (story ? 60.0f : 36.0f);

    if (card.text.isNotEmpty())
    {
        const auto font = remarkFont (sizeIndex);
        const auto lines = scoreCardRemarkLines (card, sizeIndex);
        const float lineHeight = story ? 64.0f : 54.0f;
        const float boxHeight = (float) lines.size() * lineHeight + 62.0f;
        g.setColour (white (0.08f));
        g.fillRoundedRectangle (72.0f, y, 936.0f, boxHeight, 32.0f);
        g.setColour (white (0.16f));
        g.drawRoundedRectangle (73.0f, y + 1.0f, 934.0f, boxHeight - 2.0f, 32.0f, 2.0f);
        for (int i = 0; i < lines.size(); ++i)
            drawScoreText (g, lines[i], font, juce::Colours::white, 108.0f, y + 36.0f + (float) (i + 1) * lineHeight - 14.0f,
                           false);
        y += boxHeight + (story ? 60.0f : 34.0f);
    }
    return y;
}

// Draws the sung pitch as a line over a grid with one rule per whole pitch unit. Values of zero or
// less are gaps: they do not count towards the range and they break the line.
void drawPitchGraph (juce::Graphics& g, const std::vector<float>& trail, float top, float room, bool story, juce::Colour light)
{
    float lo = 1000.0f, hi = 0.0f;
    for (auto v : trail)
        if (v > 0.0f)
        {
            lo = std::min (lo, v);
            hi = std::max (hi, v);
        }
    // Also true for a trail without sung values, where lo stays above hi. A perfectly constant
    // pitch is skipped as well.
    if (! (lo < hi))
        return;
    // The range is widened to whole units plus one on either side, so 60.4 to 64.2 becomes 59 to
    // 66. This also keeps q - p well above zero for the division in map.
    const float p = std::floor (lo) - 1.0f, q = std::ceil (hi) + 1.0f;
    const float graphHeight = std::min (story ? 300.0f : 170.0f, room - 40.0f);
    const float graphTop = top + (room - graphHeight) / 2.0f;
    // Flips the axis, since y grows downwards: p lands on the bottom edge and q on the top.
    const auto map = [&] (float v) { return graphTop + graphHeight - (v - p) / (q - p) * graphHeight; };

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 20));
    for (float n = p; n <= q; n += 1.0f)
        g.fillRect (72.0f, map (n) - 1.0f, 936.0f, 2.0f);

    juce::Path line;
    bool drawable = false, inPiece = false;
    int pieceLength = 0;
    // Spread over the entire trail, gaps included, so silences keep their width. The lower limit
    // of 1 avoids dividing by zero for a single value.
    const float step = 936.0f / (float) std::max ((int) trail.size() - 1, 1);
    for (size_t i = 0; i < trail.size(); ++i)
    {
        if (trail[i] <= 0.0f)
        {
            inPiece = false;
            continue;
        }
        const float x = 72.0f + (float) i * step, y = map (trail[i]);
        if (! inPiece)
        {
            line.startNewSubPath (x, y);
            inPiece = true;
            pieceLength = 1;
        }
        else
        {
            line.lineTo (x, y);
            // Becomes true once some piece has two points. If each sung value stands alone there
            // is no segment to stroke, and only the grid remains.
            drawable = drawable || ++pieceLength >= 2;
        }
    }
    if (! drawable)
        return;
    g.setColour (light);
    g.strokePath (line, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Four boxes of 220.5 px with 18 px gaps fill the 936 px between the margins. Labels and the
// values from scoreCardFigures are paired by index, so their order must stay the same.
void drawFigureBoxes (juce::Graphics& g, const ScoreMoment& card, float top)
{
    const juce::String labels[] = { juce::String (juce::CharPointer_UTF8 ("Cao \xc4\x91\xe1\xbb\x99")),
                                    juce::String (juce::CharPointer_UTF8 ("Gi\xe1\xbb\xaf n\xe1\xbb\x91t")), "Combo",
                                    "Autotune" };
    const auto values = scoreCardFigures (card);
    const auto labelFont = scoreCardFont (24.0f, false), valueFont = scoreCardFont (46.0f, true);
    for (int i = 0; i < 4; ++i)
    {
        const float x = 72.0f + (float) i * 238.5f;
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
        g.fillRoundedRectangle (x, top, 220.5f, 116.0f, 22.0f);
        drawScoreText (g, labels[i], labelFont, juce::Colours::white.withAlpha ((juce::uint8) 0x99), x + 24.0f, top + 42.0f,
                       false);
        drawScoreText (g, values[i], valueFont, juce::Colours::white, x + 24.0f, top + 96.0f, false);
    }
}
} // namespace

int scoreCardHeight (int sizeIndex) { return sizeFor (sizeIndex).height; }

juce::StringArray scoreCardFigures (const ScoreMoment& card)
{
    // A negative autotune gain is shown as "+0".
    return { wholeOrDash (card.pitch), wholeOrDash (card.stability), "x" + juce::String (card.combo),
             "+" + juce::String (std::max (card.autotuneGain, 0)) };
}

juce::StringArray scoreCardRemarkLines (const ScoreMoment& card, int sizeIndex)
{
    if (sizeIndex < 0 || sizeIndex > 2)
        sizeIndex = 0;
    // The 864 px are the 936 px remark box less 36 px of padding on each side. The line limit
    // keeps a long remark from pushing y down without bound.
    return wrapScoreText (card.text, remarkFont (sizeIndex), 864.0f, sizeIndex == 2 ? 6 : (sizeIndex == 1 ? 2 : 4));
}

// Kinds 1 and 2 have fixed colours; otherwise the grade picks a row of light and strong, clamped
// so that an index of 9 uses the last row.
std::pair<juce::Colour, juce::Colour> scoreCardAccents (const ScoreMoment& card)
{
    static const juce::uint32 grades[6][2] = { { 0xFFFECDD3, 0xFFE11D48 }, { 0xFFE2E8F0, 0xFF64748B },
                                               { 0xFFBAE6FD, 0xFF0EA5E9 }, { 0xFF99F6E4, 0xFF14B8A6 },
                                               { 0xFFFBCFE8, 0xFFEC4899 }, { 0xFFFDE68A, 0xFFF59E0B } };
    if (card.kind == 1)
        return { juce::Colour (0xFFFED7AA), juce::Colour (0xFFF97316) };
    if (card.kind == 2)
        return { juce::Colour (0xFFDDD6FE), juce::Colour (0xFF8B5CF6) };
    const auto& pair = grades[std::clamp (card.gradeIndex, 0, 5)];
    return { juce::Colour (pair[0]), juce::Colour (pair[1]) };
}

juce::Image renderScoreCard (const ScoreMoment& card, int sizeIndex, float scale)
{
    return renderScoreCardWithLogo (card, sizeIndex, scale, applicationIcon());
}

// Out-of-range sizes are treated as portrait both in the lookup and in the index passed on, so
// height, fonts and line limits agree.
juce::Image renderScoreCardWithLogo (const ScoreMoment& card, int sizeIndex, float scale, const juce::Image& logo)
{
    const auto& size = sizeFor (sizeIndex);
    if (sizeIndex < 0 || sizeIndex > 2)
        sizeIndex = 0;
    const bool story = sizeIndex == 2;
    // The finite check comes first because clamping does not remove NaN. Such a scale is drawn at
    // full size.
    scale = std::isfinite (scale) ? std::clamp (scale, 0.05f, 1.0f) : 1.0f;
    const float h = (float) size.height;
    juce::Image image (juce::Image::ARGB, std::max (1, juce::roundToInt (cardWidth * scale)),
                       std::max (1, juce::roundToInt (h * scale)), true);
    juce::Graphics g (image);
    // From here on the helpers draw in card pixels. At scale 0.5 a portrait card becomes a 540 x
    // 675 image without any change to them.
    g.addTransform (juce::AffineTransform::scale (scale));

    const auto [light, strong] = scoreCardAccents (card);
    drawBackground (g, h, strong);
    drawHeader (g, card, logo, strong);
    float y = drawMainBlock (g, card, size, story, light, strong);
    y = drawTitleAndRemark (g, card, sizeIndex, y);

    const bool result = card.kind == 0;
    const float bottom = result ? h - 72.0f - 116.0f : h - 72.0f;
    const float reserve = result ? 40.0f : 0.0f;
    // Continuing the portrait result that reached 924: bottom is 1350 - 72 - 116 = 1162, so room
    // is 1162 - 924 - 40 = 198 and the graph is drawn 158 px high. A square result with two title
    // lines and two remark lines reaches 870 against a bottom of 892, which leaves -18, so the
    // graph is dropped.
    const float room = bottom - y - reserve;
    if (! card.trail.empty() && room > 120.0f)
        drawPitchGraph (g, card.trail, y, room, story, light);
    // The boxes have a fixed place, so they are left out when the text above has already reached
    // it. The square example still gets them, as 870 is less than 892.
    if (result && y < bottom)
        drawFigureBoxes (g, card, bottom);
    return image;
}
} // namespace karaokescore
