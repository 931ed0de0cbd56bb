/*
 * Checks the score card's lettering: the grade for a tier, the shared typefaces, wrapping with an
 * ellipsis, gradient text and placed text. The wrapping tests take their widths from the same text
 * measure and fonts, so they hold no pixel widths of a particular face. The drawing tests paint
 * into a transparent image and then read the ink back from its alpha, either as a range of rows or
 * by comparing it with text drawn directly by JUCE.
 */
#include "ui/ScoreCardLettering.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Lets the tests state widths as "as wide as this text" rather than as fixed numbers that would
// change with the font.
float widthOf (const juce::String& text, const juce::Font& font)
{
    return scoreTextWidth (text, font);
}

// A single character, so dropLastCharacters (1) removes the whole ellipsis.
const juce::String dots = juce::String::charToString ((juce::juce_wchar) 0x2026);

// Rows of the image holding ink (alpha above half), top and bottom.
juce::Range<int> inkRows (const juce::Image& image)
{
    // Both stay at -1 when no pixel qualifies, which the callers can tell from a real row.
    int top = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 128)
            {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
    // The end is the last row with ink itself, not one past it as is usual for a range. Callers
    // can use getEnd() directly as a row.
    return { top, bottom };
}

// Averages the solid pixels alone, so the soft edges of the letters don't count. A row without ink
// gives the transparent default colour instead of dividing by zero.
juce::Colour averageOfRow (const juce::Image& image, int y)
{
    float r = 0, g = 0, b = 0;
    int n = 0;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        const auto c = image.getPixelAt (x, y);
        if (c.getAlpha() > 128)
        {
            r += c.getFloatRed(), g += c.getFloatGreen(), b += c.getFloatBlue();
            ++n;
        }
    }
    return n == 0 ? juce::Colour() : juce::Colour::fromFloatRGBA (r / n, g / n, b / n, 1.0f);
}
} // namespace

// Tiers outside 0 to 5 are clamped: -1 gets the lowest letter and 9 the highest.
TEST (ScoreCardLettering, GradeLettersByTier)
{
    const std::pair<int, const char*> rows[] = { { -1, "C" }, { 0, "C" }, { 1, "B" }, { 2, "A" },
                                                 { 3, "S" }, { 4, "SS" }, { 5, "SSS" }, { 9, "SSS" } };
    for (const auto& [tier, letter] : rows)
        EXPECT_EQ (gradeLetter (tier), letter) << tier;
}

TEST (ScoreCardLettering, TheSameFacesEveryTimeAndFromEveryThread)
{
    // Fetched on this thread first; the pointers two other threads get are then compared with
    // these.
    const auto& first = scoreCardTypefaces();
    ASSERT_NE (first.regular, nullptr);
    ASSERT_NE (first.bold, nullptr);
    // Two distinct faces, so bold is not merely the regular one handed out twice.
    EXPECT_NE (first.regular.get(), first.bold.get());
    // One row for each thread, regular then bold. The threads write separate rows, and the rows
    // are read after both joins, so no lock is needed.
    const juce::Typeface* seen[2][2] {};
    std::thread a ([&] { seen[0][0] = scoreCardTypefaces().regular.get(), seen[0][1] = scoreCardTypefaces().bold.get(); });
    std::thread b ([&] { seen[1][0] = scoreCardTypefaces().regular.get(), seen[1][1] = scoreCardTypefaces().bold.get(); });
    a.join();
    b.join();
    for (auto& s : seen)
    {
        EXPECT_EQ (s[0], first.regular.get());
        EXPECT_EQ (s[1], first.bold.get());
    }
    // A font made for the card must carry the cached face rather than load another one.
    EXPECT_EQ (scoreCardFont (30.0f, true).getTypefacePtr().get(), first.bold.get());
    EXPECT_EQ (scoreCardFont (30.0f, false).getTypefacePtr().get(), first.regular.get());
    EXPECT_FLOAT_EQ (scoreCardFont (30.0f, false).getHeight(), 30.0f);
}

// Words fill a line as far as they fit. If words remain when the last allowed line is reached,
// that line ends in the ellipsis.
TEST (ScoreCardLettering, WrapsByWordsAndEndsCutTextInAnEllipsis)
{
    const auto font = scoreCardFont (20.0f, false);
    struct Row
    {
        const char* what;
        juce::String text;
        float maxWidth;
        int maxLines;
        juce::StringArray expected;
    };
    const float three = widthOf ("aaaa" + dots, font) + 1.0f; // no two of the words fit together
    // Line breaks and tabs count as spaces. A word wider than the limit keeps its own line uncut
    // while further lines are allowed, so "extraordinarily" comes out whole between "ab" and "cd".
    const Row rows[] = {
        { "three words, one line", "aaaa bbbb cccc", three, 1, { "aaaa" + dots } },
        { "three words, lines enough", "aaaa bbbb cccc", three, 3, { "aaaa", "bbbb", "cccc" } },
        { "two to a line", "aaaa bbbb cccc", widthOf ("aaaa bbbb", font) + 1.0f, 3, { "aaaa bbbb", "cccc" } },
        { "a wide word alone on its line", "ab extraordinarily cd", widthOf ("ab cd", font) + 1.0f, 5,
          { "ab", "extraordinarily", "cd" } },
        { "breaks and runs of spaces", "  aaaa \n\n bbbb\t", 1000.0f, 3, { "aaaa bbbb" } },
        { "no lines allowed", "aaaa bbbb", 1000.0f, 0, {} },
        { "blank text", "  \n \t ", 1000.0f, 3, {} },
        { "empty text", "", 1000.0f, 3, {} },
    };
    for (const auto& row : rows)
        EXPECT_EQ (wrapScoreText (row.text, font, row.maxWidth, row.maxLines), row.expected) << row.what;

    // Still too wide with the ellipsis: the word is shortened until it fits.
    const float narrow = widthOf ("aaaa", font);
    const auto cut = wrapScoreText ("aaaa bbbb cccc", font, narrow, 1);
    ASSERT_EQ (cut.size(), 1);
    EXPECT_TRUE (cut[0].endsWith (dots));
    EXPECT_TRUE (juce::String ("aaaa").startsWith (cut[0].dropLastCharacters (1)));
    // "aaaa" with its ellipsis has 5 characters; fewer shows that letters were dropped.
    EXPECT_LT (cut[0].length(), 5);
    EXPECT_LE (widthOf (cut[0], font), narrow);
    // Nothing fits: the ellipsis alone.
    EXPECT_EQ (wrapScoreText ("aaaa bbbb", font, 1.0f, 1), juce::StringArray { dots });
}

