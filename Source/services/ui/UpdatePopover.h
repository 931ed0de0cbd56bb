#pragma once

#include "ui/HeaderPopover.h"

#include <functional>

// The update button's popover: the offered and the running version, up to three highlights of
// the release, and "Update now", "Later" and "See what's new".
class UpdatePopover : public HeaderPopover
{
public:
    struct Info
    {
        juce::String version, currentVersion;
        juce::int64 sizeBytes = 0; // 0 or less: unknown
        juce::StringArray highlights;
    };

    enum Part
    {
        none = 0,
        closePart = 1,
        updateNowPart = 2,
        laterPart = 3,
        whatsNewPart = 4
    };

    explicit UpdatePopover (ModernLookAndFeel& owner) : HeaderPopover (owner) {}

    int getPopoverWidth() override { return 320; }
    int getContentHeight (int availableHeight) override;
    void paintContent (juce::Graphics& g, juce::Rectangle<int> card) override;
    juce::Colour getOutlineColour() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;

    // "1 KB" .. "24 MB"; empty for an unknown size.
    static juce::String sizeText (juce::int64 bytes);
    static juce::String hintText();

    Info info;
    std::function<void()> onUpdateNow, onSeeWhatsNew;

    juce::Rectangle<int> getPartBounds (int part) const;
    int getHoveredPart() const { return hovered; }

private:
    int partAt (juce::Point<int> p) const;

    juce::Rectangle<int> closeBounds, updateBounds, laterBounds, whatsNewBounds;
    int hovered = none;

    JUCE_DECLARE_NON_COPYABLE (UpdatePopover)
};
