#pragma once

#include "ModernLookAndFeel.h"
#include "camera/EngineStatus.h"
#include "ui/KitButtons.h"
#include "ui/KitControls.h"
#include "ui/KitGroups.h"
#include "ui/KitLayout.h"
#include "ui/live/LiveContext.h"

#include <functional>
#include <memory>
#include <vector>

namespace mrlive
{
class Swatches;

// The Edit screen: the active scene's layers, its properties, the preview stage and the scene
// strip. It never keeps a copy of the scene: every control reads and writes the active scene and
// reports the edit to the context.
class EditView : public juce::Component, public juce::ChangeListener
{
public:
    // What is selected, and what a row of the layer list stands for.
    enum LayerKind : int
    {
        header = 0,
        picture = 1,
        camera = 2,
        background = 3,
        ambient = 4,
        spectrum = 5
    };

    struct SliderBinding
    {
        kit::SliderRow* row = nullptr;
        std::function<float&()> field;
    };
    struct ToggleBinding
    {
        kit::ToggleRow* row = nullptr;
        std::function<bool&()> field;
    };
    struct ChoiceBinding
    {
        kit::Chips* chips = nullptr;
        std::function<int()> index;
    };
    struct SwatchBinding
    {
        Swatches* row = nullptr;
        std::function<int()> index;
    };

    class Layers;
    class Strip;
    class Stage;
    struct Ui;

    explicit EditView (LiveContext& context);
    ~EditView() override;

    void select (LayerKind kind, int layer);
    void requestRebuild();
    void buildProperties();
    void refreshValues();
    // The notices of the effect pages: the ambient notice, the mask hint, the comment-zone note
    // and the shortcut notes, from the engine's status.
    void refreshNotes();
    // Moves the selected picture layer one place up (+1) or down (-1), across the camera at the
    // end of its depth.
    void moveSelectedLayer (int step);
    // The chip row of the library's backdrop or overlay pictures.
    void addLibraryList (kit::Stack& section, bool backdrop);
    void toggleAmbientEffect (mrcam::AmbientType type);
    void resetAmbientEffect (mrcam::AmbientType type);
    void shuffleAmbientEffect (mrcam::AmbientType type);
    void showAddLayerMenu();
    void pickPicture (bool backdrop);
    // What a picture chooser returned: adds the file as a layer when it is a picture.
    void addPickedPicture (const juce::File& file, bool backdrop);

    LayerKind getSelectedKind() const { return selectedKind; }
    int getSelectedLayer() const { return selectedLayer; }
    juce::Rectangle<int> getHintArea() const { return hintArea; }
    Ui& parts() { return *ui; }
    LiveContext& getContext() { return *context; }

    // Builder steps of the property pages.
    kit::Stack& addSection (const juce::String& title, bool divider);
    kit::SliderRow* addSlider (kit::Stack& section, const juce::String& label, double minimum, double maximum,
                               double step, int valueStyle, std::function<float&()> field);
    kit::ToggleRow* addToggle (kit::Stack& section, const juce::String& title, const juce::String& detail,
                               std::function<bool&()> field);
    kit::Btn* addButtonRow (kit::Stack& section, int icon, const juce::String& label, std::function<void()> action);
    std::pair<kit::Btn*, kit::Btn*> addTwoButtonRow (kit::Stack& section, int icon1, const juce::String& label1,
                                                     std::function<void()> action1, int icon2,
                                                     const juce::String& label2, std::function<void()> action2);
    kit::Note* addNote (kit::Stack& section, const juce::String& text);
    kit::Chips* addChoice (kit::Stack& section, const juce::String& label, std::vector<juce::String> items);

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    mrcam::SceneSettings& scene() { return context->activeSceneRef(); }
    void buildCameraPage();
    void buildBackgroundPage();
    void buildPicturesPage();
    void buildPictureLayerPage();
    void buildAmbientPage();
    void addAmbientSection (mrcam::AmbientType type);
    void buildSpectrumPage();
    // The first effect of this type in the active scene, else a spare record no scene holds.
    mrcam::AmbientSettings& ambientEffect (mrcam::AmbientType type);
    void showScreen (Screen screen);
    void refreshOwnParts();

    std::unique_ptr<juce::FileChooser> pictureChooser;
    LiveContext* context;
    LayerKind selectedKind = camera;
    int selectedLayer = -1;
    juce::Rectangle<int> hintArea;
    std::unique_ptr<Ui> ui;
    mrcam::AmbientSettings spareEffect;

    JUCE_DECLARE_NON_COPYABLE (EditView)
};

// What the ambient notice says for an engine status; the "Turn on again" row goes with the text
// of effects turned off under load.
struct AmbientNotice
{
    juce::String text;
    bool turnOnAgain = false;
};
AmbientNotice ambientNoticeFor (const mrcam::EngineStatus& status);
// True when an active effect reaches under the camera where nothing cuts the person out.
bool ambientMaskHintShown (const mrcam::SceneSettings& scene);
// True when the spectrum's rectangle meets the part of a phone's live app that shows comments.
bool meetsCommentZone (juce::Rectangle<float> rect, bool landscape);
// The text of the effects shortcut's notes.
juce::String effectsShortcutNote (bool wanted, bool failed);
// A fresh effect seed below 2^30.
juce::uint32 freshAmbientSeed();

// The ambient effects' row detail: the first two active effects' titles, or "Off".
juce::String ambientSummary (const mrcam::SceneSettings& scene);
// The spectrum row's detail: "Off", or its style and where it is drawn.
juce::String spectrumSummary (const mrcam::SceneSettings& scene);
} // namespace mrlive
