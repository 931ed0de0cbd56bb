// The music video's drawn scenes: pure functions of the area and the time, clipped and placed, with
// the geometry their drawing records; the vignette and the blur.

#include "support/RecordingGraphics.h"
#include "video/SceneDrawing.h"
#include "video/VideoScenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using mireltest::RecordedFill;
using mireltest::RecordingGraphics;

namespace
{
juce::Image drawn (const juce::String& id, int w, int h, double t, juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), background);
    juce::Graphics g (image);
    drawBackgroundScene (id, g, { 0.0f, 0.0f, (float) w, (float) h }, t);
    return image;
}

// The largest difference of one channel between two images of the same size, over an area of a.
int largestDifference (const juce::Image& a, juce::Rectangle<int> areaOfA, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int largest = 0;
    for (int y = 0; y < areaOfA.getHeight(); ++y)
        for (int x = 0; x < areaOfA.getWidth(); ++x)
        {
            const auto* p = da.getPixelPointer (areaOfA.getX() + x, areaOfA.getY() + y);
            const auto* q = db.getPixelPointer (x, y);
            for (int c = 0; c < 4; ++c)
                largest = std::max (largest, std::abs ((int) p[c] - (int) q[c]));
        }
    return largest;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    return a.getBounds() == b.getBounds() && largestDifference (a, a.getBounds(), b) == 0;
}

std::vector<RecordedFill> recorded (const std::function<void (juce::Graphics&)>& draw, juce::Rectangle<int> clip = { 0, 0, 1000, 2000 })
{
    RecordingGraphics context (clip);
    juce::Graphics g (context);
    draw (g);
    return context.fills;
}

std::vector<RecordedFill> withRgb (const std::vector<RecordedFill>& fills, juce::uint32 rgb)
{
    std::vector<RecordedFill> out;
    for (const auto& f : fills)
        if (f.isColour() && f.rgb() == rgb)
            out.push_back (f);
    return out;
}

bool sameBounds (const std::vector<RecordedFill>& a, const std::vector<RecordedFill>& b, float tolerance = 1e-3f)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto &p = a[i].bounds, &q = b[i].bounds;
        if (std::abs (p.getX() - q.getX()) > tolerance || std::abs (p.getY() - q.getY()) > tolerance
            || std::abs (p.getRight() - q.getRight()) > tolerance || std::abs (p.getBottom() - q.getBottom()) > tolerance)
            return false;
    }
    return true;
}

const char* const builtScenes[] = { "",           "night-drive", "sunset-drive", "river-boat",     "fireflies",  "moon-village",
                                    "rice-field", "sea",         "sunset-hills", "falling-petals", "lotus-pond", "fireworks",
                                    "starry-sky", "rain-window", "city-rain",    "city-night",     "mountain-pass", "violet-glow" };

// Scenes with phases tied to an absolute x (antenna lights and flickering windows, grass sway).
bool hasAbsolutePhases (const juce::String& id) { return id == "city-night" || id == "city-rain" || id == "fireflies"; }
const juce::Rectangle<float> portrait { 0, 0, 360, 640 };
} // namespace

TEST (VideoScenes, TheCatalogueIsTheSceneTableByteForByte)
{
    ASSERT_NE (findVideoSceneStyle ("sea"), nullptr);
    EXPECT_EQ (findVideoSceneStyle ("sea"), &backgroundScenePresets[6]);
    EXPECT_EQ (findVideoSceneStyle ("violet-glow"), &backgroundScenePresets[16]);
    for (const char* id : { "", "Sea", "sea ", "night" })
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (findVideoSceneStyle (id), nullptr);
        // An id not in the table draws the fallback and the vignette.
        EXPECT_TRUE (samePixels (drawn (id, 108, 150, 1.0), drawn ("no such scene", 108, 150, 1.0)));
    }
    for (const auto& row : backgroundScenePresets)
        EXPECT_EQ (findVideoSceneStyle (row.id), &row);
}

