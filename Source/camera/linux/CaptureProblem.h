#pragma once

#include <juce_core/juce_core.h>

typedef struct _GError GError;

namespace mrcam::lx
{
enum class CaptureProblem : int
{
    none = 0,
    blockedByPrivacy = 1,  // the camera may not be opened (permissions)
    inUseByAnotherApp = 2, // held by another application
    disconnected = 3,      // unplugged, switched off or removed
    notFound = 4,          // no camera with that id
    driverError = 5        // any other failure
};

// One capture failure: a GStreamer error (domain, code, debug text), or one of the capture's own.
struct CaptureFailure
{
    enum class Source
    {
        none,          // success
        gstreamer,     // a GError
        timeout,       // our own time-out
        deviceRemoved, // the device monitor said the device went away
        noDevice       // no device for the id
    };

    Source source = Source::none;
    juce::String domain; // the GError domain's name, e.g. "gst-resource-error-quark"
    int code = 0;
    juce::String message; // the GError's message
    juce::String debug;   // the error message's debug text

    static CaptureFailure ofError (const GError* error, const char* debugText);
    static CaptureFailure of (Source s)
    {
        CaptureFailure f;
        f.source = s;
        return f;
    }
};

CaptureProblem captureProblemOf (const CaptureFailure& failure);

// The GError domain's name without "-quark" and the code ("gst-resource-error 4"), "timeout",
// "device removed" or "no device"; empty for success.
juce::String problemCode (const CaptureFailure& failure);

// The kind's English text (the camera log's); timeout picks the driver text of a time-out.
juce::String captureProblemKindText (CaptureProblem kind, bool timeout);

// Empty for success, else the kind's text + " (" + problemCode + ")". English.
juce::String captureProblemText (const CaptureFailure& failure);

// The same, with the kind's text in the interface language (for the engine's status).
juce::String translatedCaptureProblemText (const CaptureFailure& failure);
} // namespace mrcam::lx
