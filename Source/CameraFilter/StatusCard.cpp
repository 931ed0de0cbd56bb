#include "CameraFilter/StatusCard.h"

#include "CameraFilterFonts.h"

#include <cstring>
#include <mutex>
#include <new>

namespace mrcam::ds
{
namespace
{
const juce::Typeface::Ptr& cardFace (bool bold)
{
    static const juce::Typeface::Ptr semiBold = juce::Typeface::createSystemTypefaceFor (
        CameraFilterFonts::BeVietnamProSemiBold_ttf, size_t (CameraFilterFonts::BeVietnamProSemiBold_ttfSize));
    static const juce::Typeface::Ptr medium = juce::Typeface::createSystemTypefaceFor (
        CameraFilterFonts::BeVietnamProMedium_ttf, size_t (CameraFilterFonts::BeVietnamProMedium_ttfSize));
    return bold ? semiBold : medium;
}

constexpr int maxCardSide = 8192;
} // namespace

void drawCentredText (juce::Graphics& g, int width, const juce::String& text, int size, bool bold, juce::Colour colour,
                      int y)
{
    if (size < 8)
        return;
    const auto& face = cardFace (bold);
    if (face == nullptr)
        return;
    for (;;)
    {
        // The size is the character height (the em), as the card's layout gives it.
        const auto font = juce::Font (face).withPointHeight (float (size));
        if (font.getStringWidthFloat (text) <= float (width * 92 / 100) || 9 * size < 80)
        {
            g.setColour (colour);
            g.setFont (font);
            g.drawSingleLineText (text, width / 2, y, juce::Justification::horizontallyCentred);
            return;
        }
        size = size * 9 / 10;
    }
}

bool drawStatusCard (int width, int height, std::vector<std::uint8_t>& bgra)
{
    if (width < 1 || height < 1 || width > maxCardSide || height > maxCardSide)
        return false;
    // The card's faces load their glyphs on first use with no lock of their own: the PipeWire node
    // and each loopback device draw cards on threads of their own.
    static std::mutex drawing;
    const std::lock_guard<std::mutex> lock (drawing);
    try
    {
        bgra.resize (std::size_t (width) * std::size_t (height) * 4);
        juce::Image image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xFF0A0E16));
            const int m = std::min (width, height);
            drawCentredText (g, width, "Mirel Camera", m * 96 / 1080, true, juce::Colour (0xFF38BDF7), height * 47 / 100);
            const int s = m * 46 / 1080;
            drawCentredText (g, width,
                             juce::String (juce::CharPointer_UTF8 (
                                 "M\xe1\xbb\x9f Mirel Studio \xe2\x80\xba Livestream \xc4\x91\xe1\xbb\x83 ph\xc3\xa1t h\xc3\xacnh")),
                             s, false, juce::Colour (0xFFF2F5FA), height * 53 / 100 + s / 2);
        }
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        for (int row = 0; row < height; ++row)
        {
            auto* out = bgra.data() + std::size_t (row) * std::size_t (width) * 4;
            std::memcpy (out, pixels.getLinePointer (row), std::size_t (width) * 4);
            for (int x = 0; x < width; ++x)
                out[4 * x + 3] = 255;
        }
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

bool prepareStatusCard (PixelFormat format, int width, int height, std::vector<std::uint8_t>& card)
{
    std::vector<std::uint8_t> bgra;
    if (! drawStatusCard (width, height, bgra))
        return false;
    try
    {
        if (format == PixelFormat::rgb32)
        {
            card = std::move (bgra);
            return true;
        }
        std::vector<std::uint8_t> nv12 (imageBytesOf (PixelFormat::nv12, width, height));
        if (! bgraToNv12 (bgra.data(), 4 * width, width, height, nv12.data()))
            return false;
        if (format == PixelFormat::nv12)
        {
            card = std::move (nv12);
            return true;
        }
        card.resize (imageBytesOf (format, width, height));
        nv12ToYuy2 (nv12.data(), nv12.data() + std::size_t (width) * std::size_t (height), width, height, card.data(),
                    strideOf (format, width));
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}
} // namespace mrcam::ds
