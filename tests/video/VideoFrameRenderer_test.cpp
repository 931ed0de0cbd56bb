// The frame renderer: background pictures and scenes, darkening, the bar, the visualiser and the
// texts, drawn into images from fixture pictures or recorded.

#include "VideoFrameFixtures.h"
#include "support/RecordingGraphics.h"
#include "video/VideoFonts.h"
#include "video/VideoScenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sys/stat.h>

using mireltest::RecordedFill;
using mireltest::RecordedGlyph;
using mireltest::RecordingGraphics;
using namespace videotest;

namespace
{
// The shorter side is 90, so the blur amount worked out below as min (frameW, frameH) / 90 comes
// to exactly 1 at this size.
constexpr int frameW = 90, frameH = 160;

// Integer division picks pixel (45, 80) of a 90 by 160 frame. The vignette leaves this spot at the
// picture's own colour within a tolerance of 1, which is why flat pictures are probed here and not
// near an edge.
juce::Colour centre (const juce::Image& image) { return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2); }

// Holds copies of what a RecordingGraphics collected, so that the results outlive the context,
// which is local to record().
struct Recording
{
    std::vector<RecordedFill> fills;
    std::vector<RecordedGlyph> glyphs;
};

// Runs draw against a context that records calls instead of painting. The context takes its size
// from the renderer, so prepare() has to come first. Exact bounds and colours can then be compared
// without antialiasing getting in the way.
Recording record (const VideoFrameRenderer& r, const std::function<void (juce::Graphics&)>& draw)
{
    RecordingGraphics context ({ 0, 0, r.width, r.height });
    juce::Graphics g (context);
    draw (g);
    return { context.fills, context.glyphs };
}

// Keeps the order of the recorded fills, so an index into the result follows the drawing order
// among fills of that colour. The alpha has to match too: 0xffff0000 and 0x38ff0000 pick out
// different shapes. Gradient fills are skipped.
std::vector<RecordedFill> withArgb (const std::vector<RecordedFill>& fills, juce::uint32 argb)
{
    std::vector<RecordedFill> out;
    for (const auto& f : fills)
        if (f.isColour() && f.colour().getARGB() == argb)
            out.push_back (f);
    return out;
}

// Matches on red, green and blue and collects the alphas. Because a set drops duplicates,
// comparing it with a one-element set proves that the glyphs of that colour share a single alpha,
// and an empty set means that no glyph had the colour.
std::set<int> glyphAlphas (const std::vector<RecordedGlyph>& glyphs, juce::uint32 rgb)
{
    std::set<int> out;
    for (const auto& g : glyphs)
        if (g.rgb() == rgb)
            out.insert (g.alpha());
    return out;
}

// A negative onlyBand gives every band the level. Otherwise the one named band gets it and the
// rest stay at 0, which shows where a single band ends up in the drawing.
VideoBandFrame bandsWith (float level, int onlyBand = -1)
{
    VideoBandFrame f;
    for (int k = 0; k < VideoBandFrame::numBands; ++k)
        f.bands[(size_t) k] = onlyBand < 0 || k == onlyBand ? level : 0.0f;
    return f;
}
} // namespace

TEST (VideoFrameRenderer, SlideshowTurnsEveryEightSecondsWithACrossFade)
{
    mireltest::ScopedTempFolder temp ("video-frame");
    const juce::StringArray files { writePng (temp.folder, "0.png", juce::Colours::red).getFullPathName(),
                                    writePng (temp.folder, "1.png", juce::Colour (0xff00ff00)).getFullPathName(),
                                    writePng (temp.folder, "2.png", juce::Colours::blue).getFullPathName() };
    VideoFrameRenderer r;
    // The last two arguments are the score caption, empty here, and the clip's length in seconds.
    r.prepare (bareProject (VideoProject::Background::slideshow, files), frameW, frameH, {}, 60);
    ASSERT_EQ (r.pictures.size(), 3);
    expectColour (centre (drawnFrame (r, 0.0)), 255, 0, 0, 1, "0 s");
    expectColour (centre (drawnFrame (r, 9.0)), 0, 255, 0, 1, "9 s");
    // 0.7 s before the turn the fade has not begun. Together with the 2/3 expected 0.2 s before a
    // turn, this fits a linear fade over the last 0.6 s of a slot: (0.6 - 0.2) / 0.6 = 2/3.
    expectColour (centre (drawnFrame (r, 7.3)), 255, 0, 0, 1, "7.3 s");
    // 23.8 s: picture 2, picture 0 over it at 2/3.
    expectColour (centre (drawnFrame (r, 23.8)), 170, 0, 85, 3, "23.8 s");
    // 24 / 8 = 3, which wraps round to picture 0 of the three.
    expectColour (centre (drawnFrame (r, 24.0)), 255, 0, 0, 1, "24 s");

    // The image background uses the first file only; a slideshow of one never fades.
    VideoFrameRenderer image;
    image.prepare (bareProject (VideoProject::Background::image, files), frameW, frameH, {}, 60);
    EXPECT_EQ (image.pictures.size(), 1);
    // With a slideshow, 8.0 would show the second file and 15.7 and 23.9 would fall within
    // cross-fades, so a steady red shows that the timing does not apply here.
    for (double t : { 0.0, 8.0, 15.7, 23.9 })
        expectColour (centre (drawnFrame (image, t)), 255, 0, 0, 1, "image at " + juce::String (t));
    VideoFrameRenderer one;
    one.prepare (bareProject (VideoProject::Background::slideshow, { files[1] }), frameW, frameH, {}, 60);
    // 7.7 s lies inside the fade window, where a second picture would already be mixed in.
    expectColour (centre (drawnFrame (one, 7.7)), 0, 255, 0, 1, "one at 7.7 s");
}