TEST (ScoreCardLettering, VietnameseWrapsWithinTheWidth)
{
    const auto font = scoreCardFont (24.0f, true);
    // Written as UTF-8 bytes, so the test doesn't depend on the encoding the compiler assumes. The
    // \x61 is a plain "a": written as a letter it would be read as one more hex digit of the
    // escape before it.
    const juce::String text = juce::CharPointer_UTF8 ("Gi\xe1\xbb\x8dng h\xc3\xa1t c\xe1\xbb\xa7\x61 b\xe1\xba\xa1n th\xe1\xba\xadt tuy\xe1\xbb\x87t v\xe1\xbb\x9di");
    // Just wide enough for the first two words, which must therefore share the first line.
    const float maxWidth = widthOf (juce::CharPointer_UTF8 ("Gi\xe1\xbb\x8dng h\xc3\xa1t"), font) + 0.5f;
    EXPECT_NEAR (scoreTextWidth (text, font), font.getStringWidthFloat (text), 1.0f);
    const auto lines = wrapScoreText (text, font, maxWidth, 10);
    ASSERT_GE (lines.size(), 3);
    EXPECT_EQ (lines[0], juce::String (juce::CharPointer_UTF8 ("Gi\xe1\xbb\x8dng h\xc3\xa1t")));
    // Joining the lines gives the text back, so no word or accent was lost or changed.
    EXPECT_EQ (lines.joinIntoString (" "), text);
    for (const auto& line : lines)
        EXPECT_LE (widthOf (line, font), maxWidth) << line;
}

TEST (ScoreCardLettering, GradientRunsFromTheTopOfTheInkToItsBottom)
{
    juce::Image image (juce::Image::ARGB, 300, 120, true);
    {
        juce::Graphics g (image);
        drawGradientText (g, "SSS", scoreCardFont (80.0f, true), 20.0f, 95.0f, juce::Colours::red, juce::Colours::blue);
    }
    const auto rows = inkRows (image);
    ASSERT_GE (rows.getStart(), 0);
    // Makes sure the 80 px letters were really drawn before their colours are judged.
    ASSERT_GT (rows.getLength(), 40);
    const auto top = averageOfRow (image, rows.getStart()), bottom = averageOfRow (image, rows.getEnd());
    // The first inked row is nearly pure red and the last nearly pure blue. A gradient laid over
    // the font's full line height would already be mixed at the edges of the ink.
    EXPECT_GT (top.getFloatRed(), 0.9f);
    EXPECT_LT (top.getFloatBlue(), 0.1f);
    EXPECT_GT (bottom.getFloatBlue(), 0.9f);
    EXPECT_LT (bottom.getFloatRed(), 0.1f);
}

// The point is given in fractions, but the text must land on whole pixels, exactly as JUCE draws
// it there.
TEST (ScoreCardLettering, TextPlacedLeftOrRightOfItsPoint)
{
    const auto font = scoreCardFont (32.0f, true);
    const juce::String text ("98.5");
    const float width = font.getStringWidthFloat (text);
    for (bool right : { false, true })
    {
        SCOPED_TRACE (right);
        juce::Image image (juce::Image::ARGB, 300, 60, true);
        juce::Image reference (juce::Image::ARGB, 300, 60, true);
        {
            juce::Graphics g (image);
            drawScoreText (g, text, font, juce::Colours::white, 200.3f, 40.4f, right);
            juce::Graphics r (reference);
            r.setFont (font);
            r.setColour (juce::Colours::white);
            // The width is subtracted before rounding, not after. The baseline 40.4 becomes 40.
            r.drawSingleLineText (text, (int) std::round (right ? 200.3f - width : 200.3f), 40);
        }
        int different = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 300; ++x)
                different += image.getPixelAt (x, y) != reference.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (different, 0);
        // The ink ends at the point (less the last glyph's small side bearing), or starts there.
        int first = -1, last = -1;
        // Column by column this time: the first and last columns with ink are the text's left and
        // right edges.
        for (int x = 0; x < 300; ++x)
            for (int y = 0; y < 60; ++y)
                if (image.getPixelAt (x, y).getAlpha() > 64)
                {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
        if (right)
            EXPECT_NEAR (last, 200.0, 3.0);
        else
            EXPECT_NEAR (first, 200.0, 3.0);
        const auto rows = inkRows (image);
        // "98.5" has no descenders, so ink under the baseline would mean a wrong vertical
        // position.
        EXPECT_LE (rows.getEnd(), 40); // on the baseline, not below
    }
}
