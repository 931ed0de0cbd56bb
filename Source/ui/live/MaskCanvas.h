#pragma once

#include "ui/live/MaskView.h"

#include <functional>

namespace mrlive
{
// The Mask screen's large picture: the camera, the composed output, the mask or a split of camera
// and mask, with the scene's areas over it, zoomed and panned. Reads the camera every 50 ms while
// it shows.
class MaskView::Canvas : public juce::Component, private juce::Timer
{
public:
    struct Mapping
    {
        juce::Rectangle<float> frame;     // canvas pixels: the picture, or the output frame
        juce::AffineTransform toCanvas;   // mask coordinates to canvas pixels
    };

    Canvas (LiveContext& context, MaskView& view);
    ~Canvas() override;

    juce::Rectangle<float> fittedPictureRect() const;
    Mapping baseMapping() const;
    Mapping displayMapping() const;
    juce::Point<float> toNormalised (juce::Point<float> canvasPoint) const;
    bool isOverPicture (juce::Point<float> canvasPoint) const;
    bool canEditInView() const;

    void zoomAround (float newZoom, juce::Point<float> anchor);
    void zoomBy (float factor);
    void fitPicture();
    void clampPan();
    void updateCameraPrompt();

    void paint (juce::Graphics& g) override;
    void paintComposite (juce::Graphics& g);
    void paintAreas (juce::Graphics& g, juce::Rectangle<float> clip);
    void resized() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float scaleFactor) override;

    // The pointer's look for a canvas point.
    void updateCursor (juce::Point<float> canvasPoint);
    // Removes the selected point unless its area would keep fewer than 3.
    void deleteSelectedPoint();

    // The raw camera (at most size x size) and the composed output (at most 2 x size by size):
    // the engine's unless replaced. Null when there is none.
    std::function<juce::Image (int size)> cameraPicture;
    std::function<juce::Image (int size)> composedPicture;
    // 1 while the camera was refused for lack of permission: the system's answer unless replaced.
    std::function<int()> cameraBlocked;

    // One read of the camera when showing, as the 50 ms timer does.
    void timerCallback() override;

    LiveContext& context;
    MaskView& view;
    juce::Image cameraImage;
    float cameraAspect = 16.0f / 9.0f;
    juce::Image maskImage;
    juce::String maskImageKey;
    int maskImagesMade = 0;
    float zoom = 1.0f;
    float panX = 0.0f;
    float panY = 0.0f;
    kit::Btn cameraPrompt;
    bool draggingPoint = false;
    bool panning = false;
    juce::Point<float> panStart;

private:
    juce::AffineTransform zoomTransform() const;
    // The selected area's points while both the area and its point are valid; null otherwise.
    std::vector<juce::Point<float>>* selectedAreaPoints();
    juce::Rectangle<float> visibleArea (juce::Rectangle<float> content) const;
    void paintPickingOutline (juce::Graphics& g, juce::Rectangle<float> area);
    void refreshMaskImage();

    JUCE_DECLARE_NON_COPYABLE (Canvas)
};
} // namespace mrlive