TEST (VideoFrameRenderer, PicturesFillTheFrameAndTheSlowZoomScalesAboutItsCentre)
{
    mireltest::ScopedTempFolder temp ("video-frame");
    constexpr int w = 400, h = 200;
    // Red in the left quarter, green elsewhere, at the frame's size.
    const auto file = writePng (temp.folder, "quarter.png", juce::Colour (0xff00ff00), w, h,
                                [] (juce::Graphics& g) { g.setColour (juce::Colours::red), g.fillRect (0, 0, w / 4, h); });
    auto p = bareProject (VideoProject::Background::image, { file.getFullPathName() });
    p.ratio = VideoProject::Ratio::landscape16x9;
    // Returns the x at which red gives way to green on the middle row, along with the frame. A new
    // renderer is prepared for each call, so nothing carries over between zoom settings.
    auto edgeAt = [&] (bool zoom, double t)
    {
        p.slowZoom = zoom;
        VideoFrameRenderer r;
        r.prepare (p, w, h, {}, 100);
        const auto frame = drawnFrame (r, t);
        int edge = 0;
        // Red is compared with green rather than with an exact colour, since the vignette dims the
        // picture and scaling blends the pixels at the line. Testing edge against w first ends the
        // loop on a frame that is red all the way across.
        while (edge < w && frame.getPixelAt (edge, h / 2).getRed() > frame.getPixelAt (edge, h / 2).getGreen())
            ++edge;
        return std::pair<int, juce::Image> (edge, frame);
    };
    const auto [plain, frame] = edgeAt (false, 19.63);
    EXPECT_EQ (plain, w / 4);
    // The picture reaches every edge: no black at the corners (the vignette darkens them only).
    for (auto [x, y] : { std::pair (0, 0), std::pair (w - 1, 0), std::pair (0, h - 1), std::pair (w - 1, h - 1) })
        EXPECT_GT (std::max (frame.getPixelAt (x, y).getRed(), frame.getPixelAt (x, y).getGreen()), 100) << x << "," << y;
    // The quarter line maps to w / 2 - z w / 4.
    EXPECT_NEAR (edgeAt (true, 19.63).first, w / 2 - 1.08 * w / 4, 1.0);
    // The line sits 100 px left of the centre at x = 200, so a zoom of 1.08 puts it at 92, 1.04 at
    // 96 and 1.00 back at 100. The three times fit 1.04 + 0.04 sin (0.08 t), with its peak near
    // 19.63 s and its trough near 58.9 s. Zoom never drops below 1 on that curve, so the picture
    // goes on covering the frame.
    EXPECT_NEAR (edgeAt (true, 58.9).first, w / 2 - 1.00 * w / 4, 1.0);
    EXPECT_NEAR (edgeAt (true, 0.0).first, w / 2 - 1.04 * w / 4, 1.0);
}

// Fractions become alpha bytes by scaling to 255, and the darkening is then checked on real pixels
// with the same arithmetic.
TEST (VideoFrameRenderer, DarkeningAndAlphaBytes)
{
    struct Case
    {
        float fraction;
        int byte;
    };
    // 0.25 x 255 = 63.75 gives 64. Both 0.7 and 0.9 land on a half, 178.5 and 229.5, and are
    // expected at the even neighbour, 178 and 230. Fractions outside 0 to 1 are clamped. 0.405 is
    // 0.9 x 0.45, and 235 / 255 x 0.45 is another such product; their bytes, 103 and 106, come
    // back as the alphas of the black glyphs in the text test.
    for (auto c : { Case { 0.25f, 64 }, Case { 0.7f, 178 }, Case { 0.9f, 230 }, Case { 0.45f, 115 }, Case { 0.405f, 103 },
                    Case { 235.0f / 255.0f * 0.45f, 106 }, Case { 0.0f, 0 }, Case { -1.0f, 0 }, Case { 1.0f, 255 }, Case { 3.0f, 255 } })
        EXPECT_EQ (videoAlphaByte (c.fraction), c.byte) << c.fraction;

    mireltest::ScopedTempFolder temp ("video-frame");
    const auto white = writePng (temp.folder, "white.png", juce::Colours::white);
    struct Dim
    {
        float dim;
        int value;
    };
    // White under black at alpha a leaves 255 - a: 0.25 gives 255 - 64 = 191 and 0.7 gives 255 -
    // 178 = 77. A dim of 0.9 gives 77 as well, so darkening stops at 0.7, and a negative dim
    // counts as none.
    for (auto d : { Dim { 0.7f, 77 }, Dim { 0.9f, 77 }, Dim { 0.25f, 191 }, Dim { 0.0f, 255 }, Dim { -0.5f, 255 } })
    {
        auto p = bareProject (VideoProject::Background::image, { white.getFullPathName() });
        p.dim = d.dim;
        VideoFrameRenderer r;
        r.prepare (p, frameW, frameH, {}, 10);
        const auto c = centre (drawnFrame (r, 1.0));
        expectColour (c, d.value, d.value, d.value, 1, "dim " + juce::String (d.dim));
        // Darkening must change the colour and leave the frame opaque.
        EXPECT_EQ (c.getAlpha(), 255);
    }

    // Over pictures the vignette and the darkening come from one overlay: the same pixels as the
    // picture, the vignette and the darkening drawn in turn.
    const auto stripes = writePng (temp.folder, "stripes.png", juce::Colours::orange, frameW, frameH,
                                   [] (juce::Graphics& g) { g.setColour (juce::Colours::cyan), g.fillRect (0, 0, frameW / 3, frameH); });
    auto p = bareProject (VideoProject::Background::image, { stripes.getFullPathName() });
    p.dim = 0.4f;
    VideoFrameRenderer r;
    r.prepare (p, frameW, frameH, {}, 10);
    // The reference is built in three separate passes, and their order matters: picture, vignette,
    // then darkening on top. A dim of 0.4 is an alpha of 102.
    auto layered = frameImage (frameW, frameH);
    {
        juce::Graphics g (layered);
        g.drawImageAt (coverFitImage (mirel::platform::readPicture (stripes).image, frameW, frameH), 0, 0);
        drawSceneVignette (g, layered.getBounds().toFloat(), 0.3f);
        g.fillAll (juce::Colours::black.withAlpha (videoAlphaByte (0.4f)));
    }
    const auto drawn = drawnFrame (r, 3.0);
    // Holds the worst difference over every pixel and all four channels. Two steps are allowed
    // because one combined overlay rounds to 8 bits at different points than two passes do.
    int largest = 0;
    for (int y = 0; y < frameH; ++y)
        for (int x = 0; x < frameW; ++x)
        {
            const auto a = drawn.getPixelAt (x, y), b = layered.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                  std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
        }
    EXPECT_LE (largest, 2);
}

