/*
 * Builds and lays out the screen for editing a scene: layers at the left, properties at the right,
 * the stage between them and a strip along the bottom. The scene is reached through the context,
 * whose change broadcasts refresh the values shown here. What the properties column shows follows
 * selectedKind and selectedLayer, which select sets before it asks for a rebuild. Rebuilds run
 * later from the message loop, while value refreshes run at once. Pictures come in through the add
 * menu and a file chooser, and a new layer is then selected.
 */
#include "ui/live/EditView.h"

#include "ui/live/EditViewParts.h"
#include "ui/KitText.h"

namespace mrlive
{
EditView::Ui::Ui (LiveContext& context, EditView& view)
    : layersColumn (context.lookAndFeel, TRANS ("Layers"), 16),
      propertiesColumn (context.lookAndFeel, TRANS ("Properties"), 36),
      addButton (context.lookAndFeel, 6, {}, 2),
      orientation (context.lookAndFeel),
      safeAreaButton (context.lookAndFeel, 111, TRANS ("TikTok safe area"), 0),
      compareButton (context.lookAndFeel, 125, TRANS ("Compare with the raw camera"), 0),
      stage (context, view),
      strip (context)
{
}

// The parts are made first, then wired and added. The view starts listening once they exist, and
// the last two calls build the properties page and fill in its values.
EditView::EditView (LiveContext& liveContext) : context (&liveContext)
{
    ui = std::make_unique<Ui> (liveContext, *this);
    auto& lf = liveContext.lookAndFeel;

    // The stack owns the layer list and the note; ui keeps plain pointers to them for later
    // repaints.
    ui->layers = ui->layersColumn.getStack().add (std::make_unique<Layers> (liveContext, *this));
    ui->layersNote = ui->layersColumn.getStack().add (std::make_unique<kit::Note> (
        lf,
        TRANS ("Drawn bottom up: scene, backdrop layers, camera (cut by the mask), overlays. Drag on the preview to "
               "move the camera or a picture layer."),
        11.5f));
    ui->layersColumn.headerComponent = &ui->addButton;
    ui->layersColumn.headerWidth = 28;

    ui->addButton.setTooltip (TRANS ("Add a picture layer"));
    ui->addButton.onClick = [this] { showAddLayerMenu(); };

    ui->orientation.setOptions ({ { TRANS ("9:16 TikTok"), 116, true, true }, { TRANS ("16:9"), 78, true, true } });
    // Index 0 is the upright 9:16 choice and 1 the wide one. refreshOwnParts reads the scene back
    // with the same numbering.
    ui->orientation.onChange = [this] (int index) { context->setSceneLandscape (index != 0 ? 1 : 0); };

    for (auto* button : { &ui->safeAreaButton, &ui->compareButton })
    {
        // The button flips its own state before onClick runs, so the handlers below read the new
        // state.
        button->setClickingTogglesState (true);
        button->setTooltip (button->getButtonText());
    }
    ui->safeAreaButton.onClick = [this] { ui->stage.safeArea = ui->safeAreaButton.getToggleState(); };
    ui->compareButton.onClick = [this] { ui->stage.rawCompare = ui->compareButton.getToggleState(); };

    for (juce::Component* c : std::initializer_list<juce::Component*> { &ui->layersColumn, &ui->propertiesColumn,
                                                                         &ui->orientation, &ui->safeAreaButton,
                                                                         &ui->compareButton, &ui->stage, &ui->strip })
        addAndMakeVisible (c);

    context->addChangeListener (this);
    buildProperties();
    refreshValues();
}

EditView::~EditView()
{
    // Stops listening first, so no change message can reach the view while its parts are being
    // destroyed.
    context->removeChangeListener (this);
    ui.reset();
    pictureChooser.reset();
}

void EditView::select (LayerKind kind, int layer)
{
    // The layer number counts for pictures only; other kinds store -1. Selecting header with layer
    // 5 after header with -1 therefore changes nothing and causes no rebuild.
    const int storedLayer = kind == picture ? layer : -1;
    if (kind == selectedKind && storedLayer == selectedLayer)
        return;
    selectedKind = kind;
    selectedLayer = storedLayer;
    requestRebuild();
    ui->layers->repaint();
}

void EditView::requestRebuild()
{
    // The rebuild waits for the message loop because the caller may be a click handler of a
    // control on the very page being replaced. If the view is deleted in between, the pointer is
    // null and nothing happens. Each request posts its own rebuild.
    juce::Component::SafePointer<EditView> safe (this);
    juce::MessageManager::callAsync ([safe] {
        if (auto* view = safe.getComponent())
        {
            view->buildProperties();
            view->refreshValues();
        }
    });
}

void EditView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The cast keeps the comparison signed, so -1, no picture layer, passes even for an empty
    // scene. With layer 2 selected and the third of three layers removed, 2 < 2 fails and the
    // selection falls back to header, which rebuilds the page.
    if (selectedLayer < (int) scene().layers.size())
        refreshValues();
    else
        select (header, -1);
}

void EditView::refreshOwnParts()
{
    const int orientation = scene().landscape != 0 ? 1 : 0;
    if (ui->orientation.selected != orientation)
    {
        // Sets the shown choice directly instead of acting like a click, so the scene is not
        // written back to itself.
        ui->orientation.selected = orientation;
        ui->orientation.repaint();
    }
    // The number of layers may have changed, so the column is laid out again before the list is
    // repainted.
    ui->layersColumn.resized();
    ui->layers->repaint();
    ui->strip.repaint();
}

void EditView::showScreen (Screen screen)
{
    if (context->onShowScreen)
        context->onShowScreen (screen);
}

