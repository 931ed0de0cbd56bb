#pragma once

#include "ui/KitButtons.h"
#include "ui/KitControls.h"
#include "ui/KitGroups.h"
#include "ui/KitLayout.h"
#include "camera/EngineStatus.h"
#include "ui/live/LiveContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace mrlive
{
class KeySwatchRow;

// The Mask screen: a tool bar and the mask canvas with its view rail on the left, a scrolling
// column of the cut-out's settings on the right. It edits the active scene's mask in place and
// hands every change to the context. Message thread only.
class MaskView : public juce::Component, public juce::ChangeListener, private juce::Timer
{
public:
    class Canvas;
    class Rail;
    class Shapes;
    class Setups;

    // The screen's parts. Rows inside the column's sections are owned there; the plain pointers
    // here only reach them.
    struct Ui
    {
        Ui (LiveContext& context, MaskView& view);
        ~Ui();

        kit::Seg toolSeg;
        kit::Btn undoButton;
        std::unique_ptr<Canvas> canvas;
        std::unique_ptr<Rail> rail;
        kit::Column column;
        kit::Btn pickColourButton;
        kit::Btn captureAgainButton;
        kit::Btn saveSetupButton;
        kit::Btn detachButton;
        kit::Btn useSetupButton;
        Shapes* shapeList = nullptr;
        Setups* setupList = nullptr;
        kit::Note* setupNote = nullptr;
        kit::Fixed* useSetupRow = nullptr;
        int suggestedSetup = -1;
        kit::SliderRow* featherRow = nullptr;
        kit::SliderRow* shrinkGrowRow = nullptr;
        kit::SliderRow* similarityRow = nullptr;
        kit::SliderRow* smoothnessRow = nullptr;
        kit::SliderRow* spillRow = nullptr;
        kit::ToggleRow* invertRow = nullptr;
        kit::Chips* modeChips = nullptr;
        kit::Seg qualitySeg;
        kit::Btn tryAgainButton;
        kit::Btn addUsualAreaButton;
        kit::Fixed* qualityRow = nullptr;
        kit::Fixed* aiButtonsRow = nullptr;
        kit::Note* modeNote = nullptr;
        kit::Note* aiNote = nullptr;
        kit::Section* greenScreenSection = nullptr;
        KeySwatchRow* keySwatchRow = nullptr;
        kit::Note* referenceNote = nullptr;
        juce::Image referenceImage;
        juce::String referenceImagePath;
    };

    explicit MaskView (LiveContext& context);
    ~MaskView() override;

    void setTool (int newTool);
    void setViewMode (int mode);
    void pushUndo();
    void undo();
    void maskEdited();
    void refreshControls();
    void toggleKeyColourPick();
    void askSetupName (const juce::String& title, const juce::String& initialText,
                       std::function<void (const juce::String&)> onSave);

    // The background-removal chips, the quality switch and the AI note; the reference frame and
    // the setup suggestion.
    void refreshAiStatus();
    void refreshAiStatus (const mrcam::EngineStatus& status);
    // The mode chips, their note, the quality row and the green-screen section, then the AI note.
    void refreshModeSection();
    void connectModeSection();
    void captureReference();
    void refreshSetupMatch();
    void refreshReferenceCheck();
    // Below this distance two camera pictures show the same position.
    static constexpr float samePositionDistance = 0.06f;
    // "4,2" for 0.0423: the distance in percent, one decimal, a decimal comma.
    static juce::String distancePercent (float distance);
    // The comparisons' distance of two pictures; empty: their signatures (the live one made once).
    std::function<float (const juce::Image&, const juce::Image&)> distanceOverride;

    // What the AI note shows for a scene's camera part and an engine status.
    struct AiStatus
    {
        juce::String text;
        int colour = 0; // 0 info, 1 accentGreen, 2 accentAmber
        bool tryAgain = false;
        bool fallback = false; // the cut falls back to the drawn areas
        bool offerUsualArea = false;
        bool aiRunning = false; // running with a camera picture
    };
    static AiStatus aiStatusFor (const mrcam::SceneCamera& camera, const mrcam::EngineStatus& status);
    // 0 "AI (automatic)", 1 "AI + drawn areas", 2 "Green screen", 3 "Drawn areas only".
    static int modeIndexOf (const mrcam::SceneCamera& camera);
    static juce::String modeNoteText (int modeIndex);
    static juce::String qualityName (int tier);

    // The hint for the current tool and view; one of twelve texts.
    juce::String hintText() const;
    static juce::String hintText (bool picking, bool compositeOfStandard, int tool);
    bool showsStandardComposite() const;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    LiveContext* context;
    int tool = 0;       // 0 Edit points, 1 Add area, 2 Cut area
    int viewMode = 0;   // 0 Camera, 1 Composite, 2 Mask, 3 Split
    bool pickingKeyColour = false;
    bool spaceHeld = false;
    bool cKeyHeld = false;
    int selectedArea = 0;
    int selectedPoint = -1;
    int tickCount = 0;
    std::vector<std::vector<mrcam::MaskShape>> undoHistory; // oldest first, at most 50
    juce::Rectangle<int> hintArea;
    juce::String activeSceneId;
    std::unique_ptr<Ui> ui;
    // The engine's status and its AI restart unless replaced.
    std::function<mrcam::EngineStatus()> engineStatus;
    std::function<void()> retrySegmentation;

    static constexpr int undoLimit = 50;

private:
    void timerCallback() override;
    void buildColumn();
    mrcam::SceneCamera& mask() { return context->activeSceneRef().camera; }

    JUCE_DECLARE_NON_COPYABLE (MaskView)
};
} // namespace mrlive
