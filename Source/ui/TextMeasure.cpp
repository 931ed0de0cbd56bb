/*
 * Measures and splits text using the font's widths and the kit's text layout, keeping no state
 * between calls.
 */
#include "ui/TextMeasure.h"

#include "ui/KitText.h"

#include <cmath>

namespace textmeasure
{
int lineCount (const juce::String& text, const juce::Font& font, int width)
{
    if (text.isEmpty())
        return 0;
    if (width <= 0)
        return 1;
    const auto layout = mrlive::kit::makeTextLayout (text, font, (float) width, juce::Justification::topLeft,
                                                     juce::Colours::black);
    return juce::jmax (1, layout.getNumLines());
}

int width (const juce::String& text, const juce::Font& font)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}

std::pair<juce::String, juce::String> breakLine (const juce::String& text, const juce::Font& font, float width)
{
    if (font.getStringWidthFloat (text) <= width)
        return { text, {} };
    int cut = -1;
    for (int at = text.indexOfChar (' '); at >= 0; at = text.indexOfChar (at + 1, ' '))
    {
        // A leading space leaves nothing before it and is skipped, so a cut never gives an empty
        // first line.
        const auto head = text.substring (0, at).trimEnd();
        if (head.isEmpty())
            continue;
        // The first usable space is accepted even when its head is too wide, so an overlong first
        // word still gets its own line; a later space replaces it only while its head fits.
        if (cut >= 0 && font.getStringWidthFloat (head) > width)
            break;
        cut = at;
    }
    if (cut < 0)
        return { text, {} };
    return { text.substring (0, cut).trimEnd(), text.substring (cut).trimStart() };
}

juce::String separator()
{
    return juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "));
}
} // namespace textmeasure
