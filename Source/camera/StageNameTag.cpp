/*
 * Draws a guest's name into a new image that is as wide as the text needs, within fixed limits.
 */
#include "camera/StageNameTag.h"

#include <cmath>

namespace mrcam
{
juce::Image renderNameTag (const juce::String& name)
{
    // The default sans-serif bold, which the program's look-and-feel resolves to its embedded face.
    const juce::Font font (juce::Font::getDefaultSansSerifFontName(), "Bold", 40.0f);
    const int textWidth = (int) std::ceil (font.getStringWidthFloat (name));
    // The 44 extra pixels leave 22 on each side of the text; a name too long for 900 pixels is
    // ended with an ellipsis by drawText.
    const int width = juce::jlimit (80, 900, textWidth + 44);
    constexpr int height = 64;

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setColour (juce::Colour (0x99000000));
    g.fillRoundedRectangle (2.0f, 2.0f, (float) width - 4.0f, 60.0f, 18.0f);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (name, 0, 0, width, height, juce::Justification::centred, true);
    return image;
}
} // namespace mrcam
