#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A combo box whose list the caller may replace with a chooser of its own (onShowPopup), and
// whose right-button press may do something else (onRightClick).
//
// While onShowPopup is set the box handles presses itself: JUCE's box posts a showPopup for the
// press and another for the release, and closing its list on the second one dismisses every open
// menu, the caller's chooser included. Here one left press calls the chooser once; release and
// drag never reach the framework's popup code; opening from the keyboard always calls it.
class ModalComboBox : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;

    std::function<void()> onShowPopup;
    std::function<void()> onRightClick;

    void showPopup() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void openChooser();

    int mouseDownCount = 0;
    int lastShownCount = -1;
    bool pressActive = false;
};
