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
    juce::uint64 tail = n;
    for (size_t i = 0; i < n; ++i)
        tail = (tail << 8) | p[i];
    mix (tail);
}

float PictureLayer::pixelScaleOf (juce::Graphics& g)
{
    return juce::jmax (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
}

bool PictureLayer::isCurrent (juce::Rectangle<int> area, float scale, juce::uint64 key) const
{
    return image.isValid() && area == shownArea && scale == shownScale && key == shownKey;
}

std::unique_ptr<juce::Graphics> PictureLayer::redraw (juce::Rectangle<int> area, float scale, juce::uint64 key,
                                                      juce::Image::PixelFormat format)
{
    const int w = juce::jmax (1, (int) std::ceil ((float) area.getWidth() * scale));
    const int h = juce::jmax (1, (int) std::ceil ((float) area.getHeight() * scale));
    image = juce::Image (format, w, h, true, juce::SoftwareImageType());
    shownArea = area;
    shownScale = scale;
    shownKey = key;
    auto g = std::make_unique<juce::Graphics> (image);
    if (scale != 1.0f)
        g->addTransform (juce::AffineTransform::scale (scale));
    g->setOrigin (-area.getPosition());
    return g;
}

void PictureLayer::draw (juce::Graphics& g) const
{
    if (! image.isValid())
        return;
    const bool alphaOnly = image.getFormat() == juce::Image::SingleChannel;
    if (shownScale == 1.0f)
        g.drawImageAt (image, shownArea.getX(), shownArea.getY(), alphaOnly);
    else
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / shownScale)
                                           .translated ((float) shownArea.getX(), (float) shownArea.getY()),
                                alphaOnly);
}

void ThumbnailLayer::draw (juce::Graphics& g, juce::AudioThumbnail& thumbnail, juce::Rectangle<int> area, double start,
                           double end, float verticalZoom)
{
    if (area.isEmpty())
        return;
    Fingerprint key;
    key.add (&thumbnail);
    key.add (start);
    key.add (end);
    key.add (verticalZoom);
    key.add (thumbnail.getNumSamplesFinished());
    key.add (thumbnail.getTotalLength());
    key.add (thumbnail.getNumChannels());
    const float scale = PictureLayer::pixelScaleOf (g);
    if (! layer.isCurrent (area, scale, key.value()))
    {
        auto mask = layer.redraw (area, scale, key.value(), juce::Image::SingleChannel);
        mask->setColour (juce::Colours::white);
        thumbnail.drawChannels (*mask, area, start, end, verticalZoom);
    }
    layer.draw (g);
}
