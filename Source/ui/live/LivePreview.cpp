/*
 * Draws the active scene's picture in a rounded frame fitted to the component, with an optional
 * badge on top. A timer only asks for repaints; the image is fetched inside paint through the
 * replaceable picture function, so nothing is kept between frames. Layout and painting both take
 * their shape from aspect, which follows the scene active at that moment.
 */
#include "ui/live/LivePreview.h"

#include "ModernLookAndFeel.h"
#include "ui/KitDrawing.h"
#include "ui/ShownOnScreen.h"
#include "ui/live/LiveContext.h"

namespace mrlive
{
LivePreview::LivePreview (LiveContext& liveContext, int sizeLimit) : context (liveContext), size (sizeLimit)
{
    setInterceptsMouseClicks (false, false);
    picture = [this] (int pixels) {
        return context.engine != nullptr ? context.engine->getPreviewImage (pixels) : juce::Image();
    };
    startTimer (66);
}

LivePreview::~LivePreview()
{
    stopTimer();
}

float LivePreview::aspect() const
{
    // With no scenes the frame is portrait. Otherwise activeIndex must be a valid index, as it is
    // not checked here.
    const bool landscape = ! context.scenes.empty() && context.scenes[(size_t) context.activeIndex].landscape != 0;
    return landscape ? 16.0f / 9.0f : 9.0f / 16.0f;
}

int LivePreview::getPreferredHeight (int width)
{
    const float a = aspect();
    // A landscape picture may be twice as wide as the limit. For size 200 and width 500, landscape
    // gives 400 / (16/9) = 225 and portrait 200 / (9/16), rounded to 356.
    const int limit = a > 1.0f ? 2 * size : size;
    return juce::roundToInt ((float) juce::jmin (width, limit) / a);
}

void LivePreview::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight(), a = aspect();
    juce::Rectangle<float> r;
    if (W > 0.0f && H > 0.0f && a > 0.0f)
    {
        float w = W, h = W / a;
        // Full width is tried first; if that is too high, the height decides and the frame is
        // centred sideways.
        if (h > H)
        {
            h = H;
            w = H * a;
        }
        r = { W / 2.0f - w / 2.0f, H / 2.0f - h / 2.0f, w, h };
    }

    const auto& pal = context.lookAndFeel.palette;
    {
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path frame;
        frame.addRoundedRectangle (r, 10.0f);
        g.reduceClipRegion (frame);
        g.setColour (juce::Colour (0xFF0B0E16));
        g.fillPath (frame);

        // Asks for twice the frame's height in pixels, which leaves detail for high-density
        // displays.
        const auto image = picture != nullptr ? picture (juce::roundToInt (2.0f * r.getHeight())) : juce::Image();
        if (image.isValid())
            g.drawImage (image, r, juce::RectanglePlacement::fillDestination | juce::RectanglePlacement::centred);
        else if (! r.isEmpty())
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
            g.setFont (juce::Font (11.5f));
            g.drawFittedText (TRANS ("Preparing the picture..."), r.reduced (10.0f).toNearestInt(),
                              juce::Justification::centred, 2);
        }
    }
    g.setColour (pal.cardBorder);
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                            juce::jmax (r.getHeight() - 1.0f, 0.0f), 10.0f, 1.0f);
    if (badgeText.isNotEmpty())
        drawOverlayBadges (g, pal, r, juce::StringArray (badgeText), badgeLive);
}

void LivePreview::timerCallback()
{
    // A hidden preview skips the repaint and so does not ask for images either.
    if (isShownOnScreen (*this))
        repaint();
}
} // namespace mrlive
