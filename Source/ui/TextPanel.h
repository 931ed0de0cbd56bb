#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A rich-text block that sets its own height: on every layout it wraps the text at its width
// and becomes the text's height (rounded up) plus 4, keeping its position and width.
class TextPanel : public juce::Component
{
public:
    explicit TextPanel (juce::AttributedString text);

    void resized() override;
    void paint (juce::Graphics&) override;
    const juce::AttributedString& getText() const { return text; }

private:
    juce::AttributedString text;
    juce::TextLayout layout;
};
