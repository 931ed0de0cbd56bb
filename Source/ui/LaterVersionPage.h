#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ModernLookAndFeel;

// A page that holds the place of a window whose content comes with a later version: a title and
// one line saying so, in the current palette.
class LaterVersionPage : public juce::Component
{
public:
    // Both texts are English source texts; they are translated when painted.
    LaterVersionPage (ModernLookAndFeel& lookAndFeel, juce::String title, juce::String message);

    void paint (juce::Graphics&) override;

    const juce::String& getTitle() const { return title; }

private:
    ModernLookAndFeel& lookAndFeel;
    juce::String title, message;
};