TEST (VideoFrameRenderer, BlurMakesTheSceneAStillBlurredPicture)
{
    auto p = bareProject (VideoProject::Background::scene);
    p.scene = "night-drive";
    p.animate = true;
    // A moving scene keeps no still, because its look depends on the time passed to each draw.
    VideoFrameRenderer moving;
    moving.prepare (p, frameW, frameH, {}, 10);
    EXPECT_TRUE (moving.animatedScene);
    EXPECT_FALSE (moving.sceneStill.isValid());
    EXPECT_FALSE (samePixels (drawnFrame (moving, 0.0), drawnFrame (moving, 5.0)));

    p.blur = true;
    VideoFrameRenderer blurred;
    blurred.prepare (p, frameW, frameH, {}, 10);
    EXPECT_FALSE (blurred.animatedScene);
    ASSERT_TRUE (blurred.sceneStill.isValid());
    EXPECT_TRUE (samePixels (drawnFrame (blurred, 0.0), drawnFrame (blurred, 5.0)));
    // The reference still is the scene drawn at time 0 and then blurred. The match must be exact,
    // so the renderer has to take the same moment and the same blur amount, which grows with the
    // frame's shorter side.
    auto expected = frameImage (frameW, frameH);
    {
        juce::Graphics g (expected);
        drawBackgroundScene ("night-drive", g, expected.getBounds().toFloat(), 0.0);
    }
    softBlurImage (expected, std::min (frameW, frameH) / 90.0f);
    EXPECT_TRUE (samePixels (blurred.sceneStill, expected));

    // Animation off, or an unknown id: a still that is not blurred.
    p.blur = false;
    // The changes act on the same p one after the other. The second turns animate back on, so that
    // the unknown id alone is what makes that scene a still.
    for (auto change : { std::function<void()> ([&] { p.animate = false; }), std::function<void()> ([&] { p.animate = true, p.scene = "nope"; }) })
    {
        change();
        VideoFrameRenderer still;
        still.prepare (p, frameW, frameH, {}, 10);
        EXPECT_FALSE (still.animatedScene) << p.scene;
        EXPECT_TRUE (still.sceneStill.isValid()) << p.scene;
        EXPECT_TRUE (samePixels (drawnFrame (still, 0.0), drawnFrame (still, 5.0))) << p.scene;
    }
}

TEST (VideoFrameRenderer, ProgressBarAndTimes)
{
    struct Time
    {
        double seconds;
        const char* text;
    };
    // Seconds are cut down, not rounded, so 3599.5 stays at 59:59. Negative times show as zero,
    // and minutes run past 60 with no hours field: 7265 = 121 x 60 + 5.
    for (auto c : { Time { 185.9, "3:05" }, Time { 0.0, "0:00" }, Time { -4.0, "0:00" }, Time { 7.99, "0:07" }, Time { 600.0, "10:00" },
                    Time { 3599.5, "59:59" }, Time { 7265.0, "121:05" } })
        EXPECT_EQ (videoTimeText (c.seconds), c.text) << c.seconds;

    auto p = bareProject (VideoProject::Background::video);
    p.showProgress = true;
    // Returns the renderer with the fills, since the expected positions come from its layout. The
    // colour 0xf2ffffff singles out two shapes: first the filled part of the bar, then the knob.
    auto filled = [&] (double clip, double t)
    {
        VideoFrameRenderer r;
        r.prepare (p, 720, 1280, {}, clip);
        return std::pair (r, withArgb (record (r, [&] (juce::Graphics& g) { r.drawFrame (g, t, nullptr); }).fills, 0xf2ffffff));
    };
    // A clip of zero length has no fraction to show, so neither shape appears even with
    // showProgress on.
    EXPECT_TRUE (filled (0.0, 0.0).second.empty());
    p.showProgress = false;
    EXPECT_TRUE (filled (185.9, 0.0).second.empty());
    p.showProgress = true;

    const auto [r, atStart] = filled (185.9, 0.0);
    ASSERT_EQ (atStart.size(), 2u);
    const auto P = r.layout.progress;
    // At 720 px the bar is max (4.32, 3) = 4.32 px thick and the knob 3.2 times that, about 13.8
    // px. The 3 px floor takes over on frames with a short side below 500.
    const float s = 720, m = std::max (s * 0.006f, 3.0f), y = P.getY() + s * 0.012f;
    EXPECT_NEAR (atStart[0].bounds.getX(), P.getX(), 0.01f);
    // At time 0 the filled part is still as wide as the bar is thick instead of vanishing, while
    // the knob's centre sits right on the bar's left end.
    EXPECT_NEAR (atStart[0].bounds.getWidth(), m, 0.01f);
    EXPECT_NEAR (atStart[0].bounds.getY(), y, 0.01f);
    EXPECT_NEAR (atStart[1].bounds.getCentreX(), P.getX(), 0.01f);
    EXPECT_NEAR (atStart[1].bounds.getWidth(), 3.2f * m, 0.01f);
    EXPECT_NEAR (atStart[1].bounds.getCentreY(), y + m / 2, 0.01f);

    const auto [r2, half] = filled (100.0, 50.0);
    ASSERT_EQ (half.size(), 2u);
    // 50 s of 100 s fills half the width. P was read from the 185.9 s clip, so this also relies on
    // the bar's place not depending on the clip's length.
    EXPECT_NEAR (half[0].bounds.getWidth(), P.getWidth() * 0.5f, 0.01f);
    EXPECT_NEAR (half[1].bounds.getCentreX(), P.getCentreX(), 0.01f);
    // Past the end the bar stays full.
    EXPECT_NEAR (filled (100.0, 150.0).second[0].bounds.getWidth(), P.getWidth(), 0.01f);
}

