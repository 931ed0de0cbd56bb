#pragma once

#include <juce_graphics/juce_graphics.h>

namespace mireltest
{
// A camera's view of a drawn room: 300 coloured blocks and a window of 1.5-pixel vertical blinds
// on a 1280 x 720 stage, seen width x height (scaled to fit), panned panX stage pixels to the
// right, with light noise (+-noise levels from noiseSeed) and every channel raised by brighten
// (0..1). Channels stay within 20..220 before the raise and the noise, so a raise up to 0.1 clips nothing.
inline juce::Image roomPicture (int width, int height, float panX = 0.0f, int noiseSeed = 1, float brighten = 0.0f,
                                int noise = 6, juce::Image::PixelFormat format = juce::Image::ARGB)
{
    juce::Image picture (format, width, height, true, juce::SoftwareImageType());
    {
        juce::Graphics g (picture);
        g.addTransform (juce::AffineTransform::translation (-panX, 0.0f).scaled ((float) width / 1280.0f,
                                                                                 (float) height / 720.0f));
        g.setColour (juce::Colour (0xFF786450));
        g.fillRect (-200.0f, -10.0f, 1700.0f, 740.0f);
        juce::Random random (4242);
        const auto channel = [&random] { return (juce::uint8) (20 + random.nextInt (201)); };
        for (int i = 0; i < 300; ++i)
        {
            const float x = -150.0f + random.nextFloat() * 1580.0f, y = -40.0f + random.nextFloat() * 760.0f;
            const float w = 12.0f + random.nextFloat() * 150.0f, h = 12.0f + random.nextFloat() * 150.0f;
            g.setColour (juce::Colour (channel(), channel(), channel()));
            g.fillRect (x, y, w, h);
        }
        g.setColour (juce::Colour (0xFFDCDCD2));
        g.fillRect (760.0f, 90.0f, 300.0f, 260.0f);
        g.setColour (juce::Colour (0xFF282832));
        for (float x = 760.0f; x < 1060.0f; x += 3.0f)
            g.fillRect (x, 90.0f, 1.5f, 260.0f);
    }
    juce::Random random (noiseSeed);
    const int lift = juce::roundToInt (brighten * 255.0f);
    juce::Image::BitmapData data (picture, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto c = data.getPixelColour (x, y);
            const auto shift = [&] (juce::uint8 v) {
                return (juce::uint8) juce::jlimit (0, 255, (int) v + lift + random.nextInt (2 * noise + 1) - noise);
            };
            data.setPixelColour (x, y, juce::Colour (shift (c.getRed()), shift (c.getGreen()), shift (c.getBlue())));
        }
    return picture;
}
} // namespace mireltest
