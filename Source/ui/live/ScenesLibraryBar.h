#pragma once

#include "ui/live/ScenesView.h"

namespace mrlive
{
// The one-line state of the scene library over the tiles, with the basic-pack button (download or
// stop) and the catalogue check. Derives everything afresh from the library at each refresh.
class ScenesView::LibraryBar : public kit::Row, private juce::Timer
{
public:
    explicit LibraryBar (LiveContext& context);
    ~LibraryBar() override;

    void refresh();
    int heightForWidth (int width) const;
    int getPreferredHeight (int width) override { return heightForWidth (width); }

    void resized() override;
    void paint (juce::Graphics& g) override;

    // The basic pack's missing size for the text: bytes / 1,048,576, at least 1, as "%g".
    static juce::String megabytesText (juce::int64 bytes);

    kit::Btn primaryButton;
    kit::Btn checkButton;
    juce::String statusText;
    juce::Rectangle<int> textArea;
    bool isError = false;

private:
    void timerCallback() override;
    void primaryClicked();
    void placeParts();
    bool landscape() const;

    LiveContext* context;

    JUCE_DECLARE_NON_COPYABLE (LibraryBar)
};
} // namespace mrlive
