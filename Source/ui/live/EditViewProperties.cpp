// The Properties column of the Edit screen: its build, the bindings of its controls to the active
// scene, and the camera and scene background pages.
#include "ui/live/EditView.h"

#include "ui/live/EditViewParts.h"
#include "ui/live/EffectWidgets.h"

namespace mrlive
{
// Returns the inner stack of the new section, already holding its heading. Rows added to it show
// in call order, and the reference is good only until the next buildProperties clears the column.
kit::Stack& EditView::addSection (const juce::String& title, bool divider)
{
    auto* section = ui->propertiesColumn.getStack().add (std::make_unique<kit::Section> (context->lookAndFeel, divider));
    section->getStack().add (std::make_unique<kit::Heading> (context->lookAndFeel, title, 46, false));
    return section->getStack();
}

// Ties a slider to a scene value through field, a function that returns a reference to it. The row
// writes through it on a change, and refreshValues reads through the same function to follow edits
// made elsewhere.
kit::SliderRow* EditView::addSlider (kit::Stack& section, const juce::String& label, double minimum, double maximum,
                                     double step, int valueStyle, std::function<float&()> field)
{
    auto* row = section.add (
        std::make_unique<kit::SliderRow> (context->lookAndFeel, label, minimum, maximum, step, valueStyle, 84));
    // Captures its own copy of field. This has to come before the move into the binding below,
    // which leaves the local one empty.
    row->onChange = [this, field] (double value) {
        field() = (float) value;
        context->sceneEdited();
    };
    ui->sliders.push_back ({ row, std::move (field) });
    return row;
}

// Works like addSlider, for a bool: the change handler writes the field and reports the edit, and
// the binding lets refreshValues set the switch.
kit::ToggleRow* EditView::addToggle (kit::Stack& section, const juce::String& title, const juce::String& detail,
                                     std::function<bool&()> field)
{
    auto* row = section.add (std::make_unique<kit::ToggleRow> (context->lookAndFeel, title, detail));
    row->onChange = [this, field] (bool on) {
        field() = on;
        context->sceneEdited();
    };
    ui->toggles.push_back ({ row, std::move (field) });
    return row;
}

kit::Btn* EditView::addButtonRow (kit::Stack& section, int icon, const juce::String& label, std::function<void()> action)
{
    auto* row = section.add (std::make_unique<kit::Fixed> (30));
    auto* button = row->own (std::make_unique<kit::Btn> (context->lookAndFeel, icon, label, 0));
    button->onClick = std::move (action);
    // Layout runs later, when the row gets its bounds, so the button's ideal width is asked for
    // each time and not stored.
    row->onLayout = [button] (juce::Rectangle<int> area) {
        button->setBounds (area.withWidth (juce::jmax (0, button->getIdealWidth())));
    };
    return button;
}

std::pair<kit::Btn*, kit::Btn*> EditView::addTwoButtonRow (kit::Stack& section, int icon1, const juce::String& label1,
                                                           std::function<void()> action1, int icon2,
                                                           const juce::String& label2, std::function<void()> action2)
{
    auto* row = section.add (std::make_unique<kit::Fixed> (30));
    auto* first = row->own (std::make_unique<kit::Btn> (context->lookAndFeel, icon1, label1, 0));
    auto* second = row->own (std::make_unique<kit::Btn> (context->lookAndFeel, icon2, label2, 0));
    first->onClick = std::move (action1);
    second->onClick = std::move (action2);
    row->onLayout = [first, second] (juce::Rectangle<int> area) {
        // Each piece is cut from what is left and limited to it, so the second button shrinks
        // first. In 200 px, a first button of 120 and the gap of 6 leave 74 for a second one that
        // wants 90.
        first->setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), first->getIdealWidth())));
        area.removeFromLeft (juce::jmin (area.getWidth(), 6));
        second->setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), second->getIdealWidth())));
    };
    return { first, second };
}

