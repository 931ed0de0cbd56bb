#pragma once

#include <juce_core/juce_core.h>

namespace mrlive
{
// The live studio's settings outside the scenes, kept in "live.json" in the camera data folder.
struct LiveState
{
    juce::String activeScene;   // id of the active scene
    juce::String camera;        // chosen camera device id; "none": no camera, empty: no choice yet
    bool virtualCamera = false; // the picture goes to the virtual camera
    bool captureWindow = false; // the output window is shown
    bool cameraLocked = true;   // exposure and white balance locked
    bool avAutomatic = true;    // sound and picture aligned automatically
    double avManualMs = 0.0;    // manual sound offset, used when avAutomatic is false
    juce::StringArray myMedia;  // absolute paths of the user's own videos and pictures
    bool detached = false;      // the Livestream page lives in its own window
    bool onboarded = false;     // the first-time setup was finished
    bool sceneChosen = false;   // a background was picked at least once
    bool maskDone = false;      // a camera cut-out was made or used
    bool basicDeclined = false; // the basic scene pack was turned down
    juce::String windowBounds;  // the detached window's "x y width height"
    juce::var benchmarks;       // GPU benchmark entries by "adapter|driver version"; void until the first
};

enum class LiveStateRead
{
    missing, // no file: nothing changed
    broken,  // a file that is not a JSON object: nothing changed
    read
};

// Reads the file into the state; keys that are missing keep the state's values. "myMedia" keeps
// the entries that name an existing file; "benchmarks" is taken only when it is an object.
LiveStateRead readLiveState (const juce::File& file, LiveState& state);

// The file's text: multi-line, at most 15 decimal places, CR LF; every key but "benchmarks", which
// is written only when it is an object.
juce::String liveStateJsonText (const LiveState& state);

// The GPU key of the benchmark entries.
juce::String gpuBenchmarkKey (const juce::String& adapter, const juce::String& driverVersion);

// The local time as "2026-12-30T12:45:03.250+07:00" ("Z" for no offset).
juce::String isoLocalTimeWithOffset (juce::Time time);
} // namespace mrlive
