#pragma once

#include "PrivatePipeWireServer.h"
#include "ScopedEnvironmentVariable.h"

#include "platform/LoopbackSocket.h"

#include <juce_core/juce_core.h>
#include <map>
#include <memory>
#include <optional>

namespace mireltest
{
// Cameras on a private PipeWire server of the test's own: each a gst-launch-1.0 producer
// (videotestsrc ! caps [! jpegenc] ! pipewiresink) offering a "Video/Source" node. While it
// runs, this process's PipeWire clients (GStreamer's device monitor) talk to that server; a camera
// monitor left from an earlier test of the process is restarted at start so that it does. Unplug stops a producer, replug starts it again
// under the same names. Steered cameras run mirel-test-camera (built beside the tests) for what
// gst-launch cannot do: a chosen colour, frames held back, white frames at given times.
class TestCameras
{
public:
    struct Camera
    {
        juce::String nodeName;
        juce::String description;
        juce::String caps;  // raw caps of the picture, e.g. "video/x-raw,format=NV12,width=1920,height=1080,framerate=30/1"
        bool jpeg = false;  // encode it as MJPG
        juce::String encoded; // other encoder elements instead ("x264enc ! video/x-h264")
    };

    struct Steered
    {
        juce::String nodeName;
        juce::String description;
        juce::String format = "NV12"; // NV12, YUY2 or MJPG
        int width = 1280, height = 720, fps = 30;
        juce::String colour = "808080"; // RRGGBB
        juce::String square;            // RRGGBB of a square in the middle; empty: none
        juce::Array<int> flashAtMs;     // white frames, counted from the first frame
    };

    static Camera nv12 (const juce::String& node, const juce::String& description, int w, int h, int fps = 30);
    static Camera yuy2 (const juce::String& node, const juce::String& description, int w, int h, int fps = 30);
    static Camera mjpg (const juce::String& node, const juce::String& description, int w, int h, int fps = 30);

    TestCameras() = default;
    ~TestCameras();

    static bool isInstalled();

    // Starts the server; false with the reason when it cannot.
    bool start (juce::String& error);

    // Starts a producer (replaces one of the same node name).
    bool add (const Camera& camera, juce::String& error);
    // Starts mirel-test-camera and waits until its pipeline plays (replaces one of the same node name).
    bool add (const Steered& camera, juce::String& error);
    // A command to a steered camera: "colour RRGGBB", "hold", "resume", "flash" or "flash N" (N white frames).
    bool send (const juce::String& nodeName, const juce::String& command);

    // Waits until the server offers nodes of these names (asked with pw-cli, not through GStreamer).
    bool waitUntilOffered (const juce::StringArray& nodeNames, int timeoutMs = 10000);

    void unplug (const juce::String& nodeName);
    bool replug (const juce::String& nodeName, juce::String& error);

    PrivatePipeWireServer& server() { return pipewire; }
    juce::String log() const;

    // The producer's arguments for gst-launch-1.0.
    static juce::StringArray launchArguments (const Camera& camera);
    static juce::StringArray launchArguments (const Steered& camera);
    static juce::File steeredProgram();

private:
    struct Running
    {
        Camera camera;
        std::optional<Steered> steered;
        int pid = -1;
        mirel::platform::LoopbackSocket channel; // steered cameras only
    };

    void stop (Running& running);

    juce::StringArray environment() const;

    PrivatePipeWireServer pipewire;
    std::unique_ptr<ScopedEnvironmentVariable> runtimeDir, pipewireDir;
    std::map<juce::String, Running> cameras;

    JUCE_DECLARE_NON_COPYABLE (TestCameras)
};
} // namespace mireltest
