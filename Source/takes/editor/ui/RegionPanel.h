#pragma once

#include "ModernLookAndFeel.h"
#include "takes/TakeEdit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The four values of one take region (Voice, Music, Reverb, Echo) with its span, a footnote and a
// "Clear region" button. Edits a copy of the region and reports through the callbacks; storing,
// undo and closing are the opener's. With a note the sends are disabled and reported as 0.
class RegionPanel : public juce::Component
{
public:
    RegionPanel (ModernLookAndFeel& paletteOwner, const TakeEdit::Region& region, const juce::String& note);
    ~RegionPanel() override;

    std::function<void()> onBeforeChange;
    std::function<void (const TakeEdit::Region&)> onRegionChanged;
    std::function<void()> onClear;

    const TakeEdit::Region& getRegion() const { return region; }
    juce::Slider& slider (int row) { return rows[(size_t) juce::jlimit (0, 3, row)].slider; }
    juce::Rectangle<int> rowBounds (int row) const { return rows[(size_t) juce::jlimit (0, 3, row)].bounds; }
    juce::Rectangle<int> clearButton() const { return buttonArea; }
    bool isClearHovered() const { return clearHovered; }
    // The title ("Region 00:01.0 to 00:02.5") and a row's value text, translated.
    juce::String title() const;
    juce::String valueText (int row) const;
    // 01:05.3 for 65.26 s.
    static juce::String formatTime (double seconds);

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    struct Row
    {
        juce::String label;
        int icon = 0;
        bool isDb = false;
        bool enabled = true;
        juce::Slider slider;
        juce::Rectangle<int> bounds;
    };
    void changed();

    ModernLookAndFeel& host;
    TakeEdit::Region region;
    juce::String note;
    std::array<Row, 4> rows;
    juce::Rectangle<int> headerArea, noteArea, footnoteArea, buttonArea;
    bool dragging = false;
    bool clearHovered = false;

    JUCE_DECLARE_NON_COPYABLE (RegionPanel)
};