TEST (VideoFrameRenderer, BarsShowTheEvenBandsMirrored)
{
    auto p = bareProject (VideoProject::Background::scene);
    p.spectrum = VideoProject::Visual::bars;
    p.spectrumColour = 0xffff0000;
    VideoFrameRenderer r;
    r.prepare (p, 720, 1280, {}, 10);
    const auto V = r.layout.visual;
    ASSERT_FALSE (V.isEmpty());
    const float s = 720, h = V.getHeight();
    // The colour chooses the layer: the full spectrum colour finds the bars, and the same colour
    // at alpha 0x38 finds their reflections.
    auto heights = [&] (const VideoBandFrame* bands, juce::uint32 argb)
    {
        std::vector<float> out;
        for (const auto& f : withArgb (record (r, [&] (juce::Graphics& g) { r.drawVisual (g, 0.0, bands); }).fills, argb))
            out.push_back (f.bounds.getHeight());
        return out;
    };
    // Null bands are not the same as silent ones. Without bands the bars idle at 6 % of the
    // visual's height, at least 2 px; with bands at zero they fall to the 2 px floor.
    const auto none = heights (nullptr, 0xffff0000);
    ASSERT_EQ (none.size(), 48u);
    for (float u : none)
        EXPECT_NEAR (u, std::max (h * 0.06f, 2.0f), 0.01f);

    const auto silent = bandsWith (0.0f);
    const auto band47 = bandsWith (1.0f, 47), band46 = bandsWith (1.0f, 46);
    for (float u : heights (&silent, 0xffff0000))
        EXPECT_NEAR (u, 2.0f, 0.01f);
    // A reflection is 0.3 of its bar's height, hence 0.6 px under a 2 px bar.
    for (float u : heights (&silent, 0x38ff0000))
        EXPECT_NEAR (u, 0.6f, 0.01f);
    // Band 47 is odd and has no bar, so even at full level it leaves the picture as it is for
    // silence.
    for (float u : heights (&band47, 0xffff0000))
        EXPECT_NEAR (u, 2.0f, 0.01f);
    const auto outer = heights (&band46, 0xffff0000);
    ASSERT_EQ (outer.size(), 48u);
    // Band 46, the highest even one, drives the first and the last bar together, which shows the
    // mirroring. The 46 bars between them stay at the floor.
    for (size_t i = 0; i < 48; ++i)
        EXPECT_NEAR (outer[i], i == 0 || i == 47 ? h : 2.0f, 0.01f) << i;
    const auto reflections = heights (&band46, 0x38ff0000);
    // Under a tall bar the reflection is capped at 0.035 of the short side, 25.2 px here, unless
    // 0.3 of the height is less.
    EXPECT_NEAR (reflections[0], std::min (s * 0.035f, h * 0.3f), 0.01f);

    // Bars stand on the visual's bottom edge, 48 pitches across it.
    const auto bars = withArgb (record (r, [&] (juce::Graphics& g) { r.drawVisual (g, 0.0, &band46); }).fills, 0xffff0000);
    EXPECT_NEAR (bars[0].bounds.getBottom(), V.getBottom(), 0.01f);
    // Each bar is inset by 0.21 of its pitch on both sides, so it takes up 0.58 of the pitch.
    EXPECT_NEAR (bars[0].bounds.getX(), V.getX() + V.getWidth() / 48 * 0.21f, 0.01f);
    EXPECT_NEAR (bars[47].bounds.getRight(), V.getRight() - V.getWidth() / 48 * 0.21f, 0.01f);
}

