/*
 * Builds the inputs for frame tests, draws frames into memory and compares their pixels. A test
 * starts from a bare project, writes the pictures it needs into a temporary folder, has a renderer
 * draw one moment through drawnFrame, and then compares whole images or single colours. Images are
 * made with the software type, so the pixels lie in ordinary memory and can be read back directly.
 * Failed checks in the helpers are reported without stopping the test.
 */
#pragma once

// Pictures, projects and pixel probes for the frame renderer's tests.

#include "support/TempFolder.h"
#include "video/VideoFrameRenderer.h"

#include <gtest/gtest.h>

namespace videotest
{
// A project that draws its background alone: no texts, visual, bar, darkening or zoom.
inline VideoProject bareProject (VideoProject::Background background, const juce::StringArray& files = {})
{
    VideoProject p;
    p.background = background;
    p.files = files;
    p.title = {};
    p.watermark = false;
    p.showProgress = false;
    p.spectrum = VideoProject::Visual::none;
    p.dim = 0.0f;
    p.slowZoom = false;
    return p;
}

// Writes a PNG of the size, filled with the colour; paint draws over it when given.
inline juce::File writePng (const juce::File& folder, const juce::String& name, juce::Colour colour, int w = 64, int h = 48,
                            std::function<void (juce::Graphics&)> paint = {})
{
    // Memory is left uncleared because the next line fills every pixel.
    juce::Image image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), colour);
    if (paint)
    {
        // The inner scope ends the graphics context before the image is encoded.
        juce::Graphics g (image);
        paint (g);
    }
    const auto file = folder.getChildFile (name);
    juce::MemoryOutputStream bytes;
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, bytes));
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getDataSize()));
    return file;
}

inline juce::Image frameImage (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

inline juce::Image drawnFrame (const VideoFrameRenderer& r, double t, const VideoBandFrame* bands = nullptr, juce::Image into = {})
{
    // juce::Image shares its pixels between copies, so a valid image passed in is drawn over in
    // place and the caller sees the change.
    if (! into.isValid())
        into = frameImage (r.width, r.height);
    juce::Graphics g (into);
    r.drawFrame (g, t, bands);
    return into;
}

inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    // Rows are compared one by one because a line may be padded in memory. Both images need the
    // same pixel format, since the byte count comes from the first.
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}

// Alpha is not compared.
inline void expectColour (juce::Colour actual, int r, int g, int b, int tolerance, const juce::String& where)
{
    EXPECT_NEAR (actual.getRed(), r, tolerance) << where;
    EXPECT_NEAR (actual.getGreen(), g, tolerance) << where;
    EXPECT_NEAR (actual.getBlue(), b, tolerance) << where;
}
} // namespace videotest