kit::Note* EditView::addNote (kit::Stack& section, const juce::String& text)
{
    return section.add (std::make_unique<kit::Note> (context->lookAndFeel, text, 11.5f));
}

// Returns the chips without registering a binding; a caller that wants them kept up to date has to
// add one to ui->choices itself.
kit::Chips* EditView::addChoice (kit::Stack& section, const juce::String& label, std::vector<juce::String> items)
{
    section.add (std::make_unique<kit::Note> (context->lookAndFeel, "**" + label + "**", 12.0f));
    auto* chips = section.add (std::make_unique<kit::Chips> (context->lookAndFeel));
    chips->setItems (std::move (items));
    return chips;
}

// Rebuilds the whole column for the selected kind. Every pointer into the old rows is dropped
// before a page function runs, as refreshValues would otherwise reach controls of the previous
// page. The page functions then fill the lists again through addSlider, addToggle and the like.
void EditView::buildProperties()
{
    ui->propertiesColumn.getStack().clear();
    ui->sliders.clear();
    ui->toggles.clear();
    ui->choices.clear();
    ui->swatches.clear();
    ui->ambientNotice = nullptr;
    ui->turnOnAgainRow = nullptr;
    ui->maskHint = nullptr;
    ui->commentZoneNote = nullptr;
    ui->shortcutNotes.clear();

    switch (selectedKind)
    {
        case camera:
            buildCameraPage();
            break;
        case background:
            buildBackgroundPage();
            break;
        case header:
            buildPicturesPage();
            break;
        case picture:
            buildPictureLayerPage();
            break;
        case ambient:
            buildAmbientPage();
            break;
        case spectrum:
            buildSpectrumPage();
            break;
    }
    // Lays out the new rows, since swapping the content does not change the column's own size.
    ui->propertiesColumn.resized();
}

// Copies values one way, from the scene to the controls, through the bindings collected while the
// page was built.
void EditView::refreshValues()
{
    for (auto& binding : ui->sliders)
    {
        const auto value = (double) binding.field();
        // A slider held by the mouse is left alone, so a refresh during the drag does not pull the
        // thumb from under the pointer.
        if (! binding.row->getSlider().isMouseButtonDown())
        {
            binding.row->setValue (value);
            binding.row->repaint();
        }
    }
    // Without a notification the switch does not report this as a user's click, which would count
    // as another scene edit.
    for (auto& binding : ui->toggles)
        binding.row->getSwitch().setToggleState (binding.field(), juce::dontSendNotification);
    // Chips and swatches keep a selected index, not a value; index() works it out anew from the
    // current state.
    for (auto& binding : ui->choices)
    {
        binding.chips->selected = binding.index();
        binding.chips->repaint();
    }
    for (auto& binding : ui->swatches)
    {
        binding.row->selectedIndex = binding.index();
        binding.row->repaint();
    }
    refreshNotes();
    refreshOwnParts();
}

