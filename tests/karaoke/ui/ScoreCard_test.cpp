// The score card picture: its sizes, colours at fixed points, the texts it lays out and the PNG
// as ImageMagick reads it back.
#include "karaoke/ui/ScoreCard.h"

#include "karaoke/ScoreCardFiles.h"
#include "ui/ScoreCardLettering.h"

#include "support/ProgramOutput.h"
#include "support/SamePixels.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
using karaokescore::ScoreMoment;

// The score stays 86 whatever the grade, so a card's grade comes from the index alone. Fields not
// set here keep their defaults, and tests change them as needed.
ScoreMoment resultCard (int grade)
{
    ScoreMoment card;
    card.score = 86.0f;
    card.gradeIndex = grade;
    card.combo = 12;
    card.song = "Song";
    card.date = "18/12/2026";
    return card;
}

// Compares each colour channel on its own, with the tolerance included. Alpha is ignored.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

using mireltest::samePixels;

juce::String runForOutput (const juce::StringArray& command) { return mireltest::programOutput (command).trim(); }

TEST (ScoreCardImage, SizesFollowTheScaleAndIndex)
{
    const struct
    {
        // Index 0 is 1080 x 1350, 1 is square and 2 is 1080 x 1920; 7 and -1 fall back to index 0.
        // The scale is held between 0.05 and 1: 0.01 gives 54 x 68, the same as 0.05 (1350 x 0.05
        // = 67.5, rounded up), and 2.0 gives full size.
        int size;
        float scale;
        int width, height;
    } cases[] = {
        { 0, 0.01f, 54, 68 }, { 0, 2.0f, 1080, 1350 }, { 0, 140.0f / 1080.0f, 140, 175 }, { 2, 1.0f, 1080, 1920 },
        { 1, 1.0f, 1080, 1080 }, { 1, 0.5f, 540, 540 }, { 7, 1.0f, 1080, 1350 }, { -1, 0.05f, 54, 68 },
    };
    for (const auto& c : cases)
    {
        const auto image = karaokescore::renderScoreCard (resultCard (3), c.size, c.scale);
        EXPECT_EQ (image.getWidth(), c.width) << c.size << " at " << c.scale;
        EXPECT_EQ (image.getHeight(), c.height) << c.size << " at " << c.scale;
        EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
    }
}

TEST (ScoreCardImage, BackgroundTagAccentAndLogo)
{
    const struct
    {
        // For kind 0 the grade picks the colour, clamped to 0 to 5: 9 looks like 5 and -2 like 0.
        // Kinds 1 and 2 have colours of their own, as their rows with grade 0 show.
        int kind, grade;
        juce::uint32 strong;
    } cases[] = {
        { 0, 0, 0xFFE11D48 }, { 0, 1, 0xFF64748B }, { 0, 2, 0xFF0EA5E9 }, { 0, 3, 0xFF14B8A6 }, { 0, 4, 0xFFEC4899 },
        { 0, 5, 0xFFF59E0B }, { 0, 9, 0xFFF59E0B }, { 0, -2, 0xFFE11D48 }, { 1, 0, 0xFFF97316 }, { 2, 0, 0xFF8B5CF6 },
    };
    // A null image means a card without a logo, whereas renderScoreCard supplies the program's
    // icon.
    const juce::Image noLogo;
    // Eight pixels are enough because the logo is scaled to its square; a plain colour stays
    // exactly red after scaling.
    juce::Image red (juce::Image::ARGB, 8, 8, true);
    red.clear (red.getBounds(), juce::Colours::red);
    for (const auto& c : cases)
    {
        auto card = resultCard (c.grade);
        card.kind = c.kind;
        // Scale 1 makes the points below card pixels. The pill is a flat colour and is compared
        // exactly, while the two corners lie just inside the ends of a shaded background and get a
        // tolerance.
        const auto image = karaokescore::renderScoreCardWithLogo (card, 0, 1.0f, noLogo);
        EXPECT_EQ (image.getPixelAt (1000, 122), juce::Colour (c.strong)) << "tag pill of " << c.kind << "/" << c.grade;
        EXPECT_TRUE (near (image.getPixelAt (2, 2), juce::Colour (0xFF0B1020), 3)) << image.getPixelAt (2, 2).toString();
        EXPECT_TRUE (near (image.getPixelAt (1077, 1347), juce::Colour (0xFF170B2B), 3)) << image.getPixelAt (1077, 1347).toString();
        const auto emptyLogo = image.getPixelAt (120, 120);
        // The background's red is only about 11 to 23 at the corners, so a limit of 90 leaves room
        // for shading but not for a bright logo.
        EXPECT_LT (emptyLogo.getRed(), 90) << "nothing drawn in the withheld logo's square";

        const auto withLogo = karaokescore::renderScoreCardWithLogo (card, 0, 1.0f, red);
        EXPECT_EQ (withLogo.getPixelAt (120, 120), juce::Colours::red);
        EXPECT_EQ (withLogo.getPixelAt (74, 74), image.getPixelAt (74, 74)) << "the logo's corner is rounded off";
    }
    const auto own = karaokescore::renderScoreCard (resultCard (3), 0, 1.0f);
    EXPECT_NE (own.getPixelAt (120, 120), karaokescore::renderScoreCardWithLogo (resultCard (3), 0, 1.0f, noLogo).getPixelAt (120, 120))
        << "the program's icon is drawn";
}

