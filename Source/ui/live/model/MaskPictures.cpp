/*
 * Reduces camera pictures to small brightness grids that can be compared, fits the output frame
 * and the camera picture into one canvas view, and turns mask coverage into a grey picture. A
 * signature is made in stages: the cell borders are fixed, source rows are added up in integers,
 * and the totals become brightness values with their mean taken off. The functions share no state.
 * pictureDistance makes both signatures on each call, so a caller comparing one picture with many
 * can keep its signature and use signatureDistance.
 */
#include "ui/live/model/MaskPictures.h"

#include "ui/live/model/CameraPlacement.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace mrlive
{
namespace
{
// First source index of each cell and one past its last: n * length / cells, at least one.
template <int cells>
void cellSpans (int length, std::array<int, cells>& first, std::array<int, cells>& end)
{
    for (int i = 0; i < cells; ++i)
    {
        first[(size_t) i] = (int) ((std::int64_t) i * length / cells);
        // With 100 pixels in 64 cells, cell 0 is 0..1 and cell 1 is 1..3. With 10 pixels the
        // division would leave cell 0 empty (0..0), so its end is raised to 1 and neighbouring
        // cells share a pixel. The end never passes length, because first is below it.
        end[(size_t) i] = juce::jmax (first[(size_t) i] + 1, (int) ((std::int64_t) (i + 1) * length / cells));
    }
}

// The totals of one cell over all its rows. A single row is first summed in 32 bits, enough for
// 16,843,009 pixels of value 255, and then added here.
struct CellSums
{
    std::uint64_t r = 0, g = 0, b = 0;
};

// Adds the channels of the 3-byte pixels from p to stop. Four pixels are three little-endian
// words read as byte pairs in 16-bit lanes, 256 groups at a time so no lane overflows.
void addRgbSpan (const juce::uint8* p, const juce::uint8* stop, std::uint32_t& r, std::uint32_t& g, std::uint32_t& b)
{
    constexpr std::uint32_t evenBytes = 0x00FF00FFu;
    std::uint32_t first = 0, second = 0, middle = 0; // the channels at bytes 0, 2 and 1 of a pixel
    while (stop - p >= 12)
    {
        // 256 additions of at most 255 reach 65,280, under the 65,535 a lane can hold. A larger
        // sum would carry into the lane above and spoil another channel.
        const int groups = (int) juce::jmin ((std::ptrdiff_t) 256, (stop - p) / 12);
        std::uint32_t e0 = 0, o0 = 0, e1 = 0, o1 = 0, e2 = 0, o2 = 0;
        for (int k = 0; k < groups; ++k, p += 12)
        {
            const auto w0 = juce::ByteOrder::littleEndianInt (p), w1 = juce::ByteOrder::littleEndianInt (p + 4),
                       w2 = juce::ByteOrder::littleEndianInt (p + 8);
            e0 += w0 & evenBytes;
            o0 += (w0 >> 8) & evenBytes;
            e1 += w1 & evenBytes;
            o1 += (w1 >> 8) & evenBytes;
            e2 += w2 & evenBytes;
            o2 += (w2 >> 8) & evenBytes;
        }
        // Bytes 0..11 hold pixel bytes 0 1 2 | 0 1 2 | 0 1 2 | 0 1 2.
        first += (e0 & 0xFFFFu) + (o0 >> 16) + (e1 >> 16) + (o2 & 0xFFFFu);
        // The middle channel lies at bytes 1, 4, 7 and 10: the low lane of o0, the low lane of e1,
        // the high lane of o1 and the high lane of e2. The other two sums pick their lanes in the
        // same way.
        middle += (o0 & 0xFFFFu) + (e1 & 0xFFFFu) + (o1 >> 16) + (e2 >> 16);
        second += (e0 >> 16) + (o1 & 0xFFFFu) + (e2 & 0xFFFFu) + (o2 >> 16);
    }
    // Takes the one to three pixels left after the groups of four, or the whole span when it is
    // narrower than that.
    for (; p < stop; p += 3)
    {
        first += p[0];
        middle += p[1];
        second += p[2];
    }
    static_assert (juce::PixelRGB::indexG == 1, "green in the middle byte");
    // JUCE stores red or blue first depending on the platform, so the outer two sums are given
    // their names only here.
    r += juce::PixelRGB::indexR == 0 ? first : second;
    g += middle;
    b += juce::PixelRGB::indexR == 0 ? second : first;
}

// Adds one source row to the 64 cells of its cell row.
void addRow (const juce::Image::BitmapData& data, int y, const std::array<int, signatureColumns>& first,
             const std::array<int, signatureColumns>& end, std::array<CellSums, signatureColumns>& sums)
{
    const auto* line = data.getLinePointer (y);
    const int stride = data.pixelStride;
    for (int i = 0; i < signatureColumns; ++i)
    {
        std::uint32_t r = 0, g = 0, b = 0;
        const auto* p = line + (size_t) first[(size_t) i] * (size_t) stride;
        const auto* const stop = line + (size_t) end[(size_t) i] * (size_t) stride;
        if (data.pixelFormat == juce::Image::RGB)
        {
            addRgbSpan (p, stop, r, g, b);
        }
        else if (data.pixelFormat == juce::Image::ARGB)
        {
            // Native 0xAARRGGBB words summed as two 16-bit lanes each (blue and red, green and
            // alpha), 256 pixels at a time so no lane overflows.
            while (p < stop)
            {
                const int count = (int) juce::jmin ((std::ptrdiff_t) 256, (stop - p) / 4);
                std::uint32_t blueRed = 0, greenAlpha = 0;
                for (int k = 0; k < count; ++k)
                {
                    std::uint32_t word;
                    // memcpy reads the word without demanding alignment or breaking the aliasing
                    // rules.
                    std::memcpy (&word, p + 4 * k, sizeof (word));
                    blueRed += word & 0x00FF00FFu;
                    greenAlpha += (word >> 8) & 0x00FF00FFu;
                }
                // No alpha exceeds 255, so the sum reaches 255 * count only when every pixel in
                // the block is opaque. Premultiplied and plain colours are then equal and the lane
                // sums can be used directly; a single alpha of 254 sends the block down the slower
                // path.
                if ((greenAlpha >> 16) == 255u * (std::uint32_t) count)
                {
                    r += blueRed >> 16;
                    g += greenAlpha & 0xFFFFu;
                    b += blueRed & 0xFFFFu;
                }
                else
                {
                    for (int k = 0; k < count; ++k)
                    {
                        // Works on a copy, so the picture itself stays premultiplied. A fully
                        // transparent pixel counts as black.
                        auto pixel = *reinterpret_cast<const juce::PixelARGB*> (p + 4 * k);
                        pixel.unpremultiply();
                        r += pixel.getRed();
                        g += pixel.getGreen();
                        b += pixel.getBlue();
                    }
                }
                p += 4 * count;
            }
        }
        else
        {
            // Other formats, such as a single-channel picture, are read one pixel at a time
            // through getPixelColour.
            for (int x = first[(size_t) i]; x < end[(size_t) i]; ++x)
            {
                const auto colour = data.getPixelColour (x, y);
                r += colour.getRed();
                g += colour.getGreen();
                b += colour.getBlue();
            }
        }
        sums[(size_t) i].r += r;
        sums[(size_t) i].g += g;
        sums[(size_t) i].b += b;
    }
}
} // namespace

std::vector<float> pictureSignature (const juce::Image& picture)
{
    // An unusable picture still gets the full 2304 zeros, so its signature has the same size as a
    // real one.
    std::vector<float> values ((size_t) (signatureColumns * signatureRows), 0.0f);
    if (! picture.isValid() || picture.getWidth() <= 0 || picture.getHeight() <= 0)
        return values;

    std::array<int, signatureColumns> firstX {}, endX {};
    std::array<int, signatureRows> firstY {}, endY {};
    cellSpans<signatureColumns> (picture.getWidth(), firstX, endX);
    cellSpans<signatureRows> (picture.getHeight(), firstY, endY);

    const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int row = 0; row < signatureRows; ++row)
    {
        std::array<CellSums, signatureColumns> sums {};
        for (int y = firstY[(size_t) row]; y < endY[(size_t) row]; ++y)
            addRow (data, y, firstX, endX, sums);
        const double rows = (double) (endY[(size_t) row] - firstY[(size_t) row]);
        for (int column = 0; column < signatureColumns; ++column)
        {
            // Brings a cell's total to a mean in 0..1. A 1920 x 1080 picture has cells of 30 x 30
            // pixels, so a white cell sums to 229,500 per channel, which is 255 * 900, and gives
            // 1.
            const double scale = 1.0 / (255.0 * rows * (double) (endX[(size_t) column] - firstX[(size_t) column]));
            const auto& s = sums[(size_t) column];
            const double r = (double) s.r * scale, g = (double) s.g * scale, b = (double) s.b * scale;
            // The three weights add up to 1, so white gives a brightness of 1 and black 0.
            const auto brightness = (float) std::sqrt (0.241 * r * r + 0.691 * g * g + 0.068 * b * b);
            values[(size_t) (row * signatureColumns + column)] = brightness;
            sum += brightness;
        }
    }
    // Taking off the mean makes an even shift in brightness cancel out, leaving the pattern of
    // light and dark to be compared.
    const auto mean = (float) (sum / (double) values.size());
    for (auto& v : values)
        v -= mean;
    return values;
}

