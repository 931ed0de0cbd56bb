/*
 * Small stateless helpers that measure text against a font, write half steps as signed text and
 * filter device names.
 */
#include "ui/TextFunctions.h"

#include "ui/KitText.h"

#include <cmath>
#include <cstdlib>

int countTextLines (const juce::String& text, const juce::Font& font, float width)
{
    if (text.isEmpty())
        return 0;
    const auto layout = mrlive::kit::makeTextLayout (text, font, width, juce::Justification::topLeft, juce::Colours::black);
    return juce::jmax (1, layout.getNumLines());
}

juce::String halfStepText (int halves)
{
    if (halves == 0)
        return "0";
    // Widened to 64 bits before taking the magnitude, because that of the lowest int does not fit
    // in an int.
    const long long magnitude = std::llabs ((long long) halves);
    juce::String text (halves > 0 ? "+" : "-");
    text << juce::String ((juce::int64) (magnitude / 2));
    // The sign is already written, so -1 reads "-0.5" although its whole part is 0.
    if (magnitude % 2 != 0)
        text << ".5";
    return text;
}

juce::StringArray withoutMusicTapDevice (const juce::StringArray& names)
{
    juce::StringArray kept;
    for (auto& name : names)
        if (! name.startsWith ("Mirel Music Tap"))
            kept.add (name);
    return kept;
}

int ceilTextWidth (const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}