TEST (ScoreCardImage, FiguresAndRemarkLines)
{
    const struct
    {
        // A negative pitch or stability means no value and shows a dash, but 0 is a real figure.
        // 74.5 gives 74 and 88.6 gives 89, so neither truncating nor rounding halves up would
        // pass. A negative gain shows as +0.
        float pitch, stability;
        int combo, gain;
        juce::StringArray expected;
    } figures[] = {
        { -1.0f, 74.5f, 12, 0, { "-", "74", "x12", "+0" } },
        { 88.6f, -0.5f, 0, 3, { "89", "-", "x0", "+3" } },
        { 0.0f, 100.0f, 250, -4, { "0", "100", "x250", "+0" } },
    };
    for (const auto& f : figures)
    {
        auto card = resultCard (2);
        card.pitch = f.pitch;
        card.stability = f.stability;
        card.combo = f.combo;
        card.autotuneGain = f.gain;
        EXPECT_EQ (karaokescore::scoreCardFigures (card), f.expected) << f.expected.joinIntoString (" ");
    }

    // A remark that needs exactly four lines at the portrait and square sizes.
    const auto font = scoreCardFont (40.0f, true);
    // Grows the text until it first wraps to four lines. The font and the 864 width have to match
    // the card's own layout, and the limit of 100 lines keeps the wrapping from cutting the text
    // early.
    juce::String remark;
    while (wrapScoreText (remark, font, 864.0f, 100).size() < 4)
        remark << "giong hat vung vang ";
    auto card = resultCard (2);
    card.text = remark;
    const auto portrait = karaokescore::scoreCardRemarkLines (card, 0);
    EXPECT_EQ (portrait.size(), 4);
    EXPECT_FALSE (portrait[3].endsWith (juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"))));
    // Both sizes wrap at the same width and differ in the number of lines allowed, so the first
    // line is equal and the second is cut.
    const auto square = karaokescore::scoreCardRemarkLines (card, 1);
    ASSERT_EQ (square.size(), 2);
    EXPECT_EQ (square[0], portrait[0]);
    EXPECT_TRUE (square[1].endsWith (juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")))) << square[1];
    // The closing mark counts towards the width, so words must give way to it.
    EXPECT_LE (scoreTextWidth (square[1], font), 864.0f);

    // Whatever the remark, the square card draws the same as with its two lines given.
    auto cut = card;
    cut.text = square.joinIntoString (" ");
    EXPECT_EQ (karaokescore::scoreCardRemarkLines (cut, 1).size(), 2);
}

TEST (ScoreCardImage, PitchGraphNeedsTwoDistinctNotes)
{
    auto plain = resultCard (4);
    const auto without = karaokescore::renderScoreCard (plain, 0, 0.5f);

    auto flat = plain;
    // Zero and negative entries are not notes. That leaves only 64 here, and a graph needs a range
    // between lowest and highest.
    flat.trail = { 0.0f, 64.0f, 64.0f, -1.0f, 64.0f, 64.0f };
    EXPECT_TRUE (samePixels (karaokescore::renderScoreCard (flat, 0, 0.5f), without)) << "all values equal: no graph";

    auto silent = plain;
    silent.trail = { 0.0f, -1.0f, 0.0f };
    EXPECT_TRUE (samePixels (karaokescore::renderScoreCard (silent, 0, 0.5f), without));

    auto sung = plain;
    // Five different notes with one gap: the gap must not suppress the graph.
    sung.trail = { 60.0f, 61.0f, 0.0f, 64.0f, 65.0f, 63.0f };
    EXPECT_FALSE (samePixels (karaokescore::renderScoreCard (sung, 0, 0.5f), without));

    // A moment has no figure boxes: the bottom row stays background.
    auto combo = plain;
    combo.kind = 1;
    // Both cards go without a logo and share all other fields, so the difference at the sampled
    // point, y = 1218, comes from the kind.
    const auto momentCard = karaokescore::renderScoreCardWithLogo (combo, 0, 1.0f, {});
    const auto resultImage = karaokescore::renderScoreCardWithLogo (plain, 0, 1.0f, {});
    EXPECT_NE (resultImage.getPixelAt (80, 1350 - 72 - 60), momentCard.getPixelAt (80, 1350 - 72 - 60));
}

TEST (ScoreCardImage, PngReadBackByImageMagick)
{
    const mireltest::ScopedTempFolder temp ("mirel-cardpng");
    auto card = resultCard (5);
    card.trail = { 60.0f, 62.0f, 64.0f };
    const auto image = karaokescore::renderScoreCard (card, 2, 1.0f);
    const auto file = karaokescore::saveImageIntoFolder (image, karaokescore::scoreCardFileName (card), temp.folder);
    ASSERT_TRUE (file.existsAsFile());
    // The name joins the rounded score, the label of grade 5 and the song title in lower case.
    EXPECT_EQ (file.getFileName(), "mirel-86-SSS-song.png");

    // A separate decoder confirms that the file is a valid PNG of the full size, which reading it
    // back with JUCE alone would not show.
    EXPECT_EQ (runForOutput ({ "identify", "-format", "%w %h %m", file.getFullPathName() }), "1080 1920 PNG");
    for (auto point : { juce::Point<int> (1000, 122), juce::Point<int> (500, 900), juce::Point<int> (3, 1900) })
    {
        // Cropping to one pixel makes it p{0,0}, and a depth of 8 gives two hex digits per
        // channel.
        const auto pixel = runForOutput ({ "convert", file.getFullPathName(), "-crop",
                                           "1x1+" + juce::String (point.x) + "+" + juce::String (point.y), "-depth", "8",
                                           "-format", "%[hex:p{0,0}]", "info:" });
        // Only the first six digits are compared, since alpha digits may follow them;
        // toDisplayString (false) likewise leaves alpha out.
        EXPECT_EQ (pixel.substring (0, 6).toUpperCase(), image.getPixelAt (point.x, point.y).toDisplayString (false)) << point.toString();
    }
}
} // namespace
