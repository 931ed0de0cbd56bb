#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

// What the take editor's surfaces keep between paints, so that a repaint with nothing changed
// draws a picture instead of building it again.

// A 64-bit hash of plain values and of arrays of them: the key of a picture.
class Fingerprint
{
public:
    template <typename T>
    void add (const T& value)
    {
        static_assert (std::is_trivially_copyable_v<T>);
        bytes (&value, sizeof (T));
    }
    // The element type has no padding.
    template <typename T>
    void addAll (const std::vector<T>& values)
    {
        static_assert (std::is_trivially_copyable_v<T>);
        add (values.size());
        bytes (values.data(), values.size() * sizeof (T));
    }
    juce::uint64 value() const { return h; }

private:
    void bytes (const void* data, size_t n);
    juce::uint64 h = 0xcbf29ce484222325ull;
};

// A picture of an area of a component at the physical pixel scale it is drawn at, kept while its
// key stays the same.
class PictureLayer
{
public:
    // The physical pixels per logical pixel of what g draws into.
    static float pixelScaleOf (juce::Graphics& g);
    bool isCurrent (juce::Rectangle<int> area, float scale, juce::uint64 key) const;
    // A new clear picture with this key; paint into the returned context in the area's coordinates.
    std::unique_ptr<juce::Graphics> redraw (juce::Rectangle<int> area, float scale, juce::uint64 key,
                                            juce::Image::PixelFormat format);
    // The same, giving the picture itself, one pixel per physical pixel of the area.
    juce::Image& redrawPixels (juce::Rectangle<int> area, float scale, juce::uint64 key, juce::Image::PixelFormat format);
    // At its area; a single-channel picture in g's current colour.
    void draw (juce::Graphics& g) const;
    void clear() { image = {}; }

private:
    juce::Image image;
    juce::Rectangle<int> shownArea;
    float shownScale = 1.0f;
    juce::uint64 shownKey = 0;
};

// A thumbnail's channels drawn once into an alpha mask, then in the current colour while the
// thumbnail, the area, the times, the zoom and the samples read stay the same.
class ThumbnailLayer
{
public:
    // sampleRate and samplesPerLevel: the thumbnail's source rate and the source samples of one of
    // its levels. Known, and with more than one level to a pixel column, the columns are filled into
    // the mask from the levels directly; otherwise (or with a rate of 0) the thumbnail draws them.
    void draw (juce::Graphics& g, juce::AudioThumbnail& thumbnail, juce::Rectangle<int> area, double start, double end,
               float verticalZoom, double sampleRate, int samplesPerLevel);
    // After the thumbnail was given another source.
    void clear() { layer.clear(); }

private:
    PictureLayer layer;
    std::vector<float> tops, bottoms;
};