TEST (VideoScenes, AFrameIsTheSameWhateverWasDrawnBeforeItAndOnWhichThread)
{
    const double times[] = { 0.0, 1.7, 61.3 };
    std::vector<juce::Image> first;
    for (const char* id : builtScenes)
        for (const double t : times)
            first.push_back (drawn (id, 120, 200, t));
    // Again, in reverse order.
    size_t index = first.size();
    for (int s = (int) std::size (builtScenes) - 1; s >= 0; --s)
        for (int k = (int) std::size (times) - 1; k >= 0; --k)
            EXPECT_TRUE (samePixels (first[--index], drawn (builtScenes[s], 120, 200, times[k]))) << builtScenes[s] << " at " << times[k];

    // Two threads at once, each into images of its own.
    std::vector<juce::Image> fromThreads[2];
    std::thread threads[2];
    for (int n = 0; n < 2; ++n)
        threads[n] = std::thread ([&, n] {
            for (const char* id : builtScenes)
                for (const double t : times)
                    fromThreads[n].push_back (drawn (id, 120, 200, t));
        });
    for (auto& thread : threads)
        thread.join();
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_TRUE (samePixels (first[i], fromThreads[0][i]));
        EXPECT_TRUE (samePixels (first[i], fromThreads[1][i]));
    }
}

TEST (VideoScenes, AScenePaintsOnlyItsAreaAndLooksTheSameWherever)
{
    for (const char* id : builtScenes)
    {
        SCOPED_TRACE (id);
        juce::Image canvas (juce::Image::ARGB, 400, 300, false, juce::SoftwareImageType());
        const auto sentinel = juce::Colour (0xff12ab34);
        canvas.clear (canvas.getBounds(), sentinel);
        {
            juce::Graphics g (canvas);
            drawBackgroundScene (id, g, { 100, 50, 108, 150 }, 1.0);
        }
        int outside = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                if (! juce::Rectangle<int> (100, 50, 108, 150).contains (x, y) && canvas.getPixelAt (x, y) != sentinel)
                    ++outside;
        EXPECT_EQ (outside, 0);
        if (! hasAbsolutePhases (id))
        {
            // On the same background: where two bands meet inside a pixel, it shows through a little.
            // The rice field's 141 translucent rows meet at one point, where the shifted
            // coordinates' rounding moves the edges of a few of them by a sub-pixel step.
            const int tolerance = juce::String (id) == "rice-field" ? 2 : 1;
            EXPECT_LE (largestDifference (canvas, { 100, 50, 108, 150 }, drawn (id, 108, 150, 1.0, sentinel)), tolerance);
        }

        // A full frame scaled down against the scene drawn at the smaller size.
        if (hasAbsolutePhases (id))
            continue;
        const auto large = drawn (id, 1080, 1920, 5.0).rescaled (540, 960, juce::Graphics::highResamplingQuality);
        const auto small = drawn (id, 540, 960, 5.0);
        const juce::Image::BitmapData dl (large, juce::Image::BitmapData::readOnly), ds (small, juce::Image::BitmapData::readOnly);
        double total = 0;
        for (int y = 0; y < 960; ++y)
            for (int x = 0; x < 540; ++x)
                for (int c = 0; c < 4; ++c)
                    total += std::abs ((int) dl.getPixelPointer (x, y)[c] - (int) ds.getPixelPointer (x, y)[c]);
        EXPECT_LE (total / (540.0 * 960.0 * 4.0), 1.0);
    }
}