float signatureDistance (const std::vector<float>& a, const std::vector<float>& b)
{
    // -1 cannot be a real distance, since a mean of absolute values is not negative. Callers must
    // test for it before comparing with a threshold, or it would pass as a very close match.
    if (a.empty() || a.size() != b.size())
        return -1.0f;
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs ((double) a[i] - (double) b[i]);
    return (float) (sum / (double) a.size());
}

float pictureDistance (const juce::Image& a, const juce::Image& b)
{
    // Tested here because pictureSignature turns a null picture into zeros, which would compare
    // like an evenly coloured one.
    if (a.isNull() || b.isNull())
        return -1.0f;
    return signatureDistance (pictureSignature (a), pictureSignature (b));
}

CompositePlacement compositePlacement (const mrcam::SceneSettings& scene, float cameraAspect,
                                       juce::Rectangle<float> area)
{
    const juce::Rectangle<float> unit (0.0f, 0.0f, 1.0f, 1.0f);
    const auto placement = cameraPlacement (scene, cameraAspect);
    // A rotated camera picture is represented by its upright bounding box, in units where the
    // output frame is 0..1 on both axes.
    const auto box = unit.transformedBy (placement);

    // Starts from the output frame alone, which is what remains when the camera box is empty or
    // not finite.
    float left = 0.0f, top = 0.0f, right = 1.0f, bottom = 1.0f;
    const bool usable = box.getWidth() > 0.0f && box.getHeight() > 0.0f && std::isfinite (box.getX())
                        && std::isfinite (box.getY()) && std::isfinite (box.getRight()) && std::isfinite (box.getBottom());
    if (usable)
    {
        left = juce::jmin (box.getX(), 0.0f);
        top = juce::jmin (box.getY(), 0.0f);
        right = juce::jmax (box.getRight(), 1.0f);
        bottom = juce::jmax (box.getBottom(), 1.0f);
    }
    // Keeps a far-off or huge camera picture from shrinking the frame to nothing: a box from -4 to
    // 1.5 is cut to -2..1.5, a width of 3.5.
    left = juce::jmax (left, -2.0f);
    right = juce::jmin (right, 3.0f);
    top = juce::jmax (top, -2.0f);
    bottom = juce::jmin (bottom, 3.0f);
    float width = right - left, height = bottom - top;
    if (width < 0.0f || height < 0.0f)
        left = top = width = height = 0.0f;

    // The sides are in output widths and output heights, so the output's aspect turns their ratio
    // into one of pixels. With an aspect of 0.5625, a union 2 wide and 1 high gives 1.125.
    const float ra = width * outputAspect (scene) / juce::jmax (height, 0.001f);
    // Fits to the full width first and falls back to the full height. An area of 400 x 300 with
    // ratio 1.125 would need a height of 355.6, so the union is drawn 337.5 x 300.
    float drawWidth = area.getWidth(), drawHeight = area.getWidth() / ra;
    if (area.getHeight() < drawHeight)
    {
        drawHeight = area.getHeight();
        drawWidth = area.getHeight() * ra;
    }
    const float sx = drawWidth / width, sy = drawHeight / height;
    // Centres the drawn union, then shifts by its own left edge so that the edge lands on the
    // drawn border. With area x 0, width 400, drawn width 337.5, left -1 and sx 168.75, tx is 200:
    // the union starts at 31.25 and the output frame at 200.
    const float tx = area.getX() + area.getWidth() / 2.0f - drawWidth / 2.0f - left * sx;
    const float ty = area.getY() + area.getHeight() / 2.0f - drawHeight / 2.0f - top * sy;
    const juce::AffineTransform toCanvas (sx, 0.0f, tx, 0.0f, sy, ty);

    // The order matters: the camera placement leads into output units, and only then does toCanvas
    // lead to pixels.
    return { unit.transformedBy (toCanvas), placement.followedBy (toCanvas) };
}

