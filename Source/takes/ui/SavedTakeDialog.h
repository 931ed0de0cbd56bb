#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class ModernLookAndFeel;

// Shown after a take has been saved to its folder: the take's name (renaming it renames the
// folder), a short list of what to do next, "Delete this take" and "Close". Every choice goes
// to a callback with the current folder; the caller sets the width, the height follows from the
// layout, and the dialog never closes its host.
class SavedTakeDialog : public juce::Component
{
public:
    struct Action
    {
        int id = 0;               // passed to onAction
        int icon = 0;
        juce::String title, subtitle;
        juce::Rectangle<int> bounds;
    };

    // Action ids.
    enum { makeVideo = 1, seeTake = 2, openFolder = 3 };
    // Parts under the mouse besides the action rows (0 and up).
    enum { noPart = -1, savePart = 100, deletePart = 101, closePart = 102 };

    // With videoFirst the video action leads the list, otherwise "See the take" does.
    SavedTakeDialog (ModernLookAndFeel* lookAndFeel, const juce::File& takeFolder, bool videoFirst);
    ~SavedTakeDialog() override;

    // Renames the take folder to the edited name; false (with the reason in the status line) when
    // it did not happen.
    bool renameTake();
    // The editor's text, trimmed, differs from the folder's current name.
    bool nameEdited() const;
    // The part under the point: "Save name", "Delete this take", "Close", else an action row.
    int partAt (juce::Point<int> position) const;
    void setStatus (const juce::String& text, bool isError);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void (const juce::File& oldFolder, const juce::File& newFolder)> onRenamed;
    std::function<void (int actionId, const juce::File& takeFolder)> onAction;
    std::function<void (const juce::File& takeFolder)> onDelete;
    std::function<void()> onClose;

    const juce::File& getTakeFolder() const { return takeFolder; }
    const std::vector<Action>& getActions() const { return actions; }
    juce::TextEditor& getNameEditor() { return nameEditor; }
    const juce::String& getStatusText() const { return statusText; }
    bool isStatusError() const { return statusIsError; }
    int getHover() const { return hover; }

    juce::Rectangle<int> getLabelBounds() const { return labelBounds; }
    juce::Rectangle<int> getSaveBounds() const { return saveBounds; }
    juce::Rectangle<int> getStatusBounds() const { return statusBounds; }
    juce::Rectangle<int> getDeleteBounds() const { return deleteBounds; }
    juce::Rectangle<int> getCloseButtonBounds() const { return closeButtonBounds; }
    int getSeparatorY() const { return separatorY; }

private:
    void paintActionRow (juce::Graphics&, const Action&, bool first, bool hovered) const;
    void paintIconButton (juce::Graphics&, juce::Rectangle<int> bounds, int icon, const juce::String& label,
                          juce::Colour colour) const;

    ModernLookAndFeel* lookAndFeel;
    juce::File takeFolder;
    std::vector<Action> actions;
    juce::TextEditor nameEditor;
    juce::String statusText, nameAtStatus;
    bool statusIsError = false;
    juce::Rectangle<int> labelBounds, saveBounds, statusBounds, deleteBounds, closeButtonBounds;
    int separatorY = 0;
    int hover = noPart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavedTakeDialog)
};
