#pragma once

#include "video/VideoProject.h"

#include <juce_graphics/juce_graphics.h>

// Safe-area insets as fractions: top and bottom of the frame height, left and right of its width.
struct SafeAreaInsets
{
    float top = 0.0f, bottom = 0.0f, left = 0.0f, right = 0.0f;
};
SafeAreaInsets safeAreaInsets (VideoProject::Ratio ratio);

// The rectangles and font sizes of a video frame, in pixels of the frame; an all-zero rectangle
// is a block that is not shown.
struct VideoFrameLayout
{
    juce::Rectangle<float> frame;
    juce::Rectangle<float> safe;
    bool centred = false; // texts in the left half of the safe area, the visual in the right
    juce::Rectangle<float> brand;
    juce::Rectangle<float> title;
    juce::Rectangle<float> performer;
    juce::Rectangle<float> intro;
    juce::Rectangle<float> score;
    juce::Rectangle<float> visual;
    juce::Rectangle<float> progress;
    float titleSize = 0.0f;
    float performerSize = 0.0f;
    float introSize = 0.0f;
    float scoreSize = 0.0f;
    float titleLine = 0.0f;
    float introLine = 0.0f;

    // The width the texts wrap at: the safe width, halved when centred.
    float columnWidth() const { return centred ? safe.getWidth() * 0.5f : safe.getWidth(); }
};

VideoFrameLayout computeVideoLayout (const VideoProject& project, juce::Rectangle<float> frame, bool performerAvailable,
                                     bool scoreAvailable, int titleLineCount, int introLineCount);

// A word-wrapped layout of the trimmed text at the width, top-aligned; lines left-aligned or centred;
// lines line pitch apart (never closer than the font height). Its size is the union of its lines.
juce::TextLayout makeVideoTextLayout (const juce::String& text, const juce::Font& font, juce::Colour colour, float width,
                                      bool leftAligned, float linePitch);
namespace video
{
// 0 for a blank text, else the lines it wraps to at the width (at least 1). In a namespace: the
// kit's line count of the same signature wraps differently.
int countTextLines (const juce::String& text, const juce::Font& font, float width);
} // namespace video

// The title scale, floored to two decimals and within 0.55..1.3, at which the widest title line
// fills 98 % of the text column; 1 for a blank title.
float fitTitleScale (const VideoProject& project, float frameWidth, float frameHeight);
