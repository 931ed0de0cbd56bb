// The video frame's layout, its text functions and its embedded faces.

#include "video/VideoFonts.h"
#include "video/VideoFrameLayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
VideoProject titled (const juce::String& title)
{
    VideoProject p;
    p.title = title;
    return p;
}

// Positions are sums of several float products, so they are compared with a small tolerance, in
// pixels.
void expectRect (juce::Rectangle<float> r, float x, float y, float w, float h, float tolerance = 0.01f)
{
    EXPECT_NEAR (r.getX(), x, tolerance);
    EXPECT_NEAR (r.getY(), y, tolerance);
    EXPECT_NEAR (r.getWidth(), w, tolerance);
    EXPECT_NEAR (r.getHeight(), h, tolerance);
}

bool contains (juce::Rectangle<float> outer, juce::Rectangle<float> inner)
{
    // Slack for float rounding; a rectangle that touches the outer edge still counts as inside.
    const float e = 0.01f;
    return inner.getX() >= outer.getX() - e && inner.getY() >= outer.getY() - e && inner.getRight() <= outer.getRight() + e
           && inner.getBottom() <= outer.getBottom() + e;
}
} // namespace

TEST (VideoFrameLayout, PortraitFrameStacksFromTheSafeArea)
{
    auto p = titled ("Song");
    p.performer = "Mai";
    p.intro = "Hello";
    // After the frame come two flags, whether a performer and a score caption are available, and
    // then the line counts of title and intro. The layout takes the counts as given, so the test
    // needs no text measuring.
    const auto l = computeVideoLayout (p, { 0, 0, 1080, 1920 }, true, true, 1, 1);
    const float s = 1080, gap = 21.6f;
    // 14 % and 72 % of the width, 11 % and 65 % of the height. Other sizes follow the shorter side
    // s: the gap is 2 % of it, the title 7.5 %, and a title line is 1.18 times the title size.
    expectRect (l.safe, 151.2f, 211.2f, 777.6f, 1248.0f);
    EXPECT_FALSE (l.centred);
    EXPECT_NEAR (l.titleSize, 81.0f, 1e-3f);
    EXPECT_NEAR (l.titleLine, 95.58f, 1e-3f);
    expectRect (l.brand, 151.2f, 211.2f, 777.6f, s * 0.048f);
    expectRect (l.title, 151.2f, 211.2f + s * 0.048f + gap, 777.6f, 95.58f);
    expectRect (l.performer, 151.2f, l.title.getBottom(), 777.6f, s * 0.055f);
    expectRect (l.intro, 151.2f, l.performer.getBottom() + s * 0.015f, 777.6f, s * 0.03f * 1.4f);
    expectRect (l.score, 151.2f, l.intro.getBottom() + gap, 777.6f, s * 0.055f);
    const float bottom = 211.2f + 1248.0f - 1920 * 0.02f;
    expectRect (l.progress, 151.2f, bottom - s * 0.07f, 777.6f, s * 0.07f);
    // Bars sit on the line above the bar.
    const float free = l.progress.getY() - s * 0.025f - l.score.getBottom();
    // The visual takes half the free height but at most 16 % of the frame. Here the score ends at
    // 582.18 and the progress bar starts at 1345.2, which leaves 736.02 after the 27 px margin;
    // half is 368, so the limit of 307.2 applies.
    const float h = std::min (free * 0.5f, 1920 * 0.16f);
    expectRect (l.visual, 151.2f, l.progress.getY() - s * 0.025f - h, 777.6f, h);

    p.spectrumMiddle = true;
    const auto middle = computeVideoLayout (p, { 0, 0, 1080, 1920 }, true, true, 1, 1);
    // Moving the visual to the middle changes its place and not its height: its centre goes
    // halfway between 582.18 and 1318.2, to 950.19.
    EXPECT_NEAR (middle.visual.getCentreY(), (l.score.getBottom() + l.progress.getY() - s * 0.025f) * 0.5f, 0.01f);
    EXPECT_NEAR (middle.visual.getHeight(), h, 0.01f);
}

