/*
 * Builds the rename box: a text editor beside a button, both ending in save(), plus the focus
 * handling that puts the caret in the name.
 */
#include "ui/QuickDialogs.h"

#include "I18n.h"

namespace QuickDialogs
{
RenameBox::RenameBox (ModernLookAndFeel* lf, juce::String initialText, std::function<void (juce::String)> save,
                      int maxLength)
    : lookAndFeel (lf), onSave (std::move (save))
{
    editor.setFont (juce::Font (15.0f, juce::Font::plain));
    editor.setJustification (juce::Justification::centredLeft);
    editor.setIndents (10, 0);
    editor.setInputRestrictions (maxLength);
    // Passing false sends no change message, so filling in the initial text does not count as an
    // edit.
    editor.setText (initialText, false);
    editor.setSelectAllWhenFocused (true);
    editor.setEscapeAndReturnKeysConsumed (false);
    editor.onReturnKey = [this] { this->save(); };
    saveButton.setButtonText (TRANS ("Save"));
    saveButton.onClick = [this] { this->save(); };
    addAndMakeVisible (editor);
    addAndMakeVisible (saveButton);
    setSize (420, 44);
    editor.onTextChange = [this] { edited = true; };
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

// The desktop keeps a raw listener pointer, so it must be removed before the box goes.
RenameBox::~RenameBox() { juce::Desktop::getInstance().removeFocusChangeListener (this); }

// A window that takes the focus itself (its own window getting it from the server late, after the
// name had it) hands it on to the name, until the name is edited.
void RenameBox::globalFocusChanged (juce::Component* focused)
{
    if (! edited && focused != nullptr && focused->isParentOf (this) && isShowing())
        editor.grabKeyboardFocus();
}

void RenameBox::save()
{
    if (onSave)
        onSave (editor.getText());
}

void RenameBox::resized()
{
    // At 420 by 44 the button gets x 330 and width 90, and the editor width 320; the jmin and jmax
    // calls keep sizes from going negative.
    const int w = getWidth(), h = getHeight();
    const int b = juce::jmin (juce::jmax (w, 0), 90);
    saveButton.setBounds (w - b, 4, b, juce::jmax (h - 8, 0));
    editor.setBounds (0, 4, (w - b) - juce::jmin (w - b, 10), juce::jmax (h - 8, 0));
}

void RenameBox::parentHierarchyChanged()
{
    // The focus grab waits for the message loop; the safe pointer covers a box deleted before
    // then.
    juce::Component::SafePointer<juce::TextEditor> target (&editor);
    juce::MessageManager::callAsync ([target] {
        if (target != nullptr)
            target->grabKeyboardFocus();
    });
}
} // namespace QuickDialogs