TEST (VideoScenes, DriveScenesStreamDashesAndPolesAtTheirPace)
{
    const float W = portrait.getWidth(), H = portrait.getHeight();
    const float hz = 0.56f * H, B = H, cx = W / 2;
    const auto rowOfDepth = [&] (float z) { return hz + (B - hz) / z; };
    const auto drive = [] (bool night, double t) {
        return recorded ([=] (juce::Graphics& g) { drawDriveScene (g, portrait, t, night); });
    };
    const juce::uint32 dash = 0xfbbf24;

    for (const bool night : { true, false })
    {
        SCOPED_TRACE (night ? "night" : "sunset");
        const juce::uint32 pole = night ? 0x0b0b16 : 0x22101c;
        const auto atZero = drive (night, 0.0);
        const auto dashes = withRgb (atZero, dash);
        ASSERT_EQ (dashes.size(), 60u) << "every dash is drawn at t = 0";
        // The nearest dash: depths 0.75 to 1.7.
        EXPECT_NEAR (dashes[0].bounds.getBottom(), rowOfDepth (0.75f), 0.01f);
        EXPECT_NEAR (dashes[0].bounds.getY(), rowOfDepth (1.7f), 0.01f);
        for (size_t i = 0; i < dashes.size(); ++i)
        {
            if (3.0f * (float) i + 0.7f > 80.0f)
            {
                EXPECT_EQ (dashes[i].alpha(), 0) << "dash " << i;
            }
        }

        // The nearest pole pair at depth 1.6 is drawn clear.
        const auto poles = withRgb (atZero, pole);
        ASSERT_GE (poles.size(), 2u);
        EXPECT_EQ (poles[0].alpha(), 0);
        EXPECT_NEAR (poles[0].bounds.getCentreX(), cx - 1.7f * 0.62f * W / 1.6f, 0.01f);

        // The dash pattern repeats every third of a second, the poles every 5/9 s.
        const auto later = drive (night, 0.1);
        EXPECT_TRUE (sameBounds (withRgb (later, dash), withRgb (drive (night, 0.1 + 1.0 / 3.0), dash)));
        EXPECT_TRUE (sameBounds (withRgb (later, pole), withRgb (drive (night, 0.1 + 5.0 / 9.0), pole)));
        EXPECT_FALSE (sameBounds (withRgb (later, dash), withRgb (drive (night, 0.2), dash)));
    }

    // Both variants share the road, ridges, dashes and poles: only colours, sky, lamps and wires differ.
    const auto night = drive (true, 2.5), sunset = drive (false, 2.5);
    EXPECT_TRUE (sameBounds (withRgb (night, dash), withRgb (sunset, dash)));
    const auto ridgesAndRoad = [] (const std::vector<RecordedFill>& fills) {
        std::vector<RecordedFill> out;
        for (const auto& f : fills)
            if (f.kind == RecordedFill::Kind::path && f.path.getBounds().getWidth() > portrait.getWidth()
                && ! (f.fill.isGradient() && f.fill.gradient->isRadial)) // not the sun's glow
                out.push_back (f); // the two ridges (5 % past each edge) and the road
        return out;
    };
    EXPECT_EQ (ridgesAndRoad (night).size(), 3u);
    EXPECT_TRUE (sameBounds (ridgesAndRoad (night), ridgesAndRoad (sunset)));

    const auto nightPoles = withRgb (night, 0x0b0b16);
    std::vector<RecordedFill> nightPosts, sunsetPosts;
    for (const auto& f : nightPoles)
        if (f.kind == RecordedFill::Kind::rect)
            nightPosts.push_back (f);
    for (const auto& f : withRgb (sunset, 0x22101c))
        if (f.kind == RecordedFill::Kind::rect && f.bounds.getHeight() > f.bounds.getWidth())
            sunsetPosts.push_back (f);
    EXPECT_TRUE (sameBounds (nightPosts, sunsetPosts));
}

