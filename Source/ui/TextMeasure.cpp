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

juce::String separator()
{
    return juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "));
}
} // namespace textmeasure
