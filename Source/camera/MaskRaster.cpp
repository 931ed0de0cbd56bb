/*
 * Draws mask shapes into an 8-bit coverage map, 0 for outside and 255 for inside. rasterizeMask
 * blends each shape in list order, then feathers and finally inverts the whole map. Points are
 * fractions of the frame, while expand and feather are lengths for a 1920-wide frame, so both
 * scale with the output size. maskCacheKey names the inputs of that drawing.
 */
#include "camera/MaskRaster.h"

#include <cmath>

namespace mrcam
{
void MaskBitmap::blend (const MaskBitmap& other, bool add)
{
    if (other.width != width || other.height != height || other.coverage.size() != coverage.size())
        return;
    for (size_t i = 0; i < coverage.size(); ++i)
    {
        const int s = other.coverage[i], c = coverage[i];
        // Fades the old coverage by 255 - s with rounding, then adds s when adding. The sum cannot
        // pass 255: with s 128 over 255 the faded part is 127, and adding gives 255 again.
        coverage[i] = (std::uint8_t) (((255 - s) * c + 127) / 255 + (add ? s : 0));
    }
}

juce::Path maskShapePath (const MaskShape& shape, int width, int height)
{
    juce::Path path;
    for (size_t i = 0; i < shape.points.size(); ++i)
    {
        const auto p = shape.points[i];
        const float x = p.x * (float) width, y = p.y * (float) height;
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    if (! shape.points.empty())
        path.closeSubPath();
    return path;
}

MaskBitmap rasterizePath (const juce::Path& path, int width, int height, float strokeWidth)
{
    MaskBitmap map { juce::jmax (0, width), juce::jmax (0, height), {} };
    map.coverage.assign ((size_t) map.width * (size_t) map.height, 0);
    // An image needs a width and height above 0, so an empty map goes back before one is made.
    if (map.coverage.empty())
        return map;
    juce::Image image (juce::Image::SingleChannel, map.width, map.height, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        auto filled = path;
        // Keeps areas where an outline crosses itself filled instead of punching holes in them.
        filled.setUsingNonZeroWinding (true);
        if (strokeWidth > 0.0f)
            g.strokePath (filled, juce::PathStrokeType (strokeWidth, juce::PathStrokeType::curved));
        else
            g.fillPath (filled);
    }
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x)
            map.coverage[(size_t) y * (size_t) map.width + (size_t) x] = *data.getPixelPointer (x, y);
    return map;
}

// Averages 2 * radius + 1 neighbours with a running sum, so the cost does not grow with the
// radius. step is 1 along a row and the map width down a column. With radius 1 the values 0, 255,
// 0 become 85, 85, 85.
void boxBlurPass (std::uint8_t* values, int count, int step, int radius, std::vector<std::uint8_t>& scratch)
{
    if (values == nullptr || count <= 0 || radius <= 0)
        return;
    scratch.resize ((size_t) count);
    // The input is copied first because the loop below overwrites values that later windows still
    // need.
    for (int i = 0; i < count; ++i)
        scratch[(size_t) i] = values[(size_t) i * (size_t) step];
    // Positions past either end repeat the edge value, so the mask does not fade at the frame
    // border.
    const auto at = [&] (int i) { return (int) scratch[(size_t) juce::jlimit (0, count - 1, i)]; };
    int sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += at (i);
    const int span = 2 * radius + 1;
    for (int i = 0; i < count; ++i)
    {
        values[(size_t) i * (size_t) step] = (std::uint8_t) ((sum + radius) / span);
        sum += at (i + radius + 1) - at (i - radius);
    }
}

void featherMask (std::vector<std::uint8_t>& coverage, int width, int height, float sigma)
{
    if (sigma < 0.5f || width <= 0 || height <= 0 || coverage.size() < (size_t) width * (size_t) height)
        return;
    // Three box passes together have the variance ((2r + 1)^2 - 1) / 4; solved for r this matches
    // a Gaussian of the given sigma. Sigma 2 gives 1.56, rounded to 2.
    const int radius = juce::jmax (1, (int) std::lround ((std::sqrt (4.0 * sigma * sigma + 1.0) - 1.0) / 2.0));
    std::vector<std::uint8_t> scratch;
    for (int pass = 0; pass < 3; ++pass)
        for (int y = 0; y < height; ++y)
            boxBlurPass (coverage.data() + (size_t) y * (size_t) width, width, 1, radius, scratch);
    for (int pass = 0; pass < 3; ++pass)
        for (int x = 0; x < width; ++x)
            boxBlurPass (coverage.data() + x, height, width, radius, scratch);
}

MaskBitmap rasterizeMask (const SceneCamera& mask, int width, int height)
{
    MaskBitmap map { juce::jmax (0, width), juce::jmax (0, height), {} };
    map.coverage.assign ((size_t) map.width * (size_t) map.height, 0);
    bool anyShape = false;
    for (const auto& shape : mask.maskShapes)
    {
        // Fewer than three points enclose no area.
        if (shape.points.size() < 3)
            continue;
        anyShape = true;
        const auto path = maskShapePath (shape, map.width, map.height);
        map.blend (rasterizePath (path, map.width, map.height, 0.0f), ! shape.subtract);
        float grow = (float) map.width / 1920.0f * mask.maskExpand;
        // A subtracting shape has to shrink for the mask to grow, so a positive maskExpand
        // enlarges the covered area for both kinds.
        if (shape.subtract)
            grow = -grow;
        if (std::abs (grow) > 0.01f)
            map.blend (rasterizePath (path, map.width, map.height, 2.0f * std::abs (grow)),
                       (! shape.subtract) == (grow > 0.0f));
    }
    // A mask without a usable shape covers the whole frame, so inverting it leaves nothing.
    if (! anyShape)
        std::fill (map.coverage.begin(), map.coverage.end(), (std::uint8_t) 255);
    else
        featherMask (map.coverage, map.width, map.height, (float) map.width / 1920.0f * mask.maskFeather * 0.5f);
    if (mask.maskInvert)
        for (auto& c : map.coverage)
            c = (std::uint8_t) (255 - c);
    return map;
}

// Has to contain each value rasterizeMask reads; one left out would let two different masks share
// a key. The order of shapes counts, since a later one draws over the earlier.
juce::String maskCacheKey (const SceneCamera& mask, int width, int height)
{
    juce::String key;
    key << width << "x" << height << "|" << juce::String (mask.maskFeather) << "|" << juce::String (mask.maskExpand)
        << "|" << (mask.maskInvert ? "1" : "0");
    for (const auto& shape : mask.maskShapes)
    {
        key << "|" << (shape.subtract ? "-" : "+");
        for (const auto& p : shape.points)
            key << juce::String (p.x) << "," << juce::String (p.y) << ";";
    }
    return key;
}
} // namespace mrcam