TEST (VideoScenes, SunsetWiresJoinOnlyPolesMoreThanHalfSeen)
{
    for (const double t : { 0.0, 0.2, 3.7 })
    {
        SCOPED_TRACE (t);
        const auto fills = recorded ([=] (juce::Graphics& g) { drawDriveScene (g, portrait, t, false); });
        int seenCrossbars[2] = {}, wires = 0;
        for (const auto& f : fills)
        {
            if (! f.isColour() || f.rgb() != 0x22101c)
                continue;
            if (f.colour().getAlpha() == 0xb2 && f.kind == RecordedFill::Kind::path)
                ++wires;
            else if (f.kind == RecordedFill::Kind::rect && f.bounds.getWidth() > f.bounds.getHeight() && f.alpha() >= 128)
                ++seenCrossbars[f.bounds.getCentreX() < portrait.getCentreX() ? 0 : 1];
        }
        EXPECT_EQ (wires, std::max (0, seenCrossbars[0] - 1) + std::max (0, seenCrossbars[1] - 1));
    }
}

TEST (VideoScenes, SunsetHillsMovesOnlyItsMistAndBirds)
{
    const auto hills = [] (double t) {
        return recorded ([=] (juce::Graphics& g) { drawSunsetHillsScene (g, portrait, t); });
    };
    const auto atZero = hills (0.0), atOne = hills (1.0);
    ASSERT_EQ (atZero.size(), atOne.size());
    int hillPaths = 0, mist = 0, birds = 0;
    for (size_t i = 0; i < atZero.size(); ++i)
    {
        const auto& f = atZero[i];
        const bool isMist = f.fill.isGradient() && f.kind == RecordedFill::Kind::rect && f.bounds.getWidth() > portrait.getWidth();
        const bool isBird = f.isColour() && f.colour().getARGB() == 0xcc2a0f2b;
        const bool isHill = f.isColour() && f.kind == RecordedFill::Kind::path && ! isBird;
        hillPaths += isHill ? 1 : 0;
        mist += isMist ? 1 : 0;
        birds += isBird ? 1 : 0;
        const bool moved = ! sameBounds ({ f }, { atOne[i] });
        EXPECT_EQ (moved, isMist || isBird) << "primitive " << i;
    }
    EXPECT_EQ (hillPaths, 6) << "five hills and the sun's disc";
    EXPECT_EQ (mist, 4);
    EXPECT_EQ (birds, 5);
}

