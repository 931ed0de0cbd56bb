#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ModernLookAndFeel;

// The magnifier over the left end of the side panel's search box; clicks pass through to the box.
class SearchIcon : public juce::Component
{
public:
    explicit SearchIcon (ModernLookAndFeel& lookAndFeel);
    void paint (juce::Graphics& g) override;

private:
    ModernLookAndFeel& lookAndFeel;
};