void EditView::resized()
{
    auto inner = getLocalBounds().reduced (10);
    // Keeps both sides at zero or more when the view is smaller than its margins.
    inner.setSize (juce::jmax (0, getWidth() - 20), juce::jmax (0, getHeight() - 20));
    // Taken before anything is cut off, so both columns are measured against the full width. At
    // 1200 the layers get 240 limited to 230 and the properties 300, which with two gaps of 10
    // leaves 650 for the centre. Each cut below is limited to the space left, so a small view
    // gives empty parts rather than negative sizes.
    const int innerWidth = inner.getWidth();

    ui->strip.setBounds (inner.removeFromBottom (juce::jmin (116, inner.getHeight())));
    inner.removeFromBottom (juce::jmin (10, inner.getHeight()));

    ui->layersColumn.setBounds (
        inner.removeFromLeft (juce::jmin (inner.getWidth(), juce::jlimit (170, 230, innerWidth / 5))));
    inner.removeFromLeft (juce::jmin (10, inner.getWidth()));
    ui->propertiesColumn.setBounds (
        inner.removeFromRight (juce::jmin (inner.getWidth(), juce::jlimit (250, 300, innerWidth / 4))));
    inner.removeFromRight (juce::jmin (10, inner.getWidth()));

    auto centre = inner;
    auto top = centre.removeFromTop (juce::jmin (32, centre.getHeight()));
    ui->orientation.setBounds (top.removeFromLeft (juce::jmin (top.getWidth(), ui->orientation.getPreferredWidth())));
    top.removeFromLeft (juce::jmin (8, top.getWidth()));

    // Labels only when both fit with their gap; the tooltips always name them.
    const auto safeLabel = TRANS ("TikTok safe area");
    const auto compareLabel = TRANS ("Compare with the raw camera");
    // The full texts go in first because the widths measured next depend on them, and an earlier
    // narrow layout may have emptied them.
    ui->safeAreaButton.setButtonText (safeLabel);
    ui->compareButton.setButtonText (compareLabel);
    // The sum must be smaller than the space: labels needing 328 with their gap stay hidden at 328
    // and show at 329.
    const bool labelled = ui->safeAreaButton.getIdealWidth() + ui->compareButton.getIdealWidth() + 8 < top.getWidth();
    if (! labelled)
    {
        ui->safeAreaButton.setButtonText ({});
        ui->compareButton.setButtonText ({});
    }
    ui->safeAreaButton.setTooltip (safeLabel);
    ui->compareButton.setTooltip (compareLabel);
    ui->safeAreaButton.setBounds (top.removeFromLeft (juce::jmin (top.getWidth(), ui->safeAreaButton.getIdealWidth())));
    top.removeFromLeft (juce::jmin (8, top.getWidth()));
    ui->compareButton.setBounds (top.removeFromLeft (juce::jmin (top.getWidth(), ui->compareButton.getIdealWidth())));

    centre.removeFromTop (juce::jmin (8, centre.getHeight()));
    const juce::Font font (11.5f);
    // The wrapped text plus 6, at least 22 and at most what is left: a text 14 high gets 22, one
    // 28 high gets 34. The text and font must match those in paint, or the hint may not fit its
    // area.
    const int hintHeight = juce::jmin (
        centre.getHeight(),
        juce::jmax (kit::textHeight (TRANS ("Drag to move. Scroll over the selected layer to zoom in or out."), font,
                                     centre.getWidth())
                        + 6,
                    22));
    hintArea = centre.removeFromBottom (hintHeight);
    ui->stage.setBounds (centre);
}

void EditView::paint (juce::Graphics& g)
{
    kit::drawText (g, TRANS ("Drag to move. Scroll over the selected layer to zoom in or out."), juce::Font (11.5f),
                   context->lookAndFeel.palette.textMuted, hintArea.toFloat(), juce::Justification::centred);
}

void EditView::showAddLayerMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, TRANS ("From the library..."));
    menu.addItem (2, TRANS ("Your picture as a backdrop layer..."));
    menu.addItem (3, TRANS ("Your picture as an overlay..."));
    juce::Component::SafePointer<EditView> safe (this);
    // A menu closed without a choice gives 0, which matches no branch. The view may be gone by the
    // time the answer comes.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&ui->addButton), [safe] (int result) {
        auto* view = safe.getComponent();
        if (view == nullptr)
            return;
        if (result == 1)
            view->select (header, -1);
        else if (result == 2 || result == 3)
            view->pickPicture (result == 2);
    });
}

void EditView::pickPicture (bool backdrop)
{
    // Held in a member because the chooser must live until its answer arrives; a local one would
    // be destroyed when this method returns.
    pictureChooser = std::make_unique<juce::FileChooser> (
        backdrop ? TRANS ("A picture for a backdrop layer") : TRANS ("A picture for an overlay"), juce::File(),
        "*.png;*.jpg;*.jpeg;*.webp;*.heic");
    juce::Component::SafePointer<EditView> safe (this);
    pictureChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                 [safe, backdrop] (const juce::FileChooser& chooser) {
                                     if (auto* view = safe.getComponent())
                                         view->addPickedPicture (chooser.getResult(), backdrop);
                                 });
}

void EditView::addPickedPicture (const juce::File& file, bool backdrop)
{
    // A cancelled chooser gives an empty file. The extension is checked again because the dialog's
    // pattern does not guarantee what comes back; case does not matter, so "A.PNG" passes.
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile()
        || ! file.hasFileExtension ("png;jpg;jpeg;webp;heic"))
        return;
    // Relies on the new layer being added at the end of the list: with three layers before, index
    // 3 is selected. When the layer is not added, the selection stays as it was.
    if (context->addPictureLayer ("file:" + file.getFullPathName(), backdrop ? 1 : 0))
        select (picture, (int) scene().layers.size() - 1);
}
} // namespace mrlive
