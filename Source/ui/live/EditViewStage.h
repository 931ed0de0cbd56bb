#pragma once

#include "ui/live/EditView.h"
#include "ui/live/model/CameraPlacement.h"

#include <array>
#include <functional>
#include <vector>

namespace mrlive
{
// The preview stage of the Edit screen: the composed picture about 30 times a second, the outline
// of the selection, snap guides, the safe area and the raw camera beside the result; a drag moves
// or resizes the selection and the wheel scales it.
class EditView::Stage : public juce::Component, private juce::Timer
{
public:
    Stage (LiveContext& liveContext, EditView& editView);
    ~Stage() override;

    juce::Rectangle<float> previewRect() const;
    juce::Rectangle<float> rawPictureRect() const;
    float layerAspect (int layer);
    // The layer's box in output units.
    juce::Rectangle<float> layerBox (int layer);
    static std::array<juce::Rectangle<float>, 8> handleRects (juce::Rectangle<float> box);
    // The frame rate and GPU time badges of the preview.
    static juce::StringArray statusBadges (const mrcam::EngineStatus& status);

    void beginGesture (juce::Point<float> p);
    void selectAt (juce::Point<float> p);
    int layerAt (bool behind, juce::Point<float> p);
    void dragSelection (juce::Point<float> p, bool alt);
    void dragSpectrum (juce::Point<float> p, bool shift, bool alt);
    juce::Point<float> computeSnap (juce::Rectangle<float> box, bool disabled);
    juce::Rectangle<float> spectrumScreenRect();
    int spectrumHandleAt (juce::Point<float> p);

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    bool safeArea = false;
    bool rawCompare = false;
    float cameraAspect = 16.0f / 9.0f;
    int ticks = 0;
    std::vector<SnapGuide> guides;
    int dragMode = -2;

    // Where the pictures and the status come from: the engine's calls unless replaced.
    std::function<juce::Image (int size)> previewPicture;
    std::function<juce::Image (int size)> cameraPicture;
    std::function<mrcam::EngineStatus()> engineStatus;

private:
    void timerCallback() override;
    mrcam::SceneSettings& scene() { return context.activeSceneRef(); }
    // The selected picture layer; null when the selection is no layer of the scene.
    mrcam::SceneLayer* selectedPicture();
    juce::Rectangle<float> toStage (juce::Rectangle<float> box) const;
    void drawPicture (juce::Graphics& g, juce::Rectangle<float> r, const juce::Image& image,
                      const juce::String& placeholder);
    void drawSafeArea (juce::Graphics& g, juce::Rectangle<float> p);
    void drawSelection (juce::Graphics& g, juce::Rectangle<float> p);
    void drawGuides (juce::Graphics& g, juce::Rectangle<float> p);

    LiveContext& context;
    EditView& view;
    std::array<float, 2> startValues {};
    juce::Rectangle<float> startSpectrum;
    juce::Point<float> pressPoint;
};
} // namespace mrlive
