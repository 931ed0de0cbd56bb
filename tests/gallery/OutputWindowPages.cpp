// The output window in both orientations, before any frame and with a test card presented, as it
// opens on the gallery's screen: at its default place, fitted to the screen. It shows no text (its
// title is the window manager's).

#include "Gallery.h"

#include "camera/GpuDevice.h"
#include "camera/ui/OutputWindow.h"

#include <cstring>

namespace
{
// Colour bars over a grey ramp, a grid of one-pixel lines and a circle: thin lines and hard edges
// show how the frame is scaled into the window.
mrcam::FrameRef testCard (int w, int h)
{
    juce::Image card (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    {
        juce::Graphics g (card);
        const juce::Colour bars[] = { juce::Colour (0xffc0c0c0), juce::Colour (0xffc0c000), juce::Colour (0xff00c0c0),
                                      juce::Colour (0xff00c000), juce::Colour (0xffc000c0), juce::Colour (0xffc00000),
                                      juce::Colour (0xff0000c0) };
        const int barHeight = h * 2 / 3;
        for (int i = 0; i < 7; ++i)
        {
            g.setColour (bars[i]);
            g.fillRect (w * i / 7, 0, w * (i + 1) / 7 - w * i / 7, barHeight);
        }
        g.setGradientFill (
            juce::ColourGradient (juce::Colours::black, 0.0f, 0.0f, juce::Colours::white, (float) w, 0.0f, false));
        g.fillRect (0, barHeight, w, h - barHeight);
        g.setColour (juce::Colours::white.withAlpha (0.8f));
        for (int x = 0; x < w; x += 120)
            g.fillRect (x, 0, 1, h);
        for (int y = 0; y < h; y += 120)
            g.fillRect (0, y, w, 1);
        const float radius = (float) juce::jmin (w, h) * 0.35f;
        g.drawEllipse ((float) w / 2 - radius, (float) h / 2 - radius, radius * 2, radius * 2, 6.0f);
    }
    auto frame = std::make_shared<mrcam::Frame> (mrcam::FrameFormat::bgra, w, h);
    const juce::Image::BitmapData pixels (card, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < h; ++y)
        std::memcpy (frame->writablePlane (0) + (std::ptrdiff_t) y * frame->stride (0), pixels.getLinePointer (y),
                     (size_t) w * 4);
    frame->markFilled();
    return { frame, w, h };
}

// Holds the window for the page's life; the page itself is the gallery's background behind it.
class OutputWindowPage : public juce::Component
{
public:
    OutputWindowPage (bool landscapeWindow, bool withCard) : landscape (landscapeWindow), card (withCard) {}

    void open()
    {
        window.show (landscape);
        if (card)
            window.present (testCard (landscape ? 1920 : 1080, landscape ? 1080 : 1920));
    }

    juce::Component* shown() { return window.state().component(); }

private:
    bool landscape, card;
    mrcam::lx::GpuDevice device;
    mrcam::lx::OutputWindow window { &device };
};

gallery::Page outputWindowPage (bool landscape, bool withCard)
{
    auto content = std::make_unique<OutputWindowPage> (landscape, withCard);
    auto* page = content.get();
    gallery::Page p (std::move (content));
    p.afterShown = [page] { page->open(); };
    p.capture = [page] { return page->shown(); };
    return p;
}
} // namespace

// On the gallery's 1280 x 800 screen: landscape 1216 x 684 at (0, 0), portrait 428 x 760 at (100, 0);
// the pages leave 48 (landscape) and 24 pixels of the gallery's background beyond its right and
// bottom edges.
MIREL_GALLERY_PAGE_NEUTRAL ("camera/output-window-landscape", 1264, 732)
{
    return outputWindowPage (true, true);
}

MIREL_GALLERY_PAGE_NEUTRAL ("camera/output-window-landscape-empty", 1264, 732)
{
    return outputWindowPage (true, false);
}

MIREL_GALLERY_PAGE_NEUTRAL ("camera/output-window-portrait", 552, 784)
{
    return outputWindowPage (false, true);
}

MIREL_GALLERY_PAGE_NEUTRAL ("camera/output-window-portrait-empty", 552, 784)
{
    return outputWindowPage (false, false);
}