TEST (VideoFrameRenderer, WaveAndRingFollowTheBands)
{
    auto p = bareProject (VideoProject::Background::scene);
    p.spectrumColour = 0xffff0000;
    p.spectrum = VideoProject::Visual::wave;
    VideoFrameRenderer wave;
    wave.prepare (p, 720, 1280, {}, 10);
    const auto V = wave.layout.visual;
    const float s = 720;
    // Picks the first gradient fill, as the wave's body is filled that way. If there is none, an
    // empty fill comes back and the comparisons with the layout fail.
    auto waveFill = [&] (const VideoBandFrame* bands)
    {
        for (const auto& f : record (wave, [&] (juce::Graphics& g) { wave.drawVisual (g, 0.0, bands); }).fills)
            if (f.fill.isGradient())
                return f;
        return RecordedFill {};
    };
    const auto silent = bandsWith (0.0f), band46 = bandsWith (1.0f, 46);
    EXPECT_NEAR (waveFill (&silent).bounds.getHeight(), 0.0f, 0.01f);
    EXPECT_NEAR (waveFill (&silent).bounds.getBottom(), V.getBottom(), 0.01f);
    // As with the bars, null bands give an idle height of 6 %, while silent bands flatten the wave
    // onto the bottom edge.
    EXPECT_NEAR (waveFill (nullptr).bounds.getY(), V.getBottom() - V.getHeight() * 0.06f, 0.5f);
    const auto ends = waveFill (&band46);
    EXPECT_LT (ends.bounds.getY(), V.getBottom() - V.getHeight() * 0.5f);
    // Band 46 lifts both ends of the wave and leaves the middle flat, so points just above the
    // bottom edge are inside the shape at the sides and outside it at the centre.
    EXPECT_TRUE (ends.path.contains (V.getX() + 2.0f, V.getBottom() - 2.0f));
    EXPECT_TRUE (ends.path.contains (V.getRight() - 2.0f, V.getBottom() - 2.0f));
    EXPECT_FALSE (ends.path.contains (V.getCentreX(), V.getBottom() - 2.0f));
    // The spectrum colour keeps its red, green and blue, and its alpha fades from 0xd9 to 0x0f
    // along the gradient.
    EXPECT_EQ (ends.fill.gradient->getColourAtPosition (0.0).getARGB(), 0xd9ff0000u);
    EXPECT_EQ (ends.fill.gradient->getColourAtPosition (1.0).getARGB(), 0x0fff0000u);

    p.spectrum = VideoProject::Visual::ring;
    VideoFrameRenderer ring;
    ring.prepare (p, 720, 1280, {}, 10);
    const auto square = ring.layout.visual;
    ASSERT_NEAR (square.getWidth(), square.getHeight(), 0.01f);
    // R is the ring's radius, sized so that the longest spikes fit the square: half the side is
    // 1.75 R, and a full band reaches 0.7 R beyond r2. Spikes start at r2, just outside the ring,
    // and half their thickness is added at each extreme.
    const float R = square.getWidth() / 2 / 1.75f, r2 = R + s * 0.008f, thick = std::max (s * 0.006f, 2.0f);
    // The spikes share one fill, so its bounds show how far the longest reaches in each direction.
    // The at() call throws if nothing of that colour was drawn, instead of reading past the end.
    auto spikes = [&] (const VideoBandFrame* bands)
    {
        return withArgb (record (ring, [&] (juce::Graphics& g) { ring.drawVisual (g, 0.0, bands); }).fills, 0xffff0000).at (0).bounds;
    };
    const auto quiet = spikes (&silent);
    EXPECT_NEAR (quiet.getWidth(), 2 * r2 + thick, 0.6f);
    EXPECT_NEAR (quiet.getHeight(), 2 * r2 + thick, 0.6f);
    // Band 46 points straight up: the top edge moves out by 0.7 R, while the bottom and the width
    // stay as they are in silence.
    const auto top = spikes (&band46);
    EXPECT_NEAR (top.getY(), square.getCentreY() - (R * 0.7f + r2) - thick / 2, 0.6f);
    EXPECT_NEAR (top.getBottom(), square.getCentreY() + r2 + thick / 2, 0.6f);
    EXPECT_NEAR (top.getWidth(), 2 * r2 + thick, 0.6f);
    // No vinyl: the ring's outline.
    EXPECT_EQ (withArgb (record (ring, [&] (juce::Graphics& g) { ring.drawVisual (g, 0.0, &silent); }).fills, 0x66ff0000).size(), 1u);
}

