/*
 * Keeps slow drawing as pictures and repaints them only when something they depend on has changed.
 * Fingerprint folds the inputs into one 64-bit key, and PictureLayer redraws when that key, the
 * area or the pixel scale differs from the last time. ThumbnailLayer uses both for waveforms: it
 * checks the layer, refills a one-channel mask if it is stale, then draws it. Areas are in logical
 * units, pictures in physical pixels.
 */
#include "takes/editor/ui/PaintLayers.h"

#include <cmath>

void Fingerprint::bytes (const void* data, size_t n)
{
    const auto mix = [this] (juce::uint64 w) {
        h = (h ^ w) * 0x100000001b3ull;
        h ^= h >> 29;
    };
    const auto* p = static_cast<const unsigned char*> (data);
    for (; n >= 8; n -= 8, p += 8)
    {
        juce::uint64 w;
        std::memcpy (&w, p, 8);
        mix (w);
    }
    // The tail starts from the count of leftover bytes, so a single 0x05 is mixed as 0x105 and
    // trailing zero bytes still change the key. At most 7 bytes are left, so the count is not
    // shifted out.
    juce::uint64 tail = n;
    for (size_t i = 0; i < n; ++i)
        tail = (tail << 8) | p[i];
    mix (tail);
}

float PictureLayer::pixelScaleOf (juce::Graphics& g)
{
    // The lower limit keeps later divisions by the scale finite.
    return juce::jmax (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
}

bool PictureLayer::isCurrent (juce::Rectangle<int> area, float scale, juce::uint64 key) const
{
    return image.isValid() && area == shownArea && scale == shownScale && key == shownKey;
}

juce::Image& PictureLayer::redrawPixels (juce::Rectangle<int> area, float scale, juce::uint64 key,
                                         juce::Image::PixelFormat format)
{
    // Rounding up keeps the partly covered last pixel: 101 units at scale 1.5 give 152 pixels. An
    // empty area still gets a valid 1 x 1 image.
    const int w = juce::jmax (1, (int) std::ceil ((float) area.getWidth() * scale));
    const int h = juce::jmax (1, (int) std::ceil ((float) area.getHeight() * scale));
    image = juce::Image (format, w, h, true, juce::SoftwareImageType());
    // The layer counts as current from here on, before anything is drawn, so the caller must fill
    // the picture straight away.
    shownArea = area;
    shownScale = scale;
    shownKey = key;
    return image;
}

std::unique_ptr<juce::Graphics> PictureLayer::redraw (juce::Rectangle<int> area, float scale, juce::uint64 key,
                                                      juce::Image::PixelFormat format)
{
    redrawPixels (area, scale, key, format);
    auto g = std::make_unique<juce::Graphics> (image);
    if (scale != 1.0f)
        g->addTransform (juce::AffineTransform::scale (scale));
    // Set after the scale, so the shift is in logical units and callers draw with the same
    // coordinates as on screen.
    g->setOrigin (-area.getPosition());
    return g;
}

void PictureLayer::draw (juce::Graphics& g) const
{
    if (! image.isValid())
        return;
    // A one-channel picture is a mask filled with the current colour of g, so a new colour needs
    // no redraw.
    const bool alphaOnly = image.getFormat() == juce::Image::SingleChannel;
    if (shownScale == 1.0f)
        g.drawImageAt (image, shownArea.getX(), shownArea.getY(), alphaOnly);
    else
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / shownScale)
                                           .translated ((float) shownArea.getX(), (float) shownArea.getY()),
                                alphaOnly);
}

namespace
{
// Fills the rows top..bottom (logical, times scale for the mask's rows) of mask column x, the end
// rows by how much of them is covered, over what is there already.
void fillSpan (juce::Image::BitmapData& mask, int x, float top, float bottom)
{
    if (bottom <= top)
        return;
    const int first = juce::jmax (0, (int) std::floor (top));
    const int last = juce::jmin (mask.height - 1, (int) std::ceil (bottom) - 1);
    for (int y = first; y <= last; ++y)
    {
        // A span from 2.25 to 4.5 covers row 2 by 0.75, row 3 fully and row 4 by 0.5.
        const float covered = juce::jmin (bottom, (float) y + 1.0f) - juce::jmax (top, (float) y);
        if (covered <= 0.0f)
            continue;
        auto* p = mask.getPixelPointer (x, y);
        const int a = (int) (covered * 255.0f + 0.5f);
        *p = (juce::uint8) (*p + ((255 - *p) * a + 127) / 255);
    }
}
} // namespace

