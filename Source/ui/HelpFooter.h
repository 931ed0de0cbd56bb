#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class ModernLookAndFeel;

// The thin strip under a page: a one-line explanation on the left and links to pages of the web
// guide on the right. Texts are English keys, translated when painted. A click on a link opens
// its guide page with the desktop's default application. A message the strip cannot show whole
// is the footer's tooltip.
class HelpFooter : public juce::Component, public juce::TooltipClient
{
public:
    struct Link
    {
        const char* title; // English text key
        const char* slug;  // guide page
    };

    HelpFooter (ModernLookAndFeel* lookAndFeel, const char* message, std::vector<Link> links, bool showTopLine,
                int verticalOffset);

    // Hit areas of the links after the last paint, in link order (zero-wide ones do not fit).
    const std::vector<juce::Rectangle<int>>& getLinkAreas() const { return linkAreas; }
    int getHoveredLink() const { return hovered; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    // The whole message when the last paint left it out or cut it, else nothing.
    juce::String getTooltip() override;

private:
    ModernLookAndFeel* lookAndFeel;
    juce::String message;
    std::vector<Link> links;
    bool showTopLine;
    int verticalOffset;
    std::vector<juce::Rectangle<int>> linkAreas;
    int hovered = -1;
    bool messageShownWhole = true;
};