TEST (VideoFrameRenderer, VinylTurnsWithTimeAndColoursFollowTheBackground)
{
    auto p = bareProject (VideoProject::Background::scene);
    p.spectrum = VideoProject::Visual::ring;
    p.vinyl = true;
    p.spectrumColour = 0xffff0000;
    VideoFrameRenderer r;
    r.prepare (p, 720, 1280, {}, 10);
    const float R = r.layout.visual.getWidth() / 2 / 1.75f;
    // Finds the one feature that shows the disc's angle, a thin dark rectangle across the middle.
    // The other parts are counted on every call, so they are checked at both angles. If the
    // rectangle is missing, the empty result fails the size checks.
    auto mark = [&] (double t)
    {
        const auto fills = record (r, [&] (juce::Graphics& g) { r.drawVisual (g, t, nullptr); }).fills;
        EXPECT_EQ (withArgb (fills, 0x12ffffff).size(), 8u);
        EXPECT_EQ (withArgb (fills, 0xff0a0a0a).size(), 1u);
        for (const auto& f : withArgb (fills, 0x99000000))
            if (f.kind == RecordedFill::Kind::rect)
                return f.bounds;
        return juce::Rectangle<float>();
    };
    const auto still = mark (0.0);
    EXPECT_NEAR (still.getWidth(), 0.4f * R, 0.01f);
    EXPECT_NEAR (still.getHeight(), 2.0f, 0.01f);
    // The disc turns at 1.2 radians a second, so pi / 2 / 1.2, about 1.31 s, is a quarter turn.
    // The mark's width and height swap, and its centre stays where it was.
    const auto turned = mark (juce::MathConstants<double>::halfPi / 1.2);
    EXPECT_NEAR (turned.getWidth(), 2.0f, 0.01f);
    EXPECT_NEAR (turned.getHeight(), 0.4f * R, 0.01f);
    EXPECT_NEAR (turned.getCentreX(), r.layout.visual.getCentreX(), 0.01f);

    // The bars' colour: explicit with its alpha, else the scene's accent, else white.
    struct Case
    {
        VideoProject::Background background;
        juce::String scene;
        juce::uint32 colour, expected;
    };
    const juce::uint32 accent = findVideoSceneStyle ("sunset-hills")->accent;
    // A colour of 0 means that none was chosen. The image and video rows carry a known scene id on
    // purpose: the accent must be taken only when the background really is a scene.
    for (auto c : { Case { VideoProject::Background::scene, "sunset-hills", 0, accent },
                    Case { VideoProject::Background::image, "sunset-hills", 0, 0xffffffff },
                    Case { VideoProject::Background::video, "sunset-hills", 0, 0xffffffff },
                    Case { VideoProject::Background::scene, "unknown", 0, 0xffffffff },
                    Case { VideoProject::Background::scene, "sunset-hills", 0x80112233, 0x80112233 },
                    Case { VideoProject::Background::slideshow, "", 0x80112233, 0x80112233 } })
    {
        auto q = bareProject (c.background);
        q.scene = c.scene;
        q.spectrum = VideoProject::Visual::bars;
        q.spectrumColour = c.colour;
        VideoFrameRenderer bars;
        bars.prepare (q, 720, 1280, {}, 10);
        // Null bands are enough here, as the number of bars does not depend on the levels; finding
        // 48 of them proves that every bar has the colour.
        EXPECT_EQ (withArgb (record (bars, [&] (juce::Graphics& g) { bars.drawVisual (g, 0.0, nullptr); }).fills, c.expected).size(), 48u)
            << c.scene << " " << juce::String::toHexString ((int) c.colour);
    }
}

TEST (VideoFrameRenderer, TextsFadeStayOnOneLineAndKeepTheirPlaces)
{
    auto p = bareProject (VideoProject::Background::scene);
    p.intro = "A few words of intro";
    p.introSeconds = 6.0;
    VideoFrameRenderer r;
    r.prepare (p, 720, 1280, {}, 10);
    // Captures r by reference, so after another prepare() the same lambda reads the new layout and
    // texts.
    auto textAlphas = [&] (double t, juce::uint32 rgb) { return glyphAlphas (record (r, [&] (juce::Graphics& g) { r.drawTexts (g, t); }).glyphs, rgb); };
    EXPECT_EQ (textAlphas (0.0, 0xffffff), std::set<int> { 230 });
    EXPECT_EQ (textAlphas (0.0, 0), std::set<int> { 103 });
    EXPECT_EQ (textAlphas (5.4, 0xffffff), std::set<int> { 230 });
    // The intro is drawn at 0.9, byte 230, and fades over its last 0.6 s. At 5.7 s of 6 half the
    // fade is left: 0.9 x 0.5 = 0.45, byte 115.
    EXPECT_EQ (textAlphas (5.7, 0xffffff), std::set<int> { 115 });
    EXPECT_TRUE (textAlphas (6.0, 0xffffff).empty());
    EXPECT_TRUE (textAlphas (60.0, 0).empty());
    // Zero seconds does not mean hidden: the intro then stays at full strength, even at 600 s, far
    // past the 10 s clip.
    p.introSeconds = 0.0;
    r.prepare (p, 720, 1280, {}, 10);
    EXPECT_EQ (textAlphas (600.0, 0xffffff), std::set<int> { 230 });

    // A blank performer gives no row; a long one stays on one line, squeezed, then cut.
    p.intro = {};
    p.performer = "  ";
    r.prepare (p, 720, 1280, {}, 10);
    EXPECT_TRUE (r.layout.performer.isEmpty());
    EXPECT_TRUE (record (r, [&] (juce::Graphics& g) { r.drawTexts (g, 0.0); }).glyphs.empty());
    // 108 characters, far too many for one line at this width.
    p.performer = juce::String::repeatedString ("Mai Tram ", 12);
    r.prepare (p, 720, 1280, {}, 10);
    const auto performer = record (r, [&] (juce::Graphics& g) { r.drawTexts (g, 0.0); }).glyphs;
    std::set<float> baselines;
    size_t white = 0;
    for (const auto& g : performer)
        if (g.rgb() == 0xffffff)
        {
            ++white;
            EXPECT_EQ (g.alpha(), 0xeb);
            // Squeezing stops at 0.7 of the normal width, with a small margin for float rounding.
            EXPECT_GE (g.font.getHorizontalScale(), 0.7f - 1e-4f);
            baselines.insert (g.transform.getTranslationY());
        }
    // Glyphs on one line share a vertical position, so a second entry would mean that the name had
    // wrapped.
    EXPECT_EQ (baselines.size(), 1u);
    EXPECT_GT (white, 10u);
    EXPECT_LT (white, (size_t) (p.performer.length() + 10));
    // The black copy's alpha follows that of the white text: 235 x 0.45 = 105.75, byte 106.
    EXPECT_EQ (glyphAlphas (performer, 0), std::set<int> { 106 });

    // A title with a line break: two lines from the top of its block.
    p.performer = {};
    p.title = "First\nSecond";
    r.prepare (p, 720, 1280, {}, 10);
    // An ordered set of baselines, so the first entry is the upper line and the last the lower
    // one.
    std::set<float> lines;
    for (const auto& g : record (r, [&] (juce::Graphics& g) { r.drawTexts (g, 0.0); }).glyphs)
        if (g.rgb() == 0xffffff && g.alpha() == 255)
            lines.insert (g.transform.getTranslationY());
    ASSERT_EQ (lines.size(), 2u);
    const auto font = titleFont (p, r.layout.titleSize);
    // The baseline less the ascent is the top of the line, which must meet the top of the title
    // block.
    EXPECT_NEAR (*lines.begin() - font.getAscent(), r.layout.title.getY(), 1.0f);
    EXPECT_NEAR (*lines.rbegin() - *lines.begin(), r.layout.titleLine, 1.0f);
}

