/*
 * Draws the words of a video frame: branding, title, intro, performer line and score pill, placed
 * by the renderer's layout. drawTexts runs them in that order and leaves out a part whose box has
 * no width or height. Title, intro and performer go through drawTextBlock or drawShadowedLine,
 * which paint a dark copy slightly lower and then the text over it. The drawing runs under
 * videoTextMutex; the helpers lock it again inside drawTexts, so it must let one thread lock it
 * twice.
 */
#include "video/VideoFrameRenderer.h"

#include "services/ServiceAddress.h"
#include "video/VideoFonts.h"

#include <cmath>

namespace
{
// In the default rounding mode a half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4.
float roundHalfEven (float v) { return std::nearbyint (v); }

// Position and size are rounded separately, so a shadow and its text get boxes of the same size
// even though they sit at different heights.
juce::Rectangle<int> wholePixels (juce::Rectangle<float> r)
{
    return { (int) roundHalfEven (r.getX()), (int) roundHalfEven (r.getY()), (int) roundHalfEven (r.getWidth()),
             (int) roundHalfEven (r.getHeight()) };
}

juce::Colour black (juce::uint8 alpha) { return juce::Colour ((juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 0, alpha); }
juce::Colour white (juce::uint8 alpha) { return juce::Colour ((juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 255, alpha); }
} // namespace

void drawTextBlock (const VideoFrameRenderer& renderer, juce::Graphics& g, const juce::String& text, const juce::Font& font,
                    juce::Rectangle<float> area, float linePitch, float alpha)
{
    // Written as negated tests so that a NaN size or alpha is rejected too.
    if (! (area.getWidth() > 0.0f && area.getHeight() > 0.0f) || ! (alpha > 0.0f))
        return;
    const VideoTextLock lock (videoTextMutex());
    const bool left = renderer.layout.centred;
    const auto shadow = makeVideoTextLayout (text, font, black (videoAlphaByte (alpha * 0.45f)), area.getWidth(), left, linePitch);
    shadow.draw (g, area.translated (0.0f, renderer.shortSide() * 0.004f));
    const auto lines = makeVideoTextLayout (text, font, white (videoAlphaByte (alpha)), area.getWidth(), left, linePitch);
    lines.draw (g, area);
}

void drawShadowedLine (const VideoFrameRenderer& renderer, juce::Graphics& g, const juce::String& text, const juce::Font& font,
                       juce::Rectangle<float> area, juce::Colour colour, juce::Justification justification)
{
    const VideoTextLock lock (videoTextMutex());
    g.setFont (font);
    g.setColour (black (videoAlphaByte ((float) colour.getAlpha() / 255.0f * 0.45f)));
    // One line, squeezed to no less than 0.7 of its width before it is shortened. Both calls use
    // the same limits, so shadow and text match.
    g.drawFittedText (text, wholePixels (area.translated (0.0f, renderer.shortSide() * 0.004f)), justification, 1, 0.7f);
    g.setColour (colour);
    g.drawFittedText (text, wholePixels (area), justification, 1, 0.7f);
}

void VideoFrameRenderer::drawTexts (juce::Graphics& g, double t) const
{
    const auto shown = [] (juce::Rectangle<float> r) { return r.getWidth() > 0.0f && r.getHeight() > 0.0f; };
    const VideoTextLock lock (videoTextMutex());
    if (shown (layout.brand))
        drawBranding (g);

    // A true layout.centred starts the line at the left of its box; false centres it. The score
    // pill and the branding follow the same choice.
    const auto J = layout.centred ? juce::Justification::centredLeft : juce::Justification::centred;
    drawTextBlock (*this, g, project.title, titleFont (project, layout.titleSize), layout.title, layout.titleLine, 1.0f);

    // introSeconds 0 keeps the intro up throughout. Otherwise it fades over its last 0.6 s: with 6
    // s it is full until 5.4, has half the alpha at 5.7 and reaches 0 at 6, where drawTextBlock
    // draws nothing.
    float introAlpha = 0.9f;
    if (project.introSeconds != 0.0)
        introAlpha = 0.9f * (float) juce::jlimit (0.0, 1.0, (project.introSeconds - t) / 0.6);
    drawTextBlock (*this, g, project.intro, videoFont (layout.introSize, false), layout.intro, layout.introLine, introAlpha);

    if (shown (layout.performer))
        drawShadowedLine (*this, g, juce::String (juce::CharPointer_UTF8 ("Th\xe1\xbb\x83 hi\xe1\xbb\x87n: ")) + project.performer.trim(), videoFont (layout.performerSize, false),
                          layout.performer, white (0xeb), J);

    if (shown (layout.score))
    {
        const auto& r = layout.score;
        const auto font = videoFont (layout.scoreSize, true);
        const float P = shortSide() * 0.05f + font.getStringWidthFloat (scoreCaption);
        const float x = layout.centred ? r.getX() : r.getX() + r.getWidth() * 0.5f - P * 0.5f;
        const juce::Rectangle<float> pill (x, r.getY(), P, r.getHeight());
        g.setColour (black (0x66));
        g.fillRoundedRectangle (pill, r.getHeight() * 0.5f);
        g.setColour (juce::Colour (0xfffde047));
        g.setFont (font);
        g.drawText (scoreCaption, pill, juce::Justification::centred, false);
    }
}

void VideoFrameRenderer::drawBranding (juce::Graphics& g) const
{
    const auto B = layout.brand;
    const VideoTextLock lock (videoTextMutex());
    // Apart from the outline o, these measures follow the pill's height: h = 40 gives a text size
    // of 20, end padding of 19 and a gap of 15.
    const float h = B.getHeight(), c = h * 0.5f, e = c * 0.95f, gap = c * 0.75f, o = std::max (shortSide() * 0.001f, 1.0f);
    const auto bold = videoFont (c, true), regular = videoFont (c, false);
    const juce::String address (productWebDomain);
    // a includes the space after the first word, so the second word, drawn in another colour, can
    // start right at that offset.
    const float a = bold.getStringWidthFloat ("Mirel "), n = bold.getStringWidthFloat ("Mirel Studio");
    const float u = regular.getStringWidthFloat (address);
    const float P = n + u + 2.0f * gap + 2.0f * e;
    const float x = layout.centred ? B.getX() : B.getX() + B.getWidth() * 0.5f - P * 0.5f;

    g.setColour (black (0x4c));
    g.fillRoundedRectangle (x, B.getY(), P, h, c);
    g.setColour (white (0x29));
    // The stroke is centred on its path, so an inset of half its width keeps it inside the pill.
    g.drawRoundedRectangle (x + o * 0.5f, B.getY() + o * 0.5f, std::max (P - o, 0.0f), std::max (h - o, 0.0f), c, o);

    g.setFont (bold);
    g.setColour (juce::Colour (0xf2f8fafc));
    g.drawText ("Mirel ", juce::Rectangle<float> (x + e, B.getY(), a + 2.0f, h), juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (0xf200d2ff));
    g.drawText ("Studio", juce::Rectangle<float> (x + e + a, B.getY(), n - a + 2.0f, h), juce::Justification::centredLeft, false);

    g.setColour (white (0x4c));
    g.fillRect (juce::Rectangle<float> (x + e + n + gap - o * 0.5f, B.getY() + 0.55f * c, o, 0.9f * c));

    g.setFont (regular);
    g.setColour (white (0xb8));
    g.drawText (address, juce::Rectangle<float> (x + e + n + 2.0f * gap, B.getY(), u + 2.0f, h), juce::Justification::centredLeft, false);
}
