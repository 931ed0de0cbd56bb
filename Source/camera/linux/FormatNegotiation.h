#pragma once

#include "camera/linux/CameraDevices.h"
#include "camera/linux/CameraMode.h"
#include "camera/linux/CaptureProblem.h"

#include <memory>

typedef struct _GstElement GstElement;

namespace mrcam::lx
{
// The pipeline after the camera's own element for a mode: its caps for a capsfilter, jpegdec for
// MJPG, videoconvert to NV12 for anything that is not NV12, and the appsink "camera-sink".
juce::String pipelineDescription (const CameraMode& mode);

// A camera's pipeline after negotiation, playing; the capture pulls its frames from `sink`.
struct NegotiatedFormat
{
    juce::String error;     // empty on success
    CaptureFailure failure; // why it failed (source none for the texts of the negotiation itself)
    CameraMode mode;        // the chosen mode
    int width = 0;          // the negotiated NV12 size
    int height = 0;
    bool fullRange = false;
    bool bt601 = false;
    std::shared_ptr<GstElement> pipeline; // set to NULL and released with the last reference
    GstElement* sink = nullptr;           // owned by the pipeline
};

// Picks the device's mode for the request, builds its pipeline, plays it and waits (at most
// timeoutMs) for the NV12 caps at the sink, whose colorimetry gives the colour flags. An open
// refused for lack of permission sets cameraAccessDenied; a success clears it.
NegotiatedFormat negotiateFormat (const CameraDevice& device, int requestedWidth, int requestedHeight,
                                  double requestedFps, int timeoutMs);
} // namespace mrcam::lx