juce::Image maskPreviewImage (const mrcam::SceneCamera& mask, int height, MaskRasteriser rasterise)
{
    if (height <= 0 || rasterise == nullptr)
        return {};
    const auto map = rasterise (mask, maskPreviewWidth, height);
    // The pixels start uncleared, so both paths below must write every one of them.
    juce::Image picture (juce::Image::RGB, maskPreviewWidth, height, false);
    // The vector's size is checked as well as the stated sides, because the copy loop reads width
    // * height values from it.
    const bool sized = map.width == maskPreviewWidth && map.height == height
                       && map.coverage.size() == (size_t) maskPreviewWidth * (size_t) height;
    if (! sized)
    {
        picture.clear (picture.getBounds(), juce::Colour (0xFFFFFFFF));
        return picture;
    }
    const juce::Image::BitmapData data (picture, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        auto* p = data.getLinePointer (y);
        const auto* v = map.coverage.data() + (size_t) y * (size_t) maskPreviewWidth;
        // The raster is packed tightly while the picture has its own pixel and line strides, so
        // the two pointers advance separately. Equal channels make the red and blue order
        // irrelevant.
        for (int x = 0; x < maskPreviewWidth; ++x, p += data.pixelStride)
            p[0] = p[1] = p[2] = v[x];
    }
    return picture;
}
} // namespace mrlive