TEST (VideoFrameLayout, LandscapeRingCentresTheColumnAndSquaresTheRing)
{
    auto p = titled ("Song");
    p.ratio = VideoProject::Ratio::landscape16x9;
    p.spectrum = VideoProject::Visual::ring;
    const auto l = computeVideoLayout (p, { 0, 0, 1920, 1080 }, false, true, 2, 0);
    const float s = 1080;
    // Stops here if the layout is not centred, since the checks that follow describe two halves
    // side by side: texts on the left, ring on the right.
    ASSERT_TRUE (l.centred);
    expectRect (l.safe, 96.0f, 75.6f, 1728.0f, 1080 * 0.8f);
    EXPECT_NEAR (l.brand.getX(), l.safe.getX(), 1e-3f);
    EXPECT_NEAR (l.brand.getWidth(), l.safe.getWidth() * 0.5f, 1e-3f);
    EXPECT_NEAR (l.title.getWidth(), l.safe.getWidth() * 0.5f, 1e-3f);
    // The text column is centred as one block, from the top of the brand to the bottom of the
    // score, and not item by item.
    EXPECT_NEAR ((l.brand.getY() + l.score.getBottom()) * 0.5f, l.safe.getCentreY(), 0.01f);

    const float above = l.progress.getY() - s * 0.025f;
    EXPECT_NEAR (l.visual.getWidth(), l.visual.getHeight(), 1e-3f);
    // The ring's side is the smaller of half the safe width, 864 px here, and the height left
    // above the progress bar. Taking only one of them could push the ring over the texts or the
    // bar.
    EXPECT_NEAR (l.visual.getHeight(), std::min (l.safe.getWidth() * 0.5f, above - l.safe.getY()), 0.01f);
    EXPECT_NEAR (l.visual.getCentreX(), l.safe.getX() + l.safe.getWidth() * 0.75f, 0.01f);
    EXPECT_NEAR (l.visual.getCentreY(), (l.safe.getY() + above) * 0.5f, 0.01f);

    // Without the ring nothing is centred; a long title leaves no room for bars.
    p.spectrum = VideoProject::Visual::bars;
    // Six title lines use up the height. The bars are then left out entirely instead of being
    // squeezed, and the title keeps its place.
    const auto bars = computeVideoLayout (p, { 0, 0, 1920, 1080 }, false, true, 6, 0);
    EXPECT_FALSE (bars.centred);
    EXPECT_TRUE (bars.visual.isEmpty());
    EXPECT_FALSE (bars.title.isEmpty());
}

TEST (VideoFrameLayout, HiddenBlocksTakeNoRoom)
{
    struct Case
    {
        const char* name;
        std::function<void (VideoProject&)> change;
        // Whether a text is available, apart from the project's show switches. A block needs both:
        // a performer that is switched on but not available takes no room, nor does one that is
        // available but switched off.
        bool performer, score;
        // Tests one effect of the change. Some cases also check that the next block moves up:
        // without the brand the title starts at the top of the safe area, and without the progress
        // bar the visual ends below 1401.6, where it ended at 1318.2 with the bar.
        std::function<bool (const VideoFrameLayout&)> expected;
    };
    const Case cases[] = {
        { "blank title with a line count", [] (VideoProject& p) { p.title = "  \n "; }, true, false,
          [] (const VideoFrameLayout& l) { return l.title.isEmpty() && l.performer.getY() == l.brand.getBottom() + 1080 * 0.02f; } },
        { "no performer available", [] (VideoProject&) {}, false, false, [] (const VideoFrameLayout& l) { return l.performer.isEmpty(); } },
        { "performer hidden", [] (VideoProject& p) { p.showPerformer = false; }, true, false,
          [] (const VideoFrameLayout& l) { return l.performer.isEmpty(); } },
        { "no caption even with showScore", [] (VideoProject&) {}, true, false, [] (const VideoFrameLayout& l) { return l.score.isEmpty(); } },
        { "score hidden", [] (VideoProject& p) { p.showScore = false; }, true, true, [] (const VideoFrameLayout& l) { return l.score.isEmpty(); } },
        { "no watermark", [] (VideoProject& p) { p.watermark = false; }, true, true,
          [] (const VideoFrameLayout& l) { return l.brand.isEmpty() && l.title.getY() == l.safe.getY(); } },
        { "no bar", [] (VideoProject& p) { p.showProgress = false; }, true, true,
          [] (const VideoFrameLayout& l) { return l.progress.isEmpty() && l.visual.getBottom() > l.safe.getBottom() - 1920 * 0.03f; } },
        { "no visual", [] (VideoProject& p) { p.spectrum = VideoProject::Visual::none; }, true, true,
          [] (const VideoFrameLayout& l) { return l.visual.isEmpty(); } },
        { "blank intro", [] (VideoProject& p) { p.intro = " "; }, true, true, [] (const VideoFrameLayout& l) { return l.intro.isEmpty(); } },
    };
    for (const auto& c : cases)
    {
        // Each case gets a fresh project, so one change cannot leak into the next.
        auto p = titled ("Song");
        c.change (p);
        EXPECT_TRUE (c.expected (computeVideoLayout (p, { 0, 0, 1080, 1920 }, c.performer, c.score, 1, 1))) << c.name;
    }
}

