/*
 * Declares the parts the Edit screen is put together from: the layer list, the scene strip and the
 * Ui struct that holds them along with the controls of the Properties column. The layer list works
 * from rows rebuilt out of the active scene, and its mouse handlers pass a drag from press to drop
 * through a few shared fields. Ui keeps plain pointers and bindings to controls that live in the
 * columns' stacks, so these must be reset whenever a stack is cleared.
 */
#pragma once

#include "ui/live/EditView.h"
#include "ui/live/EditViewStage.h"

namespace mrlive
{
// The layer list: what the active scene is made of, front-most at the top.
class EditView::Layers : public kit::Row
{
public:
    // Inside Layers the plain name Row means this struct, not the kit::Row base class.
    struct Row
    {
        LayerKind kind = header;
        // Index into the active scene's layers for picture rows, -1 for the rest.
        int layer = -1;
        int icon = 0;
        juce::String title, detail;
        bool hasEye = false;
        // Only dims the title; a hidden layer keeps its row.
        bool visible = true;
        bool indented = false;
    };

    Layers (LiveContext& context, EditView& view);

    std::vector<Row> buildRows();
    void addPictureRow (std::vector<Row>& rows, int layer);
    std::vector<int> rowTops (const std::vector<Row>& rows);
    int rowAt (juce::Point<int> p);
    void dropDraggedLayer();

    int getPreferredHeight (int width) override;
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    int hoveredRow = -1;
    int draggedLayer = -1;
    // Index of the row the dragged picture would land above, or -1 when there is no target.
    int dropBoundary = -1;
    bool dragging = false;

private:
    int rowHeight (const Row& row, int width) const;
    int titleHeight (const Row& row, int width) const;
    int detailHeight (const Row& row, int width) const;
    int textWidth (const Row& row, int width) const;
    juce::String maskSummary();

    LiveContext& context;
    EditView& view;
};

// The scene strip: scene tiles with their keys, the hint and the two save buttons.
class EditView::Strip : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit Strip (LiveContext& context);

    int sceneAt (juce::Point<int> p) const;
    void showRenameDialog (int index);
    // The right-click menu of a scene tile.
    juce::PopupMenu sceneMenu() const;
    // Tiles that fit before the buttons.
    int shownTiles() const;
    juce::Rectangle<int> tileBounds (int index) const;
    juce::Rectangle<int> hintBounds() const;

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    kit::Btn saveButton, saveAsButton;
    int hoveredScene = -1;

private:
    LiveContext& context;
};

struct EditView::Ui
{
    Ui (LiveContext& context, EditView& view);

    kit::Column layersColumn;
    kit::Column propertiesColumn;
    kit::Btn addButton;
    kit::Seg orientation;
    kit::Btn safeAreaButton;
    kit::Btn compareButton;
    Stage stage;
    Strip strip;
    Layers* layers = nullptr; // in the layers column's stack
    kit::Note* layersNote = nullptr;

    // One entry per bound control on the current page. buildProperties empties these lists and
    // refreshValues walks them to copy scene values into the controls.
    std::vector<SliderBinding> sliders;
    std::vector<ToggleBinding> toggles;
    std::vector<ChoiceBinding> choices;
    std::vector<SwatchBinding> swatches;
    kit::Note* ambientNotice = nullptr;
    kit::Row* turnOnAgainRow = nullptr;
    kit::Note* maskHint = nullptr;
    kit::Note* commentZoneNote = nullptr;
    std::vector<kit::Note*> shortcutNotes;
};
} // namespace mrlive
