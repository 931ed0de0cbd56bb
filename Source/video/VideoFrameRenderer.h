#pragma once

#include "platform/PictureReader.h"
#include "video/VideoAudioAnalysis.h"
#include "video/VideoFrameLayout.h"
#include "video/VideoProject.h"

#include <functional>

// Draws the frames of a music video: prepared once for a project, a frame size, a score caption
// and a clip length, it then draws the frame of any time t. One thread at a time per renderer;
// several renderers may draw at once.
class VideoFrameRenderer
{
public:
    VideoProject project;
    VideoFrameLayout layout;
    juce::String scoreCaption;
    double clipSeconds = 0.0;
    int width = 0, height = 0;
    bool animatedScene = false;
    juce::Image sceneStill;
    juce::Array<juce::Image> pictures;
    // Over pictures: the vignette and the darkening in one frame-size image, drawn unscaled (the
    // same pixels as the two layers drawn in turn, in a fraction of the time).
    juce::Image pictureOverlay;

    // Reads a picture file; readPicture unless replaced (tests count the reads).
    std::function<mirel::platform::PictureReadResult (const juce::File&)> readPictureFile = [] (const juce::File& f)
    { return mirel::platform::readPicture (f); };

    // Lays the frame out and makes the pictures or the still scene. Pictures and a still scene of the
    // previous preparation with the same path (or scene id), frame size and blur are kept, not remade.
    void prepare (const VideoProject& project, int width, int height, const juce::String& scoreCaption, double clipSeconds);
    // The whole frame at t seconds from the clip start, over opaque black; nothing before prepare.
    void drawFrame (juce::Graphics& g, double t, const VideoBandFrame* bands) const;
    void setProject (const VideoProject& newProject) { project = newProject; }

    void drawVisual (juce::Graphics& g, double t, const VideoBandFrame* bands) const;
    void drawTexts (juce::Graphics& g, double t) const;
    void drawBranding (juce::Graphics& g) const;

    // The short side of the frame.
    float shortSide() const { return (float) std::min (width, height); }

private:
    void drawBackground (juce::Graphics& g, double t) const;
    void fillFrameBlack (juce::Graphics& g) const;
    void drawProgress (juce::Graphics& g, double t) const;
    juce::AffineTransform zoomTransform (double t) const;

    // What the kept images were made for.
    juce::StringArray picturePaths;
    juce::Array<bool> pictureOpaque; // every pixel opaque: it hides what lies under it
    juce::uint8 overlayDarkening = 0;
    juce::String stillSceneId;
    int preparedWidth = 0, preparedHeight = 0;
    bool preparedBlur = false;
};

// A new cleared ARGB image of that size with the picture scaled to cover it, centred, cropped and
// drawn with high-quality resampling; an invalid picture leaves it transparent.
juce::Image coverFitImage (const juce::Image& picture, int width, int height);

// A fraction as an alpha byte: the single-precision product with 255 rounded to nearest, halves to
// even; 0 and 255 outside.
juce::uint8 videoAlphaByte (float fraction);

// A word-wrapped block with its shadow, top-aligned in the rectangle.
void drawTextBlock (const VideoFrameRenderer& renderer, juce::Graphics& g, const juce::String& text, const juce::Font& font,
                    juce::Rectangle<float> area, float linePitch, float alpha);
// One line fitted into the rectangle (squeezed to 70 %, then cut with an ellipsis), with its shadow.
void drawShadowedLine (const VideoFrameRenderer& renderer, juce::Graphics& g, const juce::String& text, const juce::Font& font,
                       juce::Rectangle<float> area, juce::Colour colour, juce::Justification justification);

// "m:ss" of whole seconds (floored, never below 0).
juce::String videoTimeText (double seconds);