TEST (VideoFrameLayout, EverySizeLaysOutInsideItsFrame)
{
    using R = VideoProject::Ratio;
    using V = VideoProject::Visual;
    // Four ratios, two qualities and three visuals give 24 layouts, each with every block switched
    // on, so a block that drops out or leaves the safe area in one format is named by its
    // combination.
    for (auto ratio : { R::portrait9x16, R::portrait4x5, R::square, R::landscape16x9 })
        for (int quality : { 0, 1 })
            for (auto visual : { V::bars, V::wave, V::ring })
            {
                auto p = titled ("Song");
                p.ratio = ratio;
                p.spectrum = visual;
                p.intro = "Intro";
                const auto size = videoFrameSize (ratio, quality);
                const juce::Rectangle<float> frame (0, 0, (float) size.width, (float) size.height);
                const auto l = computeVideoLayout (p, frame, true, true, 1, 1);
                const auto where = ratioText (ratio) + " " + juce::String (quality) + " " + juce::String ((int) visual);
                EXPECT_TRUE (contains (frame, l.safe)) << where;
                for (auto r : { l.brand, l.title, l.performer, l.intro, l.score, l.visual, l.progress })
                {
                    // Checked apart from the containment, because a rectangle of no size lying
                    // inside the safe area would pass that one.
                    EXPECT_FALSE (r.isEmpty()) << where;
                    EXPECT_TRUE (contains (l.safe, r)) << where;
                }
                // In a centred layout the ring stands beside the texts, so the score may well end
                // lower than the ring begins. The order from top to bottom holds only for the
                // stacked layouts.
                if (! l.centred)
                {
                    EXPECT_LE (l.score.getBottom(), l.visual.getY() + 0.01f) << where;
                }
                EXPECT_LE (l.visual.getBottom(), l.progress.getY()) << where;
            }
}

TEST (VideoFrameLayout, TextLinesAndTitleScale)
{
    const auto font = videoFont (40.0f, true);
    EXPECT_EQ (video::countTextLines (" \n ", font, 300), 0);
    EXPECT_EQ (video::countTextLines ("Song", font, 300), 1);
    // A single word wider than the column is not broken and counts as one line, though 50 px
    // cannot hold it.
    EXPECT_EQ (video::countTextLines ("Supercalifragilisticexpialidocious", font, 50), 1);
    EXPECT_EQ (video::countTextLines ("One\nTwo", font, 300), 2);
    // Only a lower bound, since the exact breaks depend on the widths of the face's letters.
    EXPECT_GE (video::countTextLines ("many words that will not fit on one line of this width", font, 300), 3);

    struct Case
    {
        juce::String title;
        // Scales run from 0.55 to 1.3, and a blank title gets 1. A lower bound of 0.56 means that
        // the title must not end at the smallest scale; in the two-line case the long second line
        // has to decide, not the short first one.
        float low, high;
    };
    const Case cases[] = {
        { "", 1.0f, 1.0f },
        { "   ", 1.0f, 1.0f },
        { juce::String::repeatedString ("Very long title ", 20), 0.55f, 0.55f },
        { "Hi", 0.56f, 1.3f },
        { "A medium length title", 0.56f, 1.3f },
        { "Short\n" + juce::String::repeatedString ("wide ", 6), 0.55f, 1.29f },
    };
    for (bool serif : { false, true })
        for (const auto& c : cases)
        {
            auto p = titled (c.title);
            p.serifTitle = serif;
            const float scale = fitTitleScale (p, 1080, 1920);
            EXPECT_GE (scale, c.low - 1e-6f) << c.title;
            EXPECT_LE (scale, c.high + 1e-6f) << c.title;
            // The scale comes in steps of 0.01, so a hundred times it must be a whole number.
            EXPECT_NEAR (scale * 100.0f, std::round (scale * 100.0f), 1e-3f) << c.title;
            // At the fitted scale the widest line fills at most 98 % of the column.
            if (c.title.trim().isNotEmpty() && scale > 0.55f && scale < 1.3f)
            {
                // Scales at either limit are skipped: at 0.55 the text may still be too wide, and
                // at 1.3 it may fill far less of the column. Between them the fit must be close,
                // so in the 777.6 px column the widest line has to measure between about 700 and
                // 762.5 px.
                p.titleScale = scale;
                const auto l = computeVideoLayout (p, { 0, 0, 1080, 1920 }, false, false, 1, 0);
                float widest = 0;
                for (auto line : juce::StringArray::fromLines (c.title))
                    widest = std::max (widest, titleFont (p, l.titleSize).getStringWidthFloat (line.trim()));
                EXPECT_LE (widest, l.safe.getWidth() * 0.98f + 0.5f) << c.title;
                EXPECT_GT (widest, l.safe.getWidth() * 0.9f) << c.title;
            }
        }
}

