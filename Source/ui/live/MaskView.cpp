/*
 * Builds the mask editing screen, lays it out and keeps its controls in step with the active
 * scene's mask. Settings and the area list are written straight into the scene's camera data, then
 * announced to the context through maskEdited or sceneEdited. In the other direction, a change
 * message from the context ends in refreshControls, which reads everything back from the scene.
 * Tool, view mode, selection, held keys and undo history are kept here and shared with the canvas,
 * rail and lists. Whoever changes the areas calls pushUndo first and maskEdited afterwards.
 */
#include "ui/live/MaskView.h"

#include "ModernLookAndFeel.h"
#include "platform/WindowUtilities.h"
#include "ui/KitText.h"
#include "ui/OverlayDialog.h"
#include "ui/QuickDialogs.h"
#include "ui/ShownOnScreen.h"
#include "ui/StudioToast.h"
#include "ui/live/MaskCanvas.h"
#include "ui/live/MaskRail.h"
#include "ui/live/MaskSetups.h"
#include "ui/live/MaskShapes.h"

namespace mrlive
{
namespace
{
// Used for both measuring the hint in resized and drawing it in paint; two different fonts would
// make the reserved height wrong.
const juce::Font hintFont() { return juce::Font (11.5f); }

// Ctrl, Shift or Alt.
bool hasModifier (const juce::ModifierKeys& m)
{
    return m.isShiftDown() || m.isCtrlDown() || m.isAltDown();
}

std::unique_ptr<kit::Heading> heading (ModernLookAndFeel& lf, const juce::String& title, int icon, bool hasIcon,
                                       const juce::String& second = {})
{
    auto made = std::make_unique<kit::Heading> (lf, title, icon, hasIcon);
    made->trailingNote = second;
    return made;
}
} // namespace

// Runs while the view's own ui pointer is still null, so the Canvas and Rail constructors must not
// reach through it. The canvas is made first because the rail takes a reference to it, and member
// order destroys the rail before the canvas.
MaskView::Ui::Ui (LiveContext& context, MaskView& view)
    : toolSeg (context.lookAndFeel),
      undoButton (context.lookAndFeel, 107, {}, 2),
      column (context.lookAndFeel, {}, 46),
      pickColourButton (context.lookAndFeel, 114, TRANS ("Pick colour"), 0),
      captureAgainButton (context.lookAndFeel, 104, TRANS ("Capture again"), 0),
      saveSetupButton (context.lookAndFeel, 100, TRANS ("Save as a camera setup"), 0),
      detachButton (context.lookAndFeel, 25, TRANS ("Detach"), 2),
      useSetupButton (context.lookAndFeel, 46, TRANS ("Use this setup"), 0),
      qualitySeg (context.lookAndFeel),
      tryAgainButton (context.lookAndFeel, 51, TRANS ("Try again"), 0),
      addUsualAreaButton (context.lookAndFeel, 122, TRANS ("Add the usual area (desk and chair)"), 2)
{
    canvas = std::make_unique<Canvas> (context, view);
    rail = std::make_unique<Rail> (context, view, *canvas);
}

// Defined here because the header only forward-declares Canvas and Rail, and deleting them through
// unique_ptr needs the complete types.
MaskView::Ui::~Ui() = default;

// The column has to be built before the first refreshControls, which uses the row pointers without
// null checks. The listener and the timer start only once the parts exist, as their callbacks use
// them too.
MaskView::MaskView (LiveContext& liveContext) : context (&liveContext)
{
    ui = std::make_unique<Ui> (liveContext, *this);
    activeSceneId = context->activeSceneRef().id;
    // Without keyboard focus the shortcuts in keyPressed would not arrive here.
    setWantsKeyboardFocus (true);

    ui->toolSeg.setOptions ({ { TRANS ("Edit points"), 121, true }, { TRANS ("Add area"), 122, true },
                              { TRANS ("Cut area"), 123, true } });
    ui->toolSeg.onChange = [this] (int index) { setTool (index); };
    ui->undoButton.setTooltip (TRANS ("Undo (Ctrl+Z)"));
    ui->undoButton.onClick = [this] { undo(); };

    buildColumn();
    connectModeSection();

    // The casts give the list one element type; the parts are of unrelated classes that share only
    // the Component base.
    for (juce::Component* part : { (juce::Component*) &ui->toolSeg, (juce::Component*) &ui->undoButton,
                                   (juce::Component*) ui->canvas.get(), (juce::Component*) ui->rail.get(),
                                   (juce::Component*) &ui->column })
        addAndMakeVisible (part);

    ui->rail->refresh();
    context->addChangeListener (this);
    refreshControls();
    refreshReferenceCheck();
    startTimer (1000);
}

MaskView::~MaskView()
{
    // Callbacks are cut off first, then the parts are destroyed while the view they refer to still
    // has all its members.
    stopTimer();
    context->removeChangeListener (this);
    ui.reset();
}

// Each block fills a section and then moves it into the column's stack, which owns it from there.
// The plain pointers returned by add stay valid as long as the column keeps its rows. The buttons
// are members of Ui and are only parented into their rows.
void MaskView::buildColumn()
{
    auto& lf = context->lookAndFeel;
    auto& stack = ui->column.getStack();

    // Camera setups.
    {
        auto section = std::make_unique<kit::Section> (lf, false);
        auto& s = section->getStack();
        s.add (heading (lf, TRANS ("Camera setups"), 126, true, TRANS ("one per camera position")));
        ui->setupList = s.add (std::make_unique<Setups> (*context, *this));
        ui->setupNote = s.add (std::make_unique<kit::Note> (lf, juce::String(), 11.5f));
        ui->useSetupRow = s.add (std::make_unique<kit::Fixed> (30));
        ui->useSetupRow->addAndMakeVisible (ui->useSetupButton);
        ui->useSetupRow->onLayout = [this] (juce::Rectangle<int> r) {
            ui->useSetupButton.setBounds (r.getX(), r.getY(), juce::jmax (0, ui->useSetupButton.getIdealWidth()),
                                          r.getHeight());
        };
        // No suggestion until a setup matches the camera.
        ui->setupNote->setVisible (false);
        ui->useSetupRow->setVisible (false);
        auto* saveRow = s.add (std::make_unique<kit::Fixed> (30));
        saveRow->addAndMakeVisible (ui->saveSetupButton);
        saveRow->addChildComponent (ui->detachButton);
        // The save button takes its width first and Detach gets what is left. With 290 px and a
        // save button of 200, 90 remain, 6 go to the gap and Detach gets at most 84. If the save
        // button fills the row, gap and Detach both shrink to 0.
        saveRow->onLayout = [this] (juce::Rectangle<int> r) {
            const int first = juce::jmin (ui->saveSetupButton.getIdealWidth(), r.getWidth());
            ui->saveSetupButton.setBounds (r.getX(), r.getY(), first, r.getHeight());
            const int remaining = r.getWidth() - first;
            const int gap = juce::jmin (6, remaining);
            ui->detachButton.setBounds (r.getX() + first + gap, r.getY(),
                                        juce::jmin (remaining - gap, ui->detachButton.getIdealWidth()), r.getHeight());
        };
        s.add (std::make_unique<kit::Note> (lf, TRANS ("A camera setup keeps the mask, the green screen and the reference "
                                                       "frame of one camera position. Scenes using it change together when "
                                                       "you edit the mask."),
                                            11.5f));
        stack.add (std::move (section));
    }

    // Background removal.
    {
        auto section = std::make_unique<kit::Section> (lf, true);
        auto& s = section->getStack();
        s.add (heading (lf, TRANS ("Background removal"), 1, true, TRANS ("AI runs on this computer")));
        ui->modeChips = s.add (std::make_unique<kit::Chips> (lf));
        // The order is the mode index that modeIndexOf returns and modeNoteText takes, so the
        // chips cannot be reordered alone.
        ui->modeChips->setItems ({ TRANS ("AI (automatic)"), TRANS ("AI + drawn areas"), TRANS ("Green screen"),
                                   TRANS ("Drawn areas only") });
        ui->modeNote = s.add (std::make_unique<kit::Note> (lf, juce::String(), 11.5f));
        ui->qualitySeg.setOptions ({ { TRANS ("Automatic") }, { TRANS ("Fast") }, { TRANS ("Balanced") },
                                     { TRANS ("Accurate") } });
        ui->qualityRow = s.add (std::make_unique<kit::Fixed> (30));
        ui->qualityRow->addAndMakeVisible (ui->qualitySeg);
        ui->qualityRow->onLayout = [this] (juce::Rectangle<int> r) { ui->qualitySeg.setBounds (r); };
        ui->aiNote = s.add (std::make_unique<kit::Note> (lf, juce::String(), 11.5f));
        ui->aiButtonsRow = s.add (std::make_unique<kit::Fixed> (30));
        // Try again applies once the AI has failed.
        ui->aiButtonsRow->addChildComponent (ui->tryAgainButton);
        ui->aiButtonsRow->addAndMakeVisible (ui->addUsualAreaButton);
        ui->aiButtonsRow->onLayout = [this] (juce::Rectangle<int> r) {
            int x = r.getX(), remaining = r.getWidth();
            // The layout depends on visibility: while Try again is hidden, the other button starts
            // at the left edge. Code that shows or hides it has to lay the row out again.
            if (ui->tryAgainButton.isVisible())
            {
                const int first = juce::jmin (ui->tryAgainButton.getIdealWidth(), remaining);
                ui->tryAgainButton.setBounds (x, r.getY(), first, r.getHeight());
                remaining -= first;
                const int gap = juce::jmin (6, remaining);
                x += first + gap;
                remaining -= gap;
            }
            ui->addUsualAreaButton.setBounds (x, r.getY(),
                                              juce::jmax (0, juce::jmin (ui->addUsualAreaButton.getIdealWidth(), remaining)),
                                              r.getHeight());
        };
        // Replaces all drawn areas with one KEEP outline of six points, mirrored around x = 0.5
        // and running from y = 0.30 to 1.0. The snapshot taken first lets a single undo restore
        // the areas that were there.
        ui->addUsualAreaButton.onClick = [this] {
            pushUndo();
            mrcam::MaskShape usual;
            usual.subtract = false;
            usual.points = { { 0.05f, 1.0f }, { 0.05f, 0.42f }, { 0.35f, 0.30f },
                             { 0.65f, 0.30f }, { 0.95f, 0.42f }, { 0.95f, 1.0f } };
            mask().maskShapes.clear();
            mask().maskShapes.push_back (std::move (usual));
            selectedArea = 0;
            selectedPoint = -1;
            maskEdited();
        };
        stack.add (std::move (section));
    }

    // Areas.
    {
        auto section = std::make_unique<kit::Section> (lf, true);
        auto& s = section->getStack();
        s.add (heading (lf, TRANS ("Areas"), 0, false, TRANS ("added, then cut")));
        ui->shapeList = s.add (std::make_unique<Shapes> (*context, *this));
        stack.add (std::move (section));
    }

    // Edge.
    {
        auto section = std::make_unique<kit::Section> (lf, true);
        auto& s = section->getStack();
        s.add (heading (lf, TRANS ("Edge"), 0, false));
        ui->featherRow = s.add (std::make_unique<kit::SliderRow> (lf, TRANS ("Feather"), 0.0, 40.0, 1.0, 0, 84));
        // Feather, shrink / grow and invert take no undo snapshot, because the history holds only
        // the area list. They still go through maskEdited and so count as mask edits.
        ui->featherRow->onChange = [this] (double v) {
            mask().maskFeather = (float) v;
            maskEdited();
        };
        ui->shrinkGrowRow = s.add (std::make_unique<kit::SliderRow> (lf, TRANS ("Shrink / grow"), -20.0, 20.0, 1.0, 1, 84));
        ui->shrinkGrowRow->onChange = [this] (double v) {
            mask().maskExpand = (float) v;
            maskEdited();
        };
        ui->invertRow = s.add (std::make_unique<kit::ToggleRow> (lf, TRANS ("Invert"),
                                                                 TRANS ("Keep the outside, replace the inside")));
        ui->invertRow->onChange = [this] (bool on) {
            mask().maskInvert = on;
            maskEdited();
        };
        stack.add (std::move (section));
    }

    // Green screen.
    {
        auto section = std::make_unique<kit::Section> (lf, true);
        auto& s = section->getStack();
        s.add (heading (lf, TRANS ("Green screen"), 114, true));
        ui->keySwatchRow = s.add (std::make_unique<KeySwatchRow> (*context));
        ui->keySwatchRow->addAndMakeVisible (ui->pickColourButton);
        ui->keySwatchRow->onLayout = [this] (juce::Rectangle<int> r) {
            const int width = juce::jmin (ui->pickColourButton.getIdealWidth(), r.getWidth());
            ui->pickColourButton.setBounds (r.getRight() - width, r.getY(), width, r.getHeight());
        };
        ui->pickColourButton.onClick = [this] { toggleKeyColourPick(); };
        // Builds one green-screen slider bound to a camera field by member pointer. The inner
        // callback copies that pointer instead of referring to this block's locals, which are gone
        // when the slider moves. It calls mask() on each change, so the slider follows the scene
        // that is active at that moment.
        const auto chromaSlider = [&] (const juce::String& label, double maximum, double step, int format,
                                       float mrcam::SceneCamera::*field) {
            auto* row = s.add (std::make_unique<kit::SliderRow> (lf, label, 0.0, maximum, step, format, 84));
            row->onChange = [this, field] (double v) {
                mask().*field = (float) v;
                // Goes to the context directly, so keying changes neither set maskDone nor capture
                // a reference frame.
                context->sceneEdited();
            };
            return row;
        };
        ui->similarityRow = chromaSlider (TRANS ("Similarity"), 0.4, 0.01, 5, &mrcam::SceneCamera::chromaSimilarity);
        ui->smoothnessRow = chromaSlider (TRANS ("Smoothness"), 0.3, 0.01, 5, &mrcam::SceneCamera::chromaSmoothness);
        ui->spillRow = chromaSlider (TRANS ("Spill"), 1.0, 0.05, 2, &mrcam::SceneCamera::chromaSpill);
        s.add (std::make_unique<kit::Note> (lf, TRANS ("The screen must be a saturated colour (green or blue) lit evenly; "
                                                       "a white or grey wall cannot be keyed. Click Pick colour, then click "
                                                       "on the screen in the camera picture."),
                                            11.5f));
        ui->greenScreenSection = stack.add (std::move (section));
    }

    // Reference frame.
    {
        auto section = std::make_unique<kit::Section> (lf, true);
        auto& s = section->getStack();
        s.add (heading (lf, TRANS ("Reference frame"), 120, true));
        ui->referenceNote = s.add (std::make_unique<kit::Note> (lf, juce::String(), 11.5f));
        ui->referenceNote->setTint (true);
        auto* row = s.add (std::make_unique<kit::Fixed> (30));
        row->addAndMakeVisible (ui->captureAgainButton);
        row->onLayout = [this] (juce::Rectangle<int> r) {
            ui->captureAgainButton.setBounds (r.getX(), r.getY(), ui->captureAgainButton.getIdealWidth(), r.getHeight());
        };
        ui->captureAgainButton.onClick = [this] { captureReference(); };
        stack.add (std::move (section));
    }

    // suggestedSetup is -1 while there is no suggestion, and the click then does nothing.
    ui->useSetupButton.onClick = [this] {
        if (ui->suggestedSetup < 0)
            return;
        // Snapshots from before the switch must not survive it, or undo would write the earlier
        // areas over the mask of the chosen setup.
        undoHistory.clear();
        context->useCameraSetup (ui->suggestedSetup);
    };
    ui->saveSetupButton.onClick = [this] {
        askSetupName (TRANS ("New camera setup"), context->nextCameraSetupName(),
                      [this] (const juce::String& name) { context->createCameraSetup (name); });
    };
    ui->detachButton.setTooltip (TRANS ("Keep this mask for this scene only"));
    ui->detachButton.onClick = [this] { context->detachSceneFromSetup(); };
}

// Called by the tool bar and open to other callers, so the bar is updated only when it shows
// something else. Choosing a tool ends a colour pick; hintText tests picking first and would
// otherwise hide the new tool's hint.
void MaskView::setTool (int newTool)
{
    tool = newTool;
    if (ui->toolSeg.selected != newTool)
    {
        ui->toolSeg.selected = newTool;
        ui->toolSeg.repaint();
    }
    pickingKeyColour = false;
    repaint (hintArea);
}

void MaskView::setViewMode (int mode)
{
    viewMode = mode;
    // Holding C only has a meaning in the Composite view, so the hold must not carry over into
    // another mode.
    cKeyHeld = false;
    ui->canvas->clampPan();
    // Has to come before resized, which takes the rail's height from whether its hold button is
    // visible.
    ui->rail->refresh();
    resized();
    ui->canvas->repaint();
    repaint (hintArea);
}

// Stores a full copy of the current area list, so it must be called before the edit. With 50
// snapshots stored, one more drops the oldest.
void MaskView::pushUndo()
{
    undoHistory.push_back (mask().maskShapes);
    while ((int) undoHistory.size() > undoLimit)
        undoHistory.erase (undoHistory.begin());
}

// Puts the newest snapshot back and removes it from the history. The replaced list is not kept, so
// there is no redo.
void MaskView::undo()
{
    if (undoHistory.empty())
        return;
    mask().maskShapes = std::move (undoHistory.back());
    undoHistory.pop_back();
    selectedPoint = -1;
    // The restored list may be shorter: with area 2 selected and two areas left, the selection
    // becomes 1, and with none left it becomes -1.
    selectedArea = juce::jmin (selectedArea, (int) mask().maskShapes.size() - 1);
    maskEdited();
}

// Common last step of a mask edit. The first edit made with a camera picture at hand also captures
// the reference frame; an existing file is left alone, and the Capture again button is the way to
// replace it. maskDone is saved once, the first time it turns true.
void MaskView::maskEdited()
{
    const auto reference = context->referenceImageFile();
    if (! reference.existsAsFile() && ui->canvas->cameraImage.isValid())
        captureReference();
    if (! context->state.maskDone)
    {
        context->state.maskDone = true;
        context->saveLiveState();
    }
    context->sceneEdited();
}

// Copies the scene's values into the controls, so it can be called after any change, whether made
// here or elsewhere. It also repaints the lists and the canvas, which draw from the same data.
void MaskView::refreshControls()
{
    auto& m = mask();
    ui->featherRow->setValue (m.maskFeather);
    ui->shrinkGrowRow->setValue (m.maskExpand);
    // dontSendNotification keeps showing the stored value from being handled like a click by the
    // user.
    ui->invertRow->getSwitch().setToggleState (m.maskInvert, juce::dontSendNotification);

    refreshModeSection();

    ui->similarityRow->setValue (m.chromaSimilarity);
    ui->smoothnessRow->setValue (m.chromaSmoothness);
    ui->spillRow->setValue (m.chromaSpill);

    ui->pickColourButton.setToggleState (pickingKeyColour, juce::dontSendNotification);
    ui->keySwatchRow->repaint();
    ui->undoButton.setEnabled (! undoHistory.empty());

    const bool linked = context->activeSceneSetupIndex() >= 0;
    ui->detachButton.setVisible (linked);
    const auto label = linked ? TRANS ("Save as a new setup") : TRANS ("Save as a camera setup");
    // The label decides the save button's ideal width, and Detach is placed after it in the same
    // row. Both branches therefore lay that row out again; the text itself is set only when it
    // differs.
    if (ui->saveSetupButton.getButtonText() != label)
    {
        ui->saveSetupButton.setButtonText (label);
        if (auto* row = ui->saveSetupButton.getParentComponent())
            row->resized();
    }
    else if (auto* row = ui->detachButton.getParentComponent())
        row->resized();

    ui->setupList->repaint();
    // The area list's height follows the number of areas, for example 34 px for one and 72 px for
    // two, so the sections below it must move.
    ui->column.resized();
    ui->shapeList->repaint();
    ui->canvas->repaint();
    repaint();
}

void MaskView::toggleKeyColourPick()
{
    pickingKeyColour = ! pickingKeyColour;
    ui->pickColourButton.setToggleState (pickingKeyColour, juce::dontSendNotification);
    if (pickingKeyColour)
        StudioToast::show (0, TRANS ("Pick the screen colour"), TRANS ("Click on the green screen in the camera picture."),
                           3600, context->toastAnchor);
    ui->canvas->repaint();
}

// Asks for a name in an overlay over the top-level window and does nothing when there is none. A
// blank name leaves the dialog open and onSave uncalled; otherwise the trimmed text is passed on.
void MaskView::askSetupName (const juce::String& title, const juce::String& initialText,
                             std::function<void (const juce::String&)> onSave)
{
    auto* parent = getTopLevelComponent();
    if (parent == nullptr)
        return;
    // The box and its callback are made before the dialog exists, so they share this slot, which
    // is filled once show returns. The SafePointer reads as null if the dialog has been deleted by
    // then.
    auto dialog = std::make_shared<juce::Component::SafePointer<OverlayDialog>>();
    auto box = std::make_unique<QuickDialogs::RenameBox> (
        &context->lookAndFeel, initialText,
        [dialog, onSave = std::move (onSave)] (juce::String text) {
            text = text.trim();
            if (text.isEmpty())
                return;
            if (auto* shown = dialog->getComponent())
                shown->dismiss();
            if (onSave != nullptr)
                onSave (text);
        },
        40);
    *dialog = OverlayDialog::show (*parent, &context->lookAndFeel, title, 66, std::move (box), 460, nullptr);
}

bool MaskView::showsStandardComposite() const
{
    return viewMode == 1 && context->activeSceneRef().mode == 0;
}

// Takes its state as arguments so that resized can measure texts that are not showing. The tests
// are in order of priority: picking beats the tool, and the composite text appears only with tool
// 0. The twelve combinations therefore give five different texts.
juce::String MaskView::hintText (bool picking, bool compositeOfStandard, int toolNumber)
{
    const auto zooming = TRANS ("Cmd/Ctrl + scroll zooms, Space + drag moves the picture.");
    if (picking)
        return TRANS ("Click on the green screen in the camera picture to pick its colour");
    if (toolNumber == 1)
        return TRANS ("Click on the camera picture to place a new area to keep, then drag its points to fit");
    if (toolNumber == 2)
        return TRANS ("Click where to cut a hole (for example the gap between the desk legs)");
    if (compositeOfStandard)
        return TRANS ("Edit the areas over the output picture; the dim part is camera outside the frame. Hold C to see "
                      "the camera alone.")
               + " " + zooming;
    return TRANS ("Drag a point to move it. Click an edge to add a point. Double-click a point (or press Delete) to "
                  "remove it. Click inside an area to select it.")
           + " " + zooming;
}

juce::String MaskView::hintText() const
{
    return hintText (pickingKeyColour, showsStandardComposite(), tool);
}

void MaskView::paint (juce::Graphics& g)
{
    kit::drawText (g, hintText(), hintFont(), context->lookAndFeel.palette.textMuted, hintArea.toFloat(),
                   juce::Justification::centred);
}

// Returns true only for keys it acted on, so the others can travel on to parent components. Delete
// without a selected point, or Escape with tool 0 and no pick running, is passed on.
bool MaskView::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool none = ! hasModifier (mods);
    const bool ctrlOnly = mods.isCtrlDown() && ! mods.isShiftDown() && ! mods.isAltDown();
    // Accepts either the key code or the typed character, since symbols such as + sit on different
    // keys depending on the keyboard layout.
    const auto is = [&key] (juce::juce_wchar c) { return key.isKeyCode ((int) c) || key.getTextCharacter() == c; };

