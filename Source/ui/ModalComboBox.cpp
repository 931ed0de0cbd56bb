#include "ui/ModalComboBox.h"

void ModalComboBox::openChooser()
{
    if (pressActive && lastShownCount == mouseDownCount)
        return;   // already shown for this press
    lastShownCount = mouseDownCount;
    if (onShowPopup)
        onShowPopup();
}

void ModalComboBox::showPopup()
{
    if (! onShowPopup)
    {
        juce::ComboBox::showPopup();
        return;
    }
    // Reached from the keyboard (or a caller): the box marked its list as open; no list of the
    // box's own is showing, so only the mark needs clearing.
    if (isPopupActive())
        hidePopup();
    openChooser();
}

void ModalComboBox::mouseDown (const juce::MouseEvent& e)
{
    ++mouseDownCount;
    pressActive = true;

    if (onRightClick && e.mods.isPopupMenu())
    {
        onRightClick();
        return;
    }

    if (! onShowPopup)
    {
        juce::ComboBox::mouseDown (e);
        return;
    }

    if (! isEnabled() || e.mods.isPopupMenu())
        return;

    // Later in the message loop, like the framework's own list, so that a menu this press
    // closes has gone first.
    const int press = mouseDownCount;
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ModalComboBox> (this), press]
    {
        if (safe != nullptr && safe->lastShownCount != press)
        {
            safe->lastShownCount = press;
            if (safe->onShowPopup)
                safe->onShowPopup();
        }
    });
    repaint();
}

void ModalComboBox::mouseDrag (const juce::MouseEvent& e)
{
    if (! onShowPopup)
        juce::ComboBox::mouseDrag (e);
}

void ModalComboBox::mouseUp (const juce::MouseEvent& e)
{
    if (! onShowPopup)
        juce::ComboBox::mouseUp (e);

    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ModalComboBox> (this)]
    {
        if (safe != nullptr)
            safe->pressActive = false;
    });
}