TEST (VideoFrameRenderer, PillsStartAtTheColumnInTheRingLayoutAndAreCentredElsewhere)
{
    auto p = bareProject (VideoProject::Background::scene);
    p.title = "Song";
    p.watermark = true;
    for (bool ring : { true, false })
    {
        p.ratio = VideoProject::Ratio::landscape16x9;
        p.spectrum = ring ? VideoProject::Visual::ring : VideoProject::Visual::none;
        VideoFrameRenderer r;
        r.prepare (p, 1280, 720, juce::CharPointer_UTF8 ("H\xe1\xba\xa1ng A \xc2\xb7 88 \xc4\x91i\xe1\xbb\x83m"), 10);
        // The layout's centred flag is true for the ring, yet that is the case where the pills
        // start at the left of their rows; with the flag off they are centred in them.
        ASSERT_EQ (r.layout.centred, ring);
        const auto rec = record (r, [&] (juce::Graphics& g) { r.drawTexts (g, 0.0); });
        // The two pills are told apart by the alpha of their black backing, 0x4c for the brand and
        // 0x66 for the score.
        const auto brand = withArgb (rec.fills, 0x4c000000), score = withArgb (rec.fills, 0x66000000);
        ASSERT_EQ (brand.size(), 1u);
        ASSERT_EQ (score.size(), 1u);
        if (ring)
        {
            EXPECT_NEAR (brand[0].bounds.getX(), r.layout.brand.getX(), 0.01f);
            EXPECT_NEAR (score[0].bounds.getX(), r.layout.score.getX(), 0.01f);
        }
        else
        {
            EXPECT_NEAR (brand[0].bounds.getCentreX(), r.layout.brand.getCentreX(), 0.01f);
            EXPECT_NEAR (score[0].bounds.getCentreX(), r.layout.score.getCentreX(), 0.01f);
        }
        EXPECT_FALSE (glyphAlphas (rec.glyphs, 0xfde047).empty());
        EXPECT_FALSE (glyphAlphas (rec.glyphs, 0x00d2ff).empty());
    }

    // An empty caption: no score row even with showScore.
    VideoFrameRenderer none;
    // p still has the settings of the loop's last pass, the one without the ring.
    none.prepare (p, 1280, 720, {}, 10);
    EXPECT_TRUE (none.layout.score.isEmpty());
    EXPECT_TRUE (glyphAlphas (record (none, [&] (juce::Graphics& g) { none.drawTexts (g, 0.0); }).glyphs, 0xfde047).empty());
}

TEST (VideoFrameRenderer, UnreadablePicturesLeaveBlackAndNothingOfTheFrameBefore)
{
    mireltest::ScopedTempFolder temp ("video-frame");
    const auto red = writePng (temp.folder, "red.png", juce::Colours::red);
    const auto text = temp.folder.getChildFile ("text.png");
    ASSERT_TRUE (text.replaceWithText ("not a picture"));
    const auto fifo = temp.folder.getChildFile ("pipe.jpg");
    // A plain open of a pipe with no writer waits for one, so a reader that did not check the kind
    // of file first would hang here instead of failing.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto folder = temp.folder.getChildFile ("folder.png");
    ASSERT_TRUE (folder.createDirectory());
    for (const auto& bad : { temp.folder.getChildFile ("missing.png").getFullPathName(), text.getFullPathName(), fifo.getFullPathName(),
                             folder.getFullPathName(), juce::String ("relative.png"), juce::String() })
    {
        auto p = bareProject (VideoProject::Background::slideshow, { red.getFullPathName(), bad });
        p.title = "Song";
        p.watermark = true;
        p.showProgress = true;
        p.spectrum = VideoProject::Visual::bars;
        VideoFrameRenderer r;
        r.prepare (p, frameW * 2, frameH * 2, {}, 20);
        // An unreadable file keeps its place in the list, so the times of the other pictures do
        // not shift.
        ASSERT_EQ (r.pictures.size(), 2) << bad;
        auto frame = drawnFrame (r, 0.0);
        EXPECT_EQ (centre (frame).getRed(), 255) << bad;
        // 8.5 s belongs to the bad picture. Drawing into the image that already holds the red
        // frame shows whether the old pixels are covered; a new image would hide that.
        drawnFrame (r, 8.5, nullptr, frame);
        int reddish = 0;
        for (int y = 0; y < frame.getHeight(); ++y)
            for (int x = 0; x < frame.getWidth(); ++x)
            {
                const auto c = frame.getPixelAt (x, y);
                // Counts pixels whose red exceeds both other channels by more than 8, which
                // ignores neutral greys and small rounding differences.
                reddish += c.getRed() > std::max (c.getGreen(), c.getBlue()) + 8 ? 1 : 0;
            }
        EXPECT_EQ (reddish, 0) << bad;
        expectColour (centre (frame), 0, 0, 0, 0, bad);
    }
}

