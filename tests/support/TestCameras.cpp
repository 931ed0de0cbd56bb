#include "TestCameras.h"
#include "ChildProcesses.h"
#include "PrivatePulseServer.h"
#include "camera/linux/CameraDevices.h"

namespace mireltest
{
namespace
{
// A value in GStreamer's quoting: in double quotes, backslash and quote escaped.
juce::String quoted (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

TestCameras::Camera rawCamera (const juce::String& node, const juce::String& description, const juce::String& format,
                               int w, int h, int fps)
{
    TestCameras::Camera c;
    c.nodeName = node;
    c.description = description;
    c.caps = "video/x-raw" + (format.isEmpty() ? juce::String() : ",format=" + format) + ",width=" + juce::String (w)
             + ",height=" + juce::String (h) + ",framerate=" + juce::String (fps) + "/1";
    return c;
}
} // namespace

TestCameras::Camera TestCameras::nv12 (const juce::String& node, const juce::String& description, int w, int h, int fps)
{
    return rawCamera (node, description, "NV12", w, h, fps);
}

TestCameras::Camera TestCameras::yuy2 (const juce::String& node, const juce::String& description, int w, int h, int fps)
{
    return rawCamera (node, description, "YUY2", w, h, fps);
}

TestCameras::Camera TestCameras::mjpg (const juce::String& node, const juce::String& description, int w, int h, int fps)
{
    auto c = rawCamera (node, description, {}, w, h, fps);
    c.jpeg = true;
    return c;
}

TestCameras::~TestCameras()
{
    for (auto& [name, running] : cameras)
        if (running.pid > 0)
            terminate (running.pid);
    cameras.clear();
    mrcam::lx::restartCameraMonitor();
    pipewireDir.reset();
    runtimeDir.reset();
    pipewire.stop();
}

bool TestCameras::isInstalled()
{
    return PrivatePipeWireServer::isInstalled() && PrivatePulseServer::findProgram ("gst-launch-1.0").existsAsFile();
}

bool TestCameras::start (juce::String& error)
{
    if (! isInstalled())
    {
        error = "PipeWire or gst-launch-1.0 is not installed";
        return false;
    }
    if (! pipewire.start (error))
        return false;
    const auto dir = pipewire.folder().getFullPathName();
    runtimeDir = std::make_unique<ScopedEnvironmentVariable> ("XDG_RUNTIME_DIR", dir);
    pipewireDir = std::make_unique<ScopedEnvironmentVariable> ("PIPEWIRE_RUNTIME_DIR", dir);
    mrcam::lx::restartCameraMonitor();
    return true;
}

juce::StringArray TestCameras::environment() const
{
    const auto dir = pipewire.folder().getFullPathName();
    return { "XDG_RUNTIME_DIR=" + dir, "PIPEWIRE_RUNTIME_DIR=" + dir, "GST_DEBUG=1" };
}

juce::StringArray TestCameras::launchArguments (const Camera& camera)
{
    juce::StringArray args { "-q", "videotestsrc", "is-live=true", "!", camera.caps };
    if (camera.jpeg)
        args.addArray ({ "!", "jpegenc" });
    if (camera.encoded.isNotEmpty())
        args.addArray (juce::StringArray::fromTokens (camera.encoded, " ", ""));
    const auto properties = "p,media.class=Video/Source,node.name=" + quoted (camera.nodeName)
                            + ",node.description=" + quoted (camera.description);
    args.addArray ({ "!", "pipewiresink", "mode=provide", "stream-properties=" + quoted (properties) });
    return args;
}

bool TestCameras::add (const Camera& camera, juce::String& error)
{
    unplug (camera.nodeName);
    const auto program = PrivatePulseServer::findProgram ("gst-launch-1.0");
    const int pid = spawn (program, launchArguments (camera), environment(),
                           pipewire.folder().getChildFile ("camera-" + camera.nodeName + ".log"));
    if (pid <= 0)
    {
        error = "could not start gst-launch-1.0 for " + camera.nodeName;
        return false;
    }
    cameras[camera.nodeName] = { camera, pid };
    return true;
}

void TestCameras::unplug (const juce::String& nodeName)
{
    auto it = cameras.find (nodeName);
    if (it == cameras.end() || it->second.pid <= 0)
        return;
    terminate (it->second.pid);
    it->second.pid = -1;
}

bool TestCameras::replug (const juce::String& nodeName, juce::String& error)
{
    auto it = cameras.find (nodeName);
    if (it == cameras.end())
    {
        error = "no test camera " + nodeName;
        return false;
    }
    return add (Camera (it->second.camera), error);
}

juce::String TestCameras::log() const
{
    juce::String text;
    for (const auto& [name, running] : cameras)
        text << "== camera " << name << "\n"
             << pipewire.folder().getChildFile ("camera-" + name + ".log").loadFileAsString().getLastCharacters (2000) << "\n";
    return text + pipewire.log();
}
} // namespace mireltest
