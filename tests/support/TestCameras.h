#pragma once

#include "PrivatePipeWireServer.h"
#include "ScopedEnvironmentVariable.h"

#include <juce_core/juce_core.h>
#include <map>
#include <memory>

namespace mireltest
{
// Cameras on a private PipeWire server of the test's own: each a gst-launch-1.0 producer
// (videotestsrc ! caps [! jpegenc] ! pipewiresink) offering a "Video/Source" node. While it
// runs, this process's PipeWire clients (GStreamer's device monitor) talk to that server; the
// camera monitor is restarted so that it does. Unplug stops a producer, replug starts it again
// under the same names.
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
    void unplug (const juce::String& nodeName);
    bool replug (const juce::String& nodeName, juce::String& error);

    PrivatePipeWireServer& server() { return pipewire; }
    juce::String log() const;

    // The producer's arguments for gst-launch-1.0.
    static juce::StringArray launchArguments (const Camera& camera);

private:
    struct Running
    {
        Camera camera;
        int pid = -1;
    };

    juce::StringArray environment() const;

    PrivatePipeWireServer pipewire;
    std::unique_ptr<ScopedEnvironmentVariable> runtimeDir, pipewireDir;
    std::map<juce::String, Running> cameras;

    JUCE_DECLARE_NON_COPYABLE (TestCameras)
};
} // namespace mireltest