// Every control here finds its field through activeSceneRef at the time of use. When another scene
// becomes active, the same controls read and write that one, with no reference left to the old
// scene.
void EditView::buildCameraPage()
{
    ui->propertiesColumn.setTitle (TRANS ("Camera"));
    auto* lc = context;
    auto& position = addSection (TRANS ("Position and size"), false);
    addSlider (position, TRANS ("Across"), -1.0, 1.0, 0.005, 2, [lc]() -> float& { return lc->activeSceneRef().camera.x; });
    addSlider (position, TRANS ("Up / down"), -1.0, 1.0, 0.005, 2, [lc]() -> float& { return lc->activeSceneRef().camera.y; });
    addSlider (position, TRANS ("Camera scale"), 0.3, 3.0, 0.01, 3,
               [lc]() -> float& { return lc->activeSceneRef().camera.scale; });
    addToggle (position, TRANS ("Mirror"), {}, [lc]() -> bool& { return lc->activeSceneRef().camera.mirror; });

    auto& colour = addSection (TRANS ("Match colour to the scene"), true);
    addToggle (colour, TRANS ("Automatic"),
               TRANS ("Measures the background around the mask and adjusts the camera colour to fit"),
               [lc]() -> bool& { return lc->activeSceneRef().camera.colourAuto; });
    addSlider (colour, TRANS ("Brightness"), -1.0, 1.0, 0.02, 4,
               [lc]() -> float& { return lc->activeSceneRef().camera.exposure; });
    addSlider (colour, TRANS ("Temperature"), -1.0, 1.0, 0.02, 4,
               [lc]() -> float& { return lc->activeSceneRef().camera.temperature; });
    addSlider (colour, TRANS ("Saturation"), -1.0, 1.0, 0.02, 4,
               [lc]() -> float& { return lc->activeSceneRef().camera.saturation; });
    addSlider (colour, TRANS ("Contrast"), -1.0, 1.0, 0.02, 4,
               [lc]() -> float& { return lc->activeSceneRef().camera.contrast; });
    addNote (colour, TRANS ("Your changes add to the automatic match, which stays within 25 % so skin tones do not drift."));

    auto& edge = addSection (TRANS ("Edge"), true);
    addSlider (edge, TRANS ("Feather"), 0.0, 40.0, 1.0, 0, [lc]() -> float& { return lc->activeSceneRef().camera.maskFeather; });
    // Signed range around zero: by the label's order, -20 shrinks the mask the most, 20 grows it
    // the most and 0 leaves its size alone.
    addSlider (edge, TRANS ("Shrink / grow"), -20.0, 20.0, 1.0, 1,
               [lc]() -> float& { return lc->activeSceneRef().camera.maskExpand; });
    addButtonRow (edge, 66, TRANS ("Edit the mask"), [this] { showScreen (Screen::mask); });
}

void EditView::buildBackgroundPage()
{
    ui->propertiesColumn.setTitle (TRANS ("Scene background"));
    auto* lc = context;
    auto& sceneSection = addSection (TRANS ("Scene"), false);
    // The name is fixed text with no binding, so refreshValues does not update it; a different
    // background shows its name once the page is built again.
    auto* name = sceneSection.add (std::make_unique<kit::Note> (
        context->lookAndFeel, "**" + context->assetDisplayName (scene().backgroundAsset) + "**", 13.0f));
    name->setTextColour (context->lookAndFeel.palette.textPrimary);
    addButtonRow (sceneSection, 94, TRANS ("Change scene"), [this] { showScreen (Screen::scenes); });

    auto& display = addSection (TRANS ("Display"), true);
    addSlider (display, TRANS ("Speed"), 0.0, 2.0, 0.05, 3, [lc]() -> float& { return lc->activeSceneRef().backgroundSpeed; });
    addSlider (display, TRANS ("Zoom"), 1.0, 1.6, 0.01, 3, [lc]() -> float& { return lc->activeSceneRef().backgroundZoom; });
    // Sets both offsets before the single sceneEdited call, so the change is reported once and not
    // with only one axis centred. Zoom and speed stay as they are.
    addButtonRow (display, 120, TRANS ("Centre the background"), [lc] {
        lc->activeSceneRef().backgroundOffsetX = 0.0f;
        lc->activeSceneRef().backgroundOffsetY = 0.0f;
        lc->sceneEdited();
    });
    addNote (display,
             TRANS ("Drag the preview to move it (it snaps back to the middle), scroll over it to zoom in or out."));
    addSlider (display, TRANS ("Blur"), 0.0, 1.0, 0.05, 2, [lc]() -> float& { return lc->activeSceneRef().backgroundBlur; });
    addSlider (display, TRANS ("Darken"), 0.0, 1.0, 0.05, 2, [lc]() -> float& { return lc->activeSceneRef().backgroundDim; });
    addNote (display, TRANS ("A little blur fakes depth of field: you and the desk stand out and a less than perfect "
                             "edge shows less."));
}
} // namespace mrlive
