#include "ui/Icons.h"
#include "ui/IconTable.h"

#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <tuple>

namespace StudioIcons
{
namespace
{
struct Cache
{
    juce::SpinLock lock; // enter(): 20 quick tries, then yields between tries
    std::map<int, juce::Path> outlines;
    std::array<std::atomic<int>, numIcons> builds {};
};

Cache& cache()
{
    static Cache instance;
    return instance;
}
} // namespace

juce::Path buildIconPath (int number)
{
    juce::Path path;
    if (number < 0 || number >= table::numRows)
        return path;

    const auto& row = table::rows[number];
    for (int i = 0; i < row.numPieces; ++i)
    {
        const auto& p = row.pieces[i];
        switch (p.kind)
        {
            case table::Piece::Kind::svg:
                path.addPath (juce::Drawable::parseSVGPath (p.svg));
                break;
            case table::Piece::Kind::ellipse:
                path.addEllipse (p.x, p.y, p.w, p.h);
                break;
            case table::Piece::Kind::roundedRect:
                path.addRoundedRectangle (p.x, p.y, p.w, p.h, p.corner);
                break;
        }
    }
    path.setUsingNonZeroWinding (true);
    return path;
}

juce::Path getIcon (int number)
{
    auto& c = cache();
    const juce::SpinLock::ScopedLockType sl (c.lock);

    auto it = c.outlines.find (number);
    if (it == c.outlines.end())
    {
        if (number >= 0 && number < numIcons)
            c.builds[(size_t) number].fetch_add (1);
        it = c.outlines.emplace (number, buildIconPath (number)).first;
    }
    return it->second;
}

int timesBuilt (int number)
{
    if (number < 0 || number >= numIcons)
        return 0;
    return cache().builds[(size_t) number].load();
}

void strokeIcon (juce::Graphics& g, int number, juce::Rectangle<float> area, juce::Colour colour, float strokeWidth)
{
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    auto path = getIcon (number);
    if (path.isEmpty() || g.isClipEmpty())
        return;

    const float s = juce::jmin (area.getWidth(), area.getHeight()) / 24.0f;
    path.applyTransform (juce::AffineTransform::scale (s).translated (area.getX() + (area.getWidth() - 24.0f * s) * 0.5f,
                                                                      area.getY() + (area.getHeight() - 24.0f * s) * 0.5f));
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

namespace
{
// Coverage of stroked icons as single-channel images in device pixels, one per number, stroke,
// size, position within a device pixel and scale; cleared as a whole when it grows past its limit.
struct InkCache
{
    struct Key
    {
        int number;
        float stroke, width, height, fracX, fracY, scale;
        auto tied() const { return std::tie (number, stroke, width, height, fracX, fracY, scale); }
        bool operator< (const Key& other) const { return tied() < other.tied(); }
    };
    static constexpr size_t limit = 600;

    juce::SpinLock lock;
    std::map<Key, juce::Image> images;
};

InkCache& inkCache()
{
    static InkCache instance;
    return instance;
}

float fractionOf (float v) { return v - std::floor (v); }
} // namespace

void drawIcon (juce::Graphics& g, int number, juce::Rectangle<float> area, juce::Colour colour, float strokeWidth)
{
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f || number < 0 || number >= numIcons || g.isClipEmpty())
        return;

    // One or two device pixels per unit keep a blit exact; other scales stroke every time.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! (scale == 1.0f || scale == 2.0f))
    {
        strokeIcon (g, number, area, colour, strokeWidth);
        return;
    }

    // The image covers the stroke with a margin, from a whole device pixel left of and above it;
    // what it holds depends on its key alone, so that the order of drawing changes no pixel.
    const float margin = strokeWidth + 2.0f;
    auto devicePixel = [scale, margin] (float v, float& fraction) {
        const float d = (v - margin) * scale;
        const float whole = std::floor (d);
        fraction = d - whole;
        return whole;
    };
    float fracX = 0.0f, fracY = 0.0f;
    const float left = devicePixel (area.getX(), fracX) / scale, top = devicePixel (area.getY(), fracY) / scale;
    const juce::Rectangle<float> covered (left, top, area.getWidth() + 2.0f * margin + 1.0f, area.getHeight() + 2.0f * margin + 1.0f);
    if (! g.clipRegionIntersects (covered.getSmallestIntegerContainer()))
    {
        g.setColour (colour); // as a stroke leaves it
        return;
    }

    const InkCache::Key key { number, strokeWidth, area.getWidth(), area.getHeight(), fracX, fracY, scale };
    auto& cache = inkCache();
    juce::Image image;
    {
        const juce::SpinLock::ScopedLockType sl (cache.lock);
        if (auto it = cache.images.find (key); it != cache.images.end())
            image = it->second;
    }
    if (! image.isValid())
    {
        image = juce::Image (juce::Image::SingleChannel, (int) std::ceil (covered.getWidth() * scale) + 1,
                             (int) std::ceil (covered.getHeight() * scale) + 1, true, juce::SoftwareImageType());
        {
            juce::Graphics ig (image);
            ig.addTransform (juce::AffineTransform::scale (scale));
            strokeIcon (ig, number, { margin + fracX / scale, margin + fracY / scale, area.getWidth(), area.getHeight() },
                        juce::Colours::white, strokeWidth);
        }
        const juce::SpinLock::ScopedLockType sl (cache.lock);
        if (cache.images.size() >= InkCache::limit)
            cache.images.clear();
        cache.images.emplace (key, image);
    }
    // The colour fills the image's coverage, and stays set as after a stroke.
    g.setColour (colour);
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale).translated (left, top), true);
}

} // namespace StudioIcons
