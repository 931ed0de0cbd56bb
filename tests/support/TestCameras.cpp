/*
 * Runs make-believe cameras as child processes that offer video nodes on a private PipeWire
 * server. start() comes first: it brings up the server and points this process at its folder,
 * which the producers, their logs and the pw-cli listing use too. Both kinds of camera share one
 * map keyed by node name. A stopped camera keeps its entry with pid -1, and from the description
 * stored there replug() can start it again. Starting a plain camera does not wait for its node to
 * appear, which is what waitUntilOffered() is for.
 */
#include "TestCameras.h"
#include "BuildPaths.h"
#include "ChildProcesses.h"
#include "PrivatePulseServer.h"
#include "camera/linux/CameraDevices.h"
#include "platform/Process.h"

namespace mireltest
{
namespace
{
// A value in GStreamer's quoting: in double quotes, backslash and quote escaped.
juce::String quoted (const juce::String& text)
{
    // Backslashes go first: the other way round, the backslash put before a quote would itself be
    // doubled. The text a"b comes out as "a\"b".
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

TestCameras::Camera rawCamera (const juce::String& node, const juce::String& description, const juce::String& format,
                               int w, int h, int fps)
{
    TestCameras::Camera c;
    c.nodeName = node;
    c.description = description;
    // An empty format leaves the field out, as in
    // "video/x-raw,width=640,height=480,framerate=30/1", so the pipeline's elements agree on one
    // themselves.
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
    // No raw format is asked for, since the picture goes through jpegenc, which picks one it can
    // take.
    auto c = rawCamera (node, description, {}, w, h, fps);
    c.jpeg = true;
    return c;
}

TestCameras::~TestCameras()
{
    // Running does not end its child when destroyed, so each producer is stopped here, while the
    // server it talks to still runs. The environment variables go next, in the reverse of the
    // order start() set them, and the server last.
    for (auto& [name, running] : cameras)
        stop (running);
    cameras.clear();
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
    // A monitor left from an earlier test of this process talks to that test's server.
    mrcam::lx::restartCameraMonitor();
    // Set only once the server runs, so a failed start leaves this process's environment as it
    // was.
    runtimeDir = std::make_unique<ScopedEnvironmentVariable> ("XDG_RUNTIME_DIR", dir);
    pipewireDir = std::make_unique<ScopedEnvironmentVariable> ("PIPEWIRE_RUNTIME_DIR", dir);
    return true;
}

juce::StringArray TestCameras::environment() const
{
    const auto dir = pipewire.folder().getFullPathName();
    // For the children. GST_DEBUG=1 limits GStreamer's own messages to errors.
    return { "XDG_RUNTIME_DIR=" + dir, "PIPEWIRE_RUNTIME_DIR=" + dir, "GST_DEBUG=1" };
}

juce::StringArray TestCameras::launchArguments (const Camera& camera)
{
    // is-live makes videotestsrc deliver frames at the pace of the clock, as a camera does, not as
    // fast as it can. Each element and each "!" is an argument of its own.
    juce::StringArray args { "-q", "videotestsrc", "is-live=true", "!", camera.caps };
    if (camera.jpeg)
        args.addArray ({ "!", "jpegenc" });
    if (camera.encoded.isNotEmpty())
        args.addArray (juce::StringArray::fromTokens (camera.encoded, " ", ""));
    // GStreamer's text form of a structure begins with a name, here "p", before the fields. The
    // values are quoted here and the whole is quoted again below, because it is itself a property
    // value in the pipeline text: node.name="cam" reaches gst-launch as node.name=\"cam\" inside
    // the outer quotes.
    const auto properties = "p,media.class=Video/Source,node.name=" + quoted (camera.nodeName)
                            + ",node.description=" + quoted (camera.description);
    args.addArray ({ "!", "pipewiresink", "mode=provide", "stream-properties=" + quoted (properties) });
    return args;
}

bool TestCameras::add (const Camera& camera, juce::String& error)
{
    // Two producers under one node name would be indistinguishable to clients, so the old one goes
    // first. If the new one then cannot start, the old entry stays, stopped.
    unplug (camera.nodeName);
    const auto program = PrivatePulseServer::findProgram ("gst-launch-1.0");
    const int pid = spawn (program, launchArguments (camera), environment(),
                           pipewire.folder().getChildFile ("camera-" + camera.nodeName + ".log"));
    if (pid <= 0)
    {
        error = "could not start gst-launch-1.0 for " + camera.nodeName;
        return false;
    }
    Running running;
    running.camera = camera;
    running.pid = pid;
    cameras[camera.nodeName] = std::move (running);
    return true;
}

juce::File TestCameras::steeredProgram() { return juce::File (juce::String (MIREL_BINARY_DIR) + "/tests/mirel-test-camera"); }

juce::StringArray TestCameras::launchArguments (const Steered& camera)
{
    // Flash times travel as one argument: 500 and 1200 become "--flash-at 500,1200". Without any,
    // the option is left out, as is --square for an empty colour.
    juce::StringArray flashes;
    for (int ms : camera.flashAtMs)
        flashes.add (juce::String (ms));
    juce::StringArray args { "--node", camera.nodeName, "--description", camera.description, "--format", camera.format,
                             "--size", juce::String (camera.width) + "x" + juce::String (camera.height),
                             "--fps", juce::String (camera.fps), "--colour", camera.colour };
    if (camera.square.isNotEmpty())
        args.addArray ({ "--square", camera.square });
    if (! flashes.isEmpty())
        args.addArray ({ "--flash-at", flashes.joinIntoString (",") });
    return args;
}

bool TestCameras::add (const Steered& camera, juce::String& error)
{
    unplug (camera.nodeName);
    auto child = mirel::platform::spawnWithChannel (steeredProgram(), launchArguments (camera), environment());
    if (child.pid <= 0)
    {
        error = "could not start " + steeredProgram().getFullPathName();
        return false;
    }
    Running running;
    running.steered = camera;
    running.pid = child.pid;
    running.channel = std::move (child.channel);
    // It says "ready" once its pipeline plays.
    std::string said;
    const auto end = juce::Time::getMillisecondCounterHiRes() + 10000;
    // The text is gathered over several reads, since "ready" and its newline may arrive in pieces.
    // Each wait lasts a short while so that the ten second limit is looked at again; a read result
    // of 0 or -2 gives up at once.
    while (said.find ("ready\n") == std::string::npos && juce::Time::getMillisecondCounterHiRes() < end)
    {
        if (running.channel.waitUntilReadable (100) != mirel::platform::LoopbackSocket::Wait::ready)
            continue;
        char buffer[64];
        const long n = running.channel.readSome (buffer, sizeof buffer);
        if (n == 0 || n == -2)
            break;
        if (n > 0)
            said.append (buffer, (size_t) n);
    }
    const bool ready = said.find ("ready\n") != std::string::npos;
    // Stored even when the camera is not ready, because unplug() below finds the child through the
    // map. The entry then stays, stopped, and replug() can try again.
    cameras[camera.nodeName] = std::move (running);
    if (! ready)
    {
        error = "mirel-test-camera " + camera.nodeName + " did not start";
        unplug (camera.nodeName);
    }
    return ready;
}

bool TestCameras::send (const juce::String& nodeName, const juce::String& command)
{
    auto it = cameras.find (nodeName);
    // Plain gst-launch cameras have no channel, and an unplugged camera no child, so both are
    // refused like an unknown name.
    if (it == cameras.end() || ! it->second.steered || it->second.pid <= 0)
        return false;
    return it->second.channel.sendAll ((command + "\n").toStdString(), 2000);
}

void TestCameras::stop (Running& running)
{
    if (running.pid <= 0)
        return;
    if (running.steered)
    {
        // A steered camera is first asked to quit over its channel, then its process group is
        // stopped; the channel is let go last.
        running.channel.sendAll (std::string ("quit\n"), 500);
        mirel::platform::stopChildGroup (running.pid, 1000, 2000);
        running.channel = {};
    }
    else
    {
        terminate (running.pid);
    }
    // Marks the entry as stopped, so a further stop, such as the destructor's after an unplug,
    // does nothing.
    running.pid = -1;
}

void TestCameras::unplug (const juce::String& nodeName)
{
    auto it = cameras.find (nodeName);
    if (it != cameras.end())
        stop (it->second);
}

bool TestCameras::replug (const juce::String& nodeName, juce::String& error)
{
    auto it = cameras.find (nodeName);
    if (it == cameras.end())
    {
        error = "no test camera " + nodeName;
        return false;
    }
    // add() overwrites the map entry, so it is given a copy and not a reference into that entry.
    if (it->second.steered)
        return add (Steered (*it->second.steered), error);
    return add (Camera (it->second.camera), error);
}

bool TestCameras::waitUntilOffered (const juce::StringArray& nodeNames, int timeoutMs)
{
    const auto program = PrivatePulseServer::findProgram ("pw-cli");
    const auto output = pipewire.folder().getChildFile ("pw-cli.txt");
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    // The limit is checked between rounds only: a round may wait up to 5 seconds for pw-cli, so
    // the call can outlast timeoutMs.
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        // Removed first, so a listing from an earlier round cannot be taken for this one's.
        output.deleteFile();
        int code = -1;
        const int child = spawn (program, { "ls", "Node" }, environment(), output);
        if (child > 0 && ! waitFor (child, 5000, &code))
            terminate (child);
        const auto listed = output.loadFileAsString();
        bool all = true;
        // The closing quote keeps "cam1" from matching a node called "cam10". All names must be in
        // the same listing; an empty list of names is met in the first round.
        for (const auto& name : nodeNames)
            all = all && listed.contains ("node.name = \"" + name + "\"");
        if (all)
            return true;
        juce::Thread::sleep (20);
    }
    return false;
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
