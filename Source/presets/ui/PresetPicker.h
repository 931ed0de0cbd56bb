#pragma once

#include "presets/PresetPickerEntry.h"
#include "ui/HeaderPopover.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>

// Lower-cases the text without regard to the locale and drops Vietnamese accents, so that
// plain letters match accented ones.
juce::String foldVietnameseForSearch (const juce::String& text);

// The favourite star (icon 148) fitted to the area: filled and outlined, or outlined only.
void drawPresetStar (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool filled);

// The searchable, grouped preset list that drops down from a header button. Its callers fill
// Entry records and get the chosen entry's index word back.
class PresetPicker : public HeaderPopover, private juce::ScrollBar::Listener
{
public:
    // One list entry.
    using Entry = PresetPickerEntry;

    // Texts and switches; an empty text means the translated default.
    struct Labels
    {
        juce::String placeholder, emptyFavourites, noMatch; // noMatch: "%1" = the search text
        juce::StringArray groupNames;                       // groups 0 to 4
        bool showSaveFooter = true;
        bool editableUserGroup = true;
        bool showNewBadge = true;
    };

    struct Row
    {
        int kind = 0; // 0 group title, 1 entry, 2 message
        int group = 0;
        int entry = -1;
        int y = 0, height = 0, nameHeight = 0, detailHeight = 0;
    };

    enum Target
    {
        noTarget = 0,
        rowTarget = 1,
        starTarget = 2,
        renameTarget = 3,
        deleteTarget = 4,
        footerTarget = 5
    };

    class SearchField : public juce::TextEditor
    {
    public:
        bool keyPressed (const juce::KeyPress& key) override;
        std::function<bool (const juce::KeyPress&)> onKey;
    };

    explicit PresetPicker (ModernLookAndFeel& owner);
    ~PresetPicker() override;

    void setLabels (const Labels& labels);
    void setItems (std::vector<Entry> entries, int selectedIndex);

    std::function<void (int)> onChoose;
    std::function<void (const juce::String&)> onToggleFavourite, onRename, onDelete;
    std::function<void()> onSaveCurrent;

    int getPopoverWidth() override;
    int getContentHeight (int availableHeight) override;
    void paintContent (juce::Graphics& g, juce::Rectangle<int> cardArea) override;
    void popoverShown() override;

    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    void rebuildRows();
    void moveHighlight (int direction);
    void chooseRow (int row);
    void scrollRowIntoView (int row);

    const std::vector<Row>& getRows() const { return rows; }
    const std::vector<Entry>& getEntries() const { return entries; }
    int getHighlightedRow() const { return highlighted; }
    int getHoverTarget() const { return hover; }
    int getListHeight() const { return listHeight; }
    int getScrollOffset() const { return offset; }
    int getRowsTotalHeight() const;
    // The row's top in the picker's coordinates.
    int rowTop (int row) const { return rows[(size_t) row].y - offset + listTop; }
    juce::String messageText (int group) const;
    juce::String groupTitle (int group) const;
    SearchField& getSearchField() { return search; }
    juce::ScrollBar& getScrollBar() { return scrollBar; }

    static constexpr int listTop = 57;

private:
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;
    void layoutRows();
    void updateTarget (juce::Point<int> p);
    bool editableRow (const Row& r) const;
    juce::String trimmedQuery() const { return search.getText().trim(); }
    void applySearchColours();

    std::vector<Entry> entries;
    std::vector<Row> rows;
    Labels labels;
    int selected = 0;
    int highlighted = -1;
    int hover = noTarget;
    int offset = 0;
    int listHeight = 40;
    bool queryEmpty = true;
    SearchField search;
    juce::ScrollBar scrollBar { true };

    JUCE_DECLARE_NON_COPYABLE (PresetPicker)
};