    if (ctrlOnly && is ('z'))
    {
        undo();
        return true;
    }
    if (none && (key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey))
        && selectedPoint >= 0)
    {
        ui->canvas->deleteSelectedPoint();
        return true;
    }
    if (none && key.isKeyCode (juce::KeyPress::escapeKey) && (pickingKeyColour || tool != 0))
    {
        tool = 0;
        if (ui->toolSeg.selected != 0)
        {
            ui->toolSeg.selected = 0;
            ui->toolSeg.repaint();
        }
        pickingKeyColour = false;
        repaint (hintArea);
        refreshControls();
        return true;
    }
    // Shift is allowed here, unlike for Ctrl+Z, because many layouts need it to type +.
    if (mods.isCtrlDown())
    {
        if (is ('0'))
        {
            ui->canvas->fitPicture();
            return true;
        }
        if (is ('=') || is ('+'))
        {
            ui->canvas->zoomBy (1.5f);
            return true;
        }
        if (is ('-'))
        {
            // The reciprocal of 1.5, so one step out cancels one step in.
            ui->canvas->zoomBy (0.6666667f);
            return true;
        }
    }
    if (key.isKeyCode (juce::KeyPress::spaceKey))
    {
        if (! none)
            return false;
        // Holding the key makes it repeat. The cursor is set on the first press only, but the
        // repeats are still consumed.
        if (! spaceHeld)
        {
            spaceHeld = true;
            ui->canvas->setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        }
        return true;
    }
    // Both cases are tested because Caps Lock gives a capital without Shift being down.
    if (none && viewMode == 1 && (is ('c') || is ('C')))
    {
        if (! cKeyHeld)
        {
            cKeyHeld = true;
            ui->canvas->repaint();
        }
        return true;
    }
    return false;
}