TEST (VideoFrameRenderer, ASecondPreparationReadsOnlyWhatChanged)
{
    mireltest::ScopedTempFolder temp ("video-frame");
    juce::StringArray files;
    for (auto c : { juce::Colours::red, juce::Colours::blue, juce::Colours::yellow })
        files.add (writePng (temp.folder, juce::String (files.size()) + ".png", c).getFullPathName());
    auto p = bareProject (VideoProject::Background::slideshow, files);
    p.blur = true;
    p.title = "First";
    int reads = 0;
    VideoFrameRenderer r;
    // Counts the reads and passes each one on to the real reader, so the pictures stay genuine. It
    // has to be in place before the first prepare().
    r.readPictureFile = [&] (const juce::File& f)
    {
        ++reads;
        return mirel::platform::readPicture (f);
    };
    r.prepare (p, frameW, frameH, {}, 30);
    EXPECT_EQ (reads, 3);
    p.title = "A changed title";
    // The title and the caption both change, and neither affects the pictures, so the count stays
    // at 3. The fresh renderer then shows that reusing them gives the same pixels, also at 7.7 s,
    // within a fade.
    r.prepare (p, frameW, frameH, "Score", 30);
    EXPECT_EQ (reads, 3);
    VideoFrameRenderer fresh;
    fresh.prepare (p, frameW, frameH, "Score", 30);
    for (double t : { 0.0, 7.7, 17.0 })
        EXPECT_TRUE (samePixels (drawnFrame (r, t), drawnFrame (fresh, t))) << t;

    // One new path is read; a new size, or blur, reads them all.
    files.set (1, writePng (temp.folder, "new.png", juce::Colours::green).getFullPathName());
    // p has its own copy of the list, so the changed one has to be assigned again.
    p.files = files;
    r.prepare (p, frameW, frameH, {}, 30);
    EXPECT_EQ (reads, 4);
    r.prepare (p, frameW + 2, frameH, {}, 30);
    // The kept pictures are already fitted to the frame, so a width just 2 px larger makes all
    // three be read again: 4 + 3 = 7.
    EXPECT_EQ (reads, 7);
    p.blur = false;
    r.prepare (p, frameW + 2, frameH, {}, 30);
    // Blur is part of the kept pictures as well, so turning it off costs another three reads.
    EXPECT_EQ (reads, 10);
    fresh.prepare (p, frameW + 2, frameH, {}, 30);
    EXPECT_TRUE (samePixels (drawnFrame (r, 9.0), drawnFrame (fresh, 9.0)));
    // A new darkening reads nothing and darkens as a fresh preparation does.
    p.dim = 0.6f;
    r.prepare (p, frameW + 2, frameH, {}, 30);
    EXPECT_EQ (reads, 10);
    fresh.prepare (p, frameW + 2, frameH, {}, 30);
    EXPECT_TRUE (samePixels (drawnFrame (r, 9.0), drawnFrame (fresh, 9.0)));

    // A still scene is kept for the same id and remade for another.
    auto scene = bareProject (VideoProject::Background::scene);
    scene.blur = true;
    r.prepare (scene, frameW, frameH, {}, 30);
    // Comparing juce::Image objects asks whether they share the same pixel data, not whether they
    // look alike. Equality therefore proves that the still was kept and not drawn again.
    const auto still = r.sceneStill;
    scene.title = "Other";
    r.prepare (scene, frameW, frameH, {}, 30);
    EXPECT_TRUE (r.sceneStill == still);
    // Going from a slideshow to a scene lets go of the pictures that were read for it.
    EXPECT_TRUE (r.pictures.isEmpty());
    scene.scene = "sea";
    r.prepare (scene, frameW, frameH, {}, 30);
    EXPECT_FALSE (r.sceneStill == still);
}

TEST (VideoFrameRenderer, UnpreparedDrawsNothingAndCoverFitCrops)
{
    VideoFrameRenderer r;
    auto image = frameImage (20, 20);
    // Filled with a colour beforehand, so that even a black clear by the unprepared renderer would
    // show.
    image.clear (image.getBounds(), juce::Colours::orange);
    {
        juce::Graphics g (image);
        r.drawFrame (g, 1.0, nullptr);
    }
    EXPECT_EQ (image.getPixelAt (10, 10).getARGB(), juce::Colours::orange.getARGB());

    // A 2:1 picture, left half red, right half blue, covering a square: the middle half is kept.
    juce::Image picture (juce::Image::ARGB, 200, 100, true, juce::SoftwareImageType());
    picture.clear ({ 0, 0, 100, 100 }, juce::Colours::red);
    picture.clear ({ 100, 0, 100, 100 }, juce::Colours::blue);
    // Scaled by 0.5 the picture is 100 by 50, and 25 px are cut from each side, leaving source
    // columns 50 to 150. The colours therefore still meet at the middle of the result, with red at
    // x = 2 and blue at x = 47.
    const auto fitted = coverFitImage (picture, 50, 50);
    EXPECT_EQ (fitted.getWidth(), 50);
    EXPECT_EQ (fitted.getPixelAt (2, 25).getARGB(), juce::Colours::red.getARGB());
    EXPECT_EQ (fitted.getPixelAt (47, 25).getARGB(), juce::Colours::blue.getARGB());
    // The top row must be fully opaque, with no see-through border left by the scaling.
    EXPECT_EQ (fitted.getPixelAt (25, 0).getAlpha(), 255);
    // A null picture still gives an image of the requested size, fully transparent, so the result
    // can be drawn like any other.
    const auto empty = coverFitImage ({}, 30, 10);
    EXPECT_EQ (empty.getWidth(), 30);
    EXPECT_EQ (empty.getPixelAt (15, 5).getAlpha(), 0);
}