TEST (VideoFonts, FacesAreEmbeddedAndCoverVietnamese)
{
    const auto& faces = videoTypefaces();
    ASSERT_NE (faces.regular, nullptr);
    ASSERT_NE (faces.bold, nullptr);
    ASSERT_NE (faces.serif, nullptr);
    // Two calls return the same object, so the faces are loaded once and the pointer comparisons
    // below are meaningful.
    EXPECT_EQ (&faces, &videoTypefaces());
    EXPECT_EQ (faces.serif->getName(), "DejaVu Serif");
    EXPECT_EQ (videoFont (20, false).getTypefacePtr(), faces.regular);
    EXPECT_EQ (videoFont (20, true).getTypefacePtr(), faces.bold);
    VideoProject p;
    EXPECT_EQ (titleFont (p, 20).getTypefacePtr(), faces.bold);
    // The serif switch changes the title's face only through titleFont; without it the title uses
    // the bold face.
    p.serifTitle = true;
    EXPECT_EQ (titleFont (p, 20).getTypefacePtr(), faces.serif);

    // A character a face lacks gets the face's missing glyph (empty or a box): compare outlines with
    // one no face has.
    const juce::String texts[] = { juce::CharPointer_UTF8 ("B\xc3\xa0i h\xc3\xa1t c\xe1\xbb\xa7\x61 t\xc3\xb4i"),
                                   juce::CharPointer_UTF8 ("Mai Tr\xc3\xa2m"),
                                   juce::CharPointer_UTF8 ("H\xe1\xba\xa1ng A \xc2\xb7 88 \xc4\x91i\xe1\xbb\x83m"),
                                   juce::CharPointer_UTF8 ("Th\xe1\xbb\x83 hi\xe1\xbb\x87n: "), juce::CharPointer_UTF8 ("\xe2\x80\xa6") };
    // Held to the end of the test, so every outline below is read under the one text mutex.
    const VideoTextLock lock (videoTextMutex());
    for (const auto& face : { faces.regular, faces.bold, faces.serif })
    {
        // Read anew for each face, because every face draws its own missing glyph.
        juce::Path missing;
        face->getOutlineForGlyph (0x4e00, missing);
        for (const auto& text : texts)
            for (auto c : text)
            {
                // A space has no outline, so the check for an empty one would fail on it.
                if (c == ' ')
                    continue;
                juce::Path outline;
                EXPECT_TRUE (face->getOutlineForGlyph ((int) c, outline));
                EXPECT_FALSE (outline.isEmpty()) << face->getName() << " " << (int) c;
                // A non-empty outline is not enough, as a missing letter may be drawn as a box; it
                // must also differ from the face's own missing glyph.
                EXPECT_NE (outline.toString(), missing.toString()) << face->getName() << " " << (int) c;
            }
    }
}