// A release does not reach keyPressed, so the real key state is queried here to end a hold. The
// argument is ignored, and returning false leaves the event to others.
bool MaskView::keyStateChanged (bool)
{
    if (spaceHeld && ! mirel::platform::isKeyDown (juce::KeyPress::spaceKey))
    {
        spaceHeld = false;
        // The hand cursor was forced by the space bar, so the right one is worked out again from
        // the current mouse position.
        ui->canvas->updateCursor (ui->canvas->getMouseXYRelative().toFloat());
    }
    if (cKeyHeld && ! mirel::platform::isKeyDown ('c'))
    {
        cKeyHeld = false;
        ui->canvas->repaint();
    }
    return false;
}

// W and H hold the space still free inside a 10 px margin, and each part subtracts its share.
// Every size is capped by what remains, so a very small window gives empty parts instead of
// negative sizes.
void MaskView::resized()
{
    int W = juce::jmax (0, getWidth() - 20);
    int H = juce::jmax (0, getHeight() - 20);

    const int t = juce::jmin (32, H);
    H -= t;
    const int s = juce::jmin (ui->toolSeg.getPreferredWidth(), W);
    ui->toolSeg.setBounds (10, 10, s, t);
    const int g = juce::jmin (6, W - s);
    ui->undoButton.setBounds (10 + s + g, 10, juce::jmin (32, W - s - g), t);

    const int below = juce::jmin (10, H);
    H -= below;
    const int y0 = 10 + t + below;

    // A third of the width, held between 250 and 310. For a view 1000 wide, W is 980 and a third
    // is 326, so the column gets 310 and starts at x = 680.
    const int c = juce::jmin (W, juce::jlimit (250, 310, W / 3));
    ui->column.setBounds (10 + W - c, y0, c, H);
    W -= c;
    W -= juce::jmin (10, W);

    // Reserves room for the tallest hint at this width, not the current one, so the canvas does
    // not change size when the tool or view changes. It must be measured after the column is taken
    // off, since that decides where the text wraps.
    int hint = 0;
    for (int picking = 0; picking < 2; ++picking)
        for (int composite = 0; composite < 2; ++composite)
            for (int toolNumber = 0; toolNumber < 3; ++toolNumber)
            {
                const auto layout = kit::makeTextLayout (hintText (picking != 0, composite != 0, toolNumber), hintFont(),
                                                         (float) W, juce::Justification::centred, juce::Colours::black);
                hint = juce::jmax (hint, (int) std::ceil (layout.getHeight()));
            }
    hint = juce::jmin (juce::jmax (hint + 6, 22), H);
    H -= hint;
    hintArea = { 10, y0 + H, W, hint };

    // The rail takes its 44 px after the hint area is set, so the hint runs below both canvas and
    // rail. In the 1000 px example 660 remain: the rail starts at x = 626 and the canvas is 608
    // wide, with 8 between them.
    const int r = juce::jmin (44, W);
    const int railHeight = juce::jmax (0, juce::jmin (ui->rail->holdButton.isVisible() ? 334 : 289, H));
    W -= r;
    ui->rail->setBounds (10 + W, y0, r, railHeight);

    ui->canvas->setBounds (10, y0, W - juce::jmin (8, W), H);
}

void MaskView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto& id = context->activeSceneRef().id;
    // Undo snapshots and selection indices belong to one scene. Kept across a switch, undo would
    // write the old scene's areas into the new one. A change within the same scene leaves them
    // alone.
    if (id != activeSceneId)
    {
        activeSceneId = id;
        undoHistory.clear();
        selectedArea = 0;
        selectedPoint = -1;
        // Dropped so that the previous scene's picture does not stay as the reference.
        ui->referenceImage = {};
    }
    refreshControls();
}

void MaskView::timerCallback()
{
    // While the screen is not showing, no status is polled and tickCount stands still.
    if (! isShownOnScreen (*this))
        return;
    refreshAiStatus();
    // The timer fires once a second, so the reference check runs on every second visible tick,
    // about every two seconds.
    if (++tickCount % 2 == 0)
        refreshReferenceCheck();
}
} // namespace mrlive
