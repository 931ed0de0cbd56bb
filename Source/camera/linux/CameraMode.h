#pragma once

#include <juce_core/juce_core.h>

#include <vector>

typedef struct _GstCaps GstCaps;

namespace mrcam::lx
{
// One mode a camera offers: a format at one size and one frame rate, from the device's caps.
struct CameraMode
{
    enum Kind : int
    {
        NV12 = 0,
        MJPG = 1,
        YUY2 = 2,
        other = 3
    };

    Kind kind = other;
    int width = 0;
    int height = 0;
    double frameRate = 0.0;
    int rateNumerator = 0;
    int rateDenominator = 1;
    int index = -1;     // its place in the list
    juce::String label; // "NV12", "MJPG", "H264" ...
    juce::String caps;  // the fixed caps of this mode, for a capsfilter
};

// The label of a caps structure: the raw format ("NV12", "I420"), "MJPG" for image/jpeg, the
// upper-case codec of "video/x-NAME" ("H264"), else the media type itself.
juce::String subtypeLabel (const juce::String& mediaType, const juce::String& format);

// Every mode of the caps, in order. A size range is taken at the requested size clamped into it
// (with its step); each frame rate of a list is a mode of its own; a rate range gives the
// requested rate when inside it, else its maximum.
std::vector<CameraMode> listNativeModes (const GstCaps* caps, int requestedWidth, int requestedHeight,
                                         double requestedFps);

// The index of the chosen mode, or -1 (never a mode of kind other or without a size).
int pickCameraMode (const std::vector<CameraMode>& modes, int requestedWidth, int requestedHeight, double requestedFps);

// "the camera sends no MJPG / NV12 / YUY2 picture (it offers: " + the distinct labels + ")".
juce::String noUsableModeText (const std::vector<CameraMode>& modes);

// "BT.601" or "BT.709", then " full range" or " limited range".
juce::String colourText (bool fullRange, bool bt601);
} // namespace mrcam::lx