TEST (VideoScenes, DrawingFunctionsKeepTheirShapes)
{
    const juce::Rectangle<float> area { 0, 0, 200, 100 };
    // Roughness 0: only the first step displaces, so the ridge is two straight segments.
    const auto ridge = makeRidgePath (area, 80, 30, 5, 0.0f);
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (ridge); it.next();)
        if (it.elementType == juce::Path::Iterator::lineTo || it.elementType == juce::Path::Iterator::startNewSubPath)
            points.push_back ({ it.x1, it.y1 });
    ASSERT_EQ (points.size(), 259u); // start, 257 samples, the bottom corner
    const auto onLine = [&] (size_t from, size_t to) {
        for (size_t i = from + 1; i < to; ++i)
        {
            const float f = (float) (i - from) / (float) (to - from);
            if (std::abs (points[from].y + f * (points[to].y - points[from].y) - points[i].y) > 1e-3f)
                return false;
        }
        return true;
    };
    EXPECT_TRUE (onLine (1, 129));
    EXPECT_TRUE (onLine (129, 257));
    float top = 1e9f, bottom = -1e9f;
    for (size_t i = 1; i <= 257; ++i)
        top = std::min (top, points[i].y), bottom = std::max (bottom, points[i].y);
    EXPECT_NEAR (top, 50.0f, 1e-3f);
    EXPECT_NEAR (bottom, 80.0f, 1e-3f);

    // Three peaks: nine points, the first and last of them dips.
    const auto hills = makeHillsPath (area, 80, 40, 3, 3);
    std::vector<juce::Point<float>> hillPoints;
    for (juce::Path::Iterator it (hills); it.next();)
        if (it.elementType == juce::Path::Iterator::quadraticTo)
            hillPoints.push_back ({ it.x1, it.y1 });
        else if (it.elementType == juce::Path::Iterator::lineTo)
            hillPoints.push_back ({ it.x1, it.y1 });
    // lineTo p0, 8 quadratics (control = p0..p7), lineTo p8, lineTo the bottom corner.
    ASSERT_EQ (hillPoints.size(), 11u);
    const std::vector<juce::Point<float>> p (hillPoints.begin() + 1, hillPoints.begin() + 10);
    ASSERT_EQ (p.size(), 9u);
    for (size_t i = 0; i < p.size(); ++i)
    {
        const float lift = (80 - p[i].y) / 40;
        if (i % 2 == 0)
            EXPECT_TRUE (lift >= 0.1f - 1e-4f && lift <= 0.35f + 1e-4f) << "dip " << i << ": " << lift;
        else
            EXPECT_TRUE (lift >= 0.55f - 1e-4f && lift <= 1.0f + 1e-4f) << "crest " << i << ": " << lift;
    }

    // Glows: strength 0 is clear; a colour of alpha 0x99 at strength 1 has that alpha at its centre.
    juce::Image image (juce::Image::ARGB, 64, 64, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        drawGlow (g, { 32, 32 }, 30, 0xffffffff, 0.0f);
    }
    bool clear = true;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            clear = clear && image.getPixelAt (x, y).getAlpha() == 0;
    EXPECT_TRUE (clear);
    {
        juce::Graphics g (image);
        drawGlow (g, { 32.5f, 32.5f }, 30, 0x99ffffff, 1.0f);
    }
    EXPECT_NEAR (image.getPixelAt (32, 32).getAlpha(), 0x99, 1);

    // An oval glow narrower than a pixel scales its height by R.h / 1.
    const auto oval = recorded ([] (juce::Graphics& g) { drawOvalGlow (g, { 10, 10, 0.5f, 10 }, 0xffffffff, 1.0f); });
    ASSERT_EQ (oval.size(), 1u);
    EXPECT_NEAR (oval[0].bounds.getHeight(), 5.0f, 1e-4f);
    EXPECT_NEAR (oval[0].bounds.getCentreY(), 15.0f, 1e-4f);
}