void ThumbnailLayer::draw (juce::Graphics& g, juce::AudioThumbnail& thumbnail, juce::Rectangle<int> area, double start,
                           double end, float verticalZoom, double sampleRate, int samplesPerLevel)
{
    if (area.isEmpty())
        return;
    Fingerprint key;
    key.add (&thumbnail);
    key.add (start);
    key.add (end);
    key.add (verticalZoom);
    key.add (sampleRate);
    key.add (samplesPerLevel);
    // Grows while the source is being scanned, so the waveform is redrawn as more of it arrives.
    key.add (thumbnail.getNumSamplesFinished());
    key.add (thumbnail.getTotalLength());
    key.add (thumbnail.getNumChannels());
    const float scale = PictureLayer::pixelScaleOf (g);
    if (! layer.isCurrent (area, scale, key.value()))
    {
        const int columns = area.getWidth();
        // At 44100 Hz and 512 samples per level, 10 s over 1000 columns is 441 samples a column,
        // so drawChannels does the work; 20 s gives 882 and takes the other branch.
        const double timePerPixel = (end - start) / columns;
        // With fewer source samples to a column than to a level the thumbnail reads the source itself.
        if (sampleRate <= 0.0 || samplesPerLevel < 2 || timePerPixel * sampleRate <= samplesPerLevel)
        {
            auto mask = layer.redraw (area, scale, key.value(), juce::Image::SingleChannel);
            mask->setColour (juce::Colours::white);
            thumbnail.drawChannels (*mask, area, start, end, verticalZoom);
        }
        else
        {
            auto& image = layer.redrawPixels (area, scale, key.value(), juce::Image::SingleChannel);
            juce::Image::BitmapData mask (image, juce::Image::BitmapData::readWrite);
            const int channels = thumbnail.getNumChannels();
            const double levelsPerSecond = sampleRate / samplesPerLevel, halfLevel = 0.5 / levelsPerSecond;
            tops.resize ((size_t) columns);
            bottoms.resize ((size_t) columns);
            for (int c = 0; c < channels; ++c)
            {
                // The thumbnail's own split of the area, its column times and its levels per column
                // (both ends included), and its column shapes.
                const int y0 = juce::roundToInt ((c * area.getHeight()) / channels);
                const int y1 = juce::roundToInt (((c + 1) * area.getHeight()) / channels);
                const float topY = (float) y0, bottomY = (float) y1, midY = (topY + bottomY) * 0.5f;
                // Levels run to 128, so at zoom 1 a full-scale peak reaches the channel's edge,
                // half its height from the middle.
                const float vscale = verticalZoom * (bottomY - topY) / 256.0f;
                double t = start;
                int level = juce::roundToInt (t * levelsPerSecond);
                for (int x = 0; x < columns; ++x)
                {
                    const int next = juce::roundToInt ((t + timePerPixel) * levelsPerSecond);
                    float lo = 0.0f, hi = 0.0f;
                    // Columns before time zero keep lo and hi at 0 and stay blank. The half-level
                    // offsets aim at the middle of a level, so rounding errors in the times cannot
                    // tip into a neighbour.
                    if (level >= 0)
                        thumbnail.getApproximateMinMax (level / levelsPerSecond + halfLevel, next / levelsPerSecond - halfLevel,
                                                        c, lo, hi);
                    lo = std::round (lo * 128.0f);
                    hi = std::round (hi * 128.0f);
                    if (hi > lo)
                    {
                        tops[(size_t) x] = juce::jmax (midY - hi * vscale - 0.3f, topY);
                        bottoms[(size_t) x] = juce::jmin (midY - lo * vscale + 0.3f, bottomY);
                    }
                    else
                    {
                        // An empty span, which fillSpan skips; it also clears what the previous
                        // channel left in this column.
                        tops[(size_t) x] = bottoms[(size_t) x] = 0.0f;
                    }
                    t += timePerPixel;
                    level = next;
                }
                // Each physical column shows the logical column at its centre.
                for (int px = 0; px < mask.width; ++px)
                {
                    // The limit matters for the rounded-up last pixel: at scale 1.5 with 101
                    // columns, pixel 151 maps to column 101 and is held at 100.
                    const int x = juce::jlimit (0, columns - 1, (int) (((float) px + 0.5f) / scale));
                    fillSpan (mask, px, tops[(size_t) x] * scale, bottoms[(size_t) x] * scale);
                }
            }
        }
    }
    layer.draw (g);
}