TEST (VideoScenes, VignetteAndBlur)
{
    const auto grey = [] (int w, int h) {
        juce::Image image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
        image.clear (image.getBounds(), juce::Colour (0xff808080));
        return image;
    };
    auto unchanged = grey (100, 60), vignetted = grey (100, 60);
    {
        juce::Graphics g (unchanged);
        drawSceneVignette (g, { 0, 0, 100, 60 }, 0.0f);
        juce::Graphics h (vignetted);
        drawSceneVignette (h, { 0, 0, 100, 60 }, 1.0f);
    }
    EXPECT_TRUE (samePixels (unchanged, grey (100, 60)));
    EXPECT_LE (vignetted.getPixelAt (0, 0).getRed(), 6) << "a corner goes black (its pixel centre lies just inside)";
    // Inside 55 % of the half diagonal nothing changes.
    const float halfDiagonal = std::hypot (100.0f, 60.0f) / 2;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
        {
            if (std::hypot ((float) x + 0.5f - 50, (float) y + 0.5f - 30) < 0.53f * halfDiagonal)
            {
                ASSERT_EQ (vignetted.getPixelAt (x, y), juce::Colour (0xff808080)) << x << ", " << y;
            }
        }

    // The blur's radius from the spread of one white pixel: 6r + 1 pixels wide both ways.
    const auto spread = [] (float amount) {
        juce::Image image (juce::Image::ARGB, 61, 61, true, juce::SoftwareImageType());
        image.setPixelAt (30, 30, juce::Colours::white);
        softBlurImage (image, amount);
        int wide = 0, tall = 0;
        for (int i = 0; i < 61; ++i)
        {
            wide += image.getPixelAt (i, 30).getAlpha() > 0 ? 1 : 0;
            tall += image.getPixelAt (30, i).getAlpha() > 0 ? 1 : 0;
        }
        return std::make_pair (wide, tall);
    };
    EXPECT_EQ (spread (0.4f), std::make_pair (1, 1)) << "no blur";
    struct Row
    {
        float amount;
        int radius;
    };
    for (const Row row : { Row { 0.5f, 1 }, Row { 2.58f, 1 }, Row { 3.45f, 2 }, Row { 12.0f, 7 } })
    {
        SCOPED_TRACE (row.amount);
        EXPECT_EQ (softBlurRadius (row.amount), row.radius);
        // Past radius 1 the integer divisions clear a lone pixel's outer tail.
        if (row.radius == 1)
        {
            EXPECT_EQ (spread (row.amount), std::make_pair (6 * row.radius + 1, 6 * row.radius + 1));
        }
    }

    // One pixel wide: only the column blurs.
    juce::Image column (juce::Image::ARGB, 1, 21, true, juce::SoftwareImageType());
    column.setPixelAt (0, 10, juce::Colours::white);
    softBlurImage (column, 1.0f);
    int lit = 0;
    for (int y = 0; y < 21; ++y)
        lit += column.getPixelAt (0, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_EQ (lit, 7);
}

namespace
{
std::vector<RecordedFill> scene (const juce::String& id, double t, juce::Rectangle<float> area = portrait)
{
    return recorded ([=] (juce::Graphics& g) { drawBackgroundScene (id, g, area, t); });
}

// Fills with a gradient whose first colour is argb.
// Colours of a gradient's first stop carry the glow's strength in their alpha: the glows of one colour.
std::vector<RecordedFill> glowsOf (const std::vector<RecordedFill>& fills, juce::uint32 rgb)
{
    std::vector<RecordedFill> out;
    for (const auto& f : fills)
        if (f.fill.isGradient() && f.fill.gradient->isRadial && (f.fill.gradient->getColour (0).getARGB() & 0xffffffu) == rgb)
            out.push_back (f);
    return out;
}

const float W = portrait.getWidth(), H = portrait.getHeight(), m = std::min (W, H);
} // namespace

TEST (VideoScenes, CountryScenesKeepTheirRowsBandsBoatAndFlies)
{
    for (const double t : { 0.0, 2.2, 13.0, 61.3 })
    {
        SCOPED_TRACE (t);
        const auto rice = scene ("rice-field", t);
        EXPECT_EQ (withRgb (rice, 0x2f5410).size(), 141u) << "row triangles";
        EXPECT_EQ (glowsOf (rice, 0xf7f3b0).size(), 4u) << "wave bands";

        const auto flies = scene ("fireflies", t);
        const auto dots = withRgb (flies, 0xf7fee7);
        ASSERT_EQ (dots.size(), 121u) << "the moon and 120 flies";
        for (size_t i = 1; i < dots.size(); ++i)
        {
            EXPECT_GE (dots[i].alpha(), 38) << "blink at least 0.15";
            EXPECT_GE (dots[i].bounds.getCentreY(), 0.37f * H - 0.01f);
            EXPECT_LE (dots[i].bounds.getCentreY(), 0.98f * H + 0.01f);
        }
    }
    // Grass blades start 2 px below the bottom.
    for (const auto& blade : withRgb (scene ("fireflies", 0.0), 0x0d1f18))
        EXPECT_GT (blade.bounds.getBottom(), H + 1.5f);

    // The tree line of the rice field runs from 2 % left of the area to past 2 % beyond it.
    const auto trees = withRgb (scene ("rice-field", 0.0), 0x4b6b3a);
    ASSERT_GE (trees.size(), 3u);
    EXPECT_NEAR (trees.front().bounds.getCentreX(), -0.02f * W, 1e-3f);
    const auto& last = trees[trees.size() - 2]; // the horizon strip comes after the trees
    EXPECT_GE (last.bounds.getCentreX() + 1.2f * last.bounds.getWidth() / 2, 1.02f * W - 1e-3f);

    // The moon's path on the water: the first band on the horizon, 0.004 m high; the last at
    // (17/18)^1.8 of the water.
    const auto bands = glowsOf (scene ("moon-village", 1.0), 0xfef3c7);
    ASSERT_EQ (bands.size(), 18u);
    const float hz = 0.62f * H;
    EXPECT_NEAR (bands[0].bounds.getY(), hz, 1e-3f);
    EXPECT_NEAR (bands[0].bounds.getHeight(), 0.004f * m, 1e-3f);
    EXPECT_NEAR (bands[17].bounds.getY(), hz + std::pow (17.0f / 18.0f, 1.8f) * (H - hz), 1e-2f);

    // The boat crosses left to right: at X + 0.05 W at t = 0, back from X - 0.25 W after the wrap.
    const auto boatX = [&] (double t) {
        const auto hulls = withRgb (scene ("river-boat", t), 0x1a0a1a);
        return hulls.empty() ? -1e9f : hulls[0].bounds.getCentreX();
    };
    EXPECT_NEAR (boatX (0.0), 0.05f * W, 0.01f * W);
    EXPECT_NEAR (boatX ((1.5 - 0.3) / 0.012 + 0.01), -0.25f * W, 0.01f * W);
}

TEST (VideoScenes, SeaAndMountainsKeepTheirSparklesWavesCloudAndPines)
{
    const auto sparkles = [] (double t) { return withRgb (scene ("sea", t), 0xfffbe8).size(); };
    EXPECT_GT (sparkles (0.0), 0u);
    for (const double t : { 1.0, 7.5, 61.3 })
        EXPECT_EQ (sparkles (t), sparkles (0.0)) << t;
    // A wave line is drawn only above the beach.
    for (const double t : { 0.0, 3.3, 20.0 })
        for (const auto& wave : withRgb (scene ("sea", t), 0xe0f7ff))
            EXPECT_LT (wave.bounds.getCentreY(), 0.8f * H);

    const auto pass = scene ("mountain-pass", 0.0);
    const auto pines = withRgb (pass, 0x0d1a22);
    ASSERT_EQ (pines.size(), 9u);
    for (const auto& pine : pines)
        EXPECT_NEAR (pine.bounds.getBottom(), 1.01f * H, 1e-2f);
}

TEST (VideoScenes, FlowerScenesSwayTheirBranchesAndRipple)
{
    // The blossoms sway with the branches (drawn inside the rotated state); the falling petals do not.
    const auto blossoms = [] (double t) { return withRgb (scene ("falling-petals", t), 0xdb2777); };
    const auto still = blossoms (0.0), swayed = blossoms (std::asin (1.0) / 0.6);
    ASSERT_EQ (still.size(), 34u);
    EXPECT_FALSE (sameBounds (still, swayed));
    for (const double t : { 0.0, 5.0, 61.3 })
        for (const auto& petal : withRgb (scene ("falling-petals", t), 0xf472b6))
        {
            EXPECT_GE (petal.bounds.getCentreX(), -0.03f * W) << t;
            EXPECT_LE (petal.bounds.getCentreX(), 1.03f * W) << t;
        }

    // Ripples at t = 0: radii 0, 1/16, 1/8 and 3/16 of m (their strokes' widths less the stroke).
    const auto ripples = withRgb (scene ("lotus-pond", 0.0), 0xd5f5ec);
    ASSERT_EQ (ripples.size(), 4u);
    const float stroke = std::max (0.002f * m, 1.0f);
    for (int i = 1; i < 4; ++i)
        EXPECT_NEAR ((ripples[(size_t) i].bounds.getWidth() - stroke) / 2, 0.0625f * m * (float) i, 0.02f * m) << i;
}

TEST (VideoScenes, CityScenesShareTheirSkylineAndTheRainAddsStreaks)
{
    const auto rects = [] (const std::vector<RecordedFill>& fills) {
        std::vector<RecordedFill> out;
        for (const auto& f : fills)
            if (f.kind == RecordedFill::Kind::rect && f.isColour())
                out.push_back (f);
        return out;
    };
    const auto night = scene ("city-night", 0.0), rain = scene ("city-rain", 0.0);
    EXPECT_TRUE (sameBounds (rects (night), rects (scene ("city-night", 17.3)))) << "buildings and windows stay";
    EXPECT_TRUE (sameBounds (rects (night), rects (rain)));
    EXPECT_GT (withRgb (night, 0xf8fafc).size(), 0u) << "stars";
    EXPECT_EQ (withRgb (rain, 0xf8fafc).size(), 0u);
    EXPECT_EQ (withRgb (rain, 0xdbe7ff).size(), 260u) << "rain streaks";
    int reflections = 0;
    for (const auto& f : rain)
        if (f.fill.isGradient() && f.kind == RecordedFill::Kind::rect && f.bounds.getHeight() > 0.15f * H
            && f.bounds.getY() >= 0.78f * H - 0.01f && f.bounds.getWidth() < 0.2f * m)
            ++reflections;
    EXPECT_EQ (reflections, 26);

    // The window's drops: the ten sliding ones move 5 % of H a second, the others never.
    const auto highlights = [] (double t) { return withRgb (scene ("rain-window", t), 0xf1f6ff); };
    const auto before = highlights (1.0), after = highlights (2.0);
    ASSERT_EQ (before.size(), 90u);
    for (size_t i = 0; i < 90; ++i)
    {
        const float moved = after[i].bounds.getY() - before[i].bounds.getY();
        if (i % 9 == 0)
        {
            if (moved > 0) // not wrapped round in that second
            {
                EXPECT_NEAR (moved, 0.05f * H, 1e-2f) << i;
            }
        }
        else
        {
            EXPECT_EQ (moved, 0.0f) << i;
        }
    }
}

TEST (VideoScenes, SkyScenesTimeTheirShootingStarsBurstsAndGlows)
{
    const auto streaks = [] (double t) {
        int n = 0;
        for (const auto& f : scene ("starry-sky", t))
            if (f.fill.isGradient() && ! f.fill.gradient->isRadial && f.fill.gradient->getColour (1).getARGB() == 0x00ffffffu)
                ++n;
        return n;
    };
    EXPECT_EQ (streaks (0.0), 1) << "a shooting star starts";
    EXPECT_EQ (streaks (0.9), 0) << "and is gone";
    EXPECT_EQ (streaks (4.5), 1);
    EXPECT_EQ (streaks (4.0), 0);

    // At t = 0 burst 0 is a rocket on the horizon.
    const float hz = 0.8f * H;
    bool rocketOnTheHorizon = false;
    for (const auto& f : scene ("fireworks", 0.0))
        if (f.isColour() && f.alpha() == 0xe6 && std::abs (f.bounds.getCentreY() - hz) < 1e-2f
            && std::abs (f.bounds.getWidth() - 0.008f * m) < 1e-3f)
            rocketOnTheHorizon = true;
    EXPECT_TRUE (rocketOnTheHorizon);

    // The violet glows at t = 0.
    const struct
    {
        juce::uint32 rgb;
        float fx, fy;
    } glows[] = { { 0xa78bfa, 0.3f, 0.3f }, { 0xf472b6, 0.72f, 0.45f }, { 0x38bdf8, 0.4f, 0.78f }, { 0x6d28d9, 0.8f, 0.15f } };
    const auto violet = scene ("violet-glow", 0.0);
    for (int k = 0; k < 4; ++k)
    {
        const auto found = glowsOf (violet, glows[k].rgb);
        ASSERT_EQ (found.size(), 1u) << k;
        EXPECT_NEAR (found[0].bounds.getCentreX(), (glows[k].fx + 0.08f * std::sin (1.7f * (float) k)) * W, 1e-2f);
        EXPECT_NEAR (found[0].bounds.getCentreY(), (glows[k].fy + 0.06f * std::cos (2.21f * (float) k)) * H, 1e-2f);
    }
}
