/*
 * Runs one pulseaudio daemon in a fresh folder under /tmp, loaded with a native socket and one
 * null sink per entry the caller gives. start() returns true once pactl lists the sinks; from then
 * on runTool() and startTool() run programs against the same socket. Everything hangs on pid, dir
 * and tools: stop() ends the tools and the daemon, then deletes the folder, and each start()
 * begins with a stop().
 */
#include "PrivatePulseServer.h"
#include "ChildProcesses.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace mireltest
{

PrivatePulseServer::~PrivatePulseServer() { stop(); }

juce::File PrivatePulseServer::findProgram (const juce::String& name)
{
    juce::StringArray path;
    path.addTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"), ":", "");
    path.addIfNotAlreadyThere ("/usr/bin");
    for (auto& d : path)
    {
        // Relative PATH entries turn into an empty File, which never exists, so the working
        // directory cannot decide which program runs.
        const auto f = juce::File::isAbsolutePath (d) ? juce::File (d).getChildFile (name) : juce::File();
        if (f.existsAsFile() && ::access (f.getFullPathName().toRawUTF8(), X_OK) == 0)
            return f;
    }
    // Callers test existsAsFile() on the result, so a path that is not there serves as "not
    // found".
    return juce::File ("/nonexistent/" + name);
}

juce::String PrivatePulseServer::address() const
{
    return "unix:" + dir.getChildFile ("native").getFullPathName();
}

juce::String PrivatePulseServer::log() const
{
    return dir.getChildFile ("daemon.log").loadFileAsString();
}

bool PrivatePulseServer::start (const std::vector<Sink>& sinks, juce::String& error)
{
    stop();
    const auto program = findProgram();
    if (! program.existsAsFile())
    {
        error = "pulseaudio is not installed";
        return false;
    }
    if (! findProgram ("pactl").existsAsFile())
    {
        error = "pactl is not installed (package pulseaudio-utils)";
        return false;
    }

    char pattern[] = "/tmp/mirel-pulse-XXXXXX";
    if (::mkdtemp (pattern) == nullptr)
    {
        error = "could not make a runtime folder";
        return false;
    }
    dir = juce::File (pattern);

    // With -n the daemon reads no default script, so the modules it loads are those given with -L
    // below. An exit-idle-time of -1 keeps it running while no client is connected.
    juce::StringArray args { "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                             "--realtime=no", "--high-priority=no", "--log-level=notice",
                             "--log-target=file:" + dir.getChildFile ("daemon.log").getFullPathName() };
    args.add ("-L");
    args.add ("module-native-protocol-unix auth-anonymous=1 socket=" + dir.getChildFile ("native").getFullPathName());
    for (auto& s : sinks)
    {
        // A sink "a" described as "Desk" with form factor "headset" gives
        // sink_properties='device.description="Desk" device.form_factor=headset'. An empty form
        // factor leaves that property out.
        juce::String props = "device.description=\"" + s.description + "\"";
        if (s.formFactor.isNotEmpty())
            props << " device.form_factor=" << s.formFactor;
        args.add ("-L");
        args.add ("module-null-sink rate=48000 channels=2 format=float32le sink_name=" + s.name + " sink_properties='"
                  + props + "'");
    }

    const juce::StringArray env { "XDG_RUNTIME_DIR=" + dir.getFullPathName(), "HOME=" + dir.getFullPathName(),
                                  "PULSE_RUNTIME_PATH=" + dir.getChildFile ("runtime").getFullPathName(),
                                  // No session bus: daemons started beside each other on one X display
                                  // would otherwise share one and all but the first would quit.
                                  "DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=" };
    pid = spawn (program, args, env, dir.getChildFile ("daemon.out"));
    if (pid <= 0)
    {
        error = "could not start pulseaudio";
        return false;
    }

    serverVariable = std::make_unique<ScopedEnvironmentVariable> ("PULSE_SERVER", address());

    // Ready once the socket answers and every sink is there.
    const auto end = juce::Time::getMillisecondCounterHiRes() + 15000;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        int status = 0;
        // WNOHANG makes this a poll: it returns the pid only once the daemon has ended, and
        // thereby reaps it.
        if (::waitpid ((pid_t) pid, &status, WNOHANG) == (pid_t) pid)
        {
            // The id is reaped and may be given to another process, so it is cleared before stop()
            // could signal it.
            pid = -1;
            error = "pulseaudio ended at start:\n" + log() + dir.getChildFile ("daemon.out").loadFileAsString();
            stop();
            return false;
        }
        juce::String out;
        // The cheap check for the socket comes first, so pactl is not run before there is
        // something to connect to. Each sink is one line of output: with two sinks asked for, two
        // lines or more count as ready.
        if (dir.getChildFile ("native").exists() && runTool ("pactl", { "list", "short", "sinks" }, &out, 3000) == 0
            && juce::StringArray::fromLines (out.trim()).size() >= (int) sinks.size())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    error = "pulseaudio did not answer:\n" + log();
    stop();
    return false;
}

void PrivatePulseServer::stop()
{
    // Tools end first, while the server they talk to still runs. The folder goes last because the
    // processes write their output there.
    for (auto t : tools)
        terminate (t);
    tools.clear();
    if (pid > 0)
        terminate (pid);
    pid = -1;
    serverVariable.reset();
    if (dir.isDirectory())
        dir.deleteRecursively();
    dir = juce::File();
}

int PrivatePulseServer::runTool (const juce::String& tool, const juce::StringArray& args, juce::String* output,
                                 int timeoutMs) const
{
    const auto program = findProgram (tool);
    // Without a folder no server was started, so there is no socket to name.
    if (! program.existsAsFile() || ! dir.isDirectory())
        return -1;
    // Every call gets an output file of its own, so output of an earlier or parallel tool is not
    // mixed in.
    const auto outFile = dir.getNonexistentChildFile ("tool", ".out");
    const int child = spawn (program, args, { "PULSE_SERVER=" + address() }, outFile);
    if (child <= 0)
        return -1;
    int code = -1;
    if (! waitFor (child, timeoutMs, &code))
    {
        terminate (child);
        code = -1;
    }
    // Output is handed over after a timeout as well, so a caller that gets -1 can still see what
    // the tool had written.
    if (output != nullptr)
        *output = outFile.loadFileAsString();
    outFile.deleteFile();
    return code;
}

int PrivatePulseServer::startTool (const juce::String& tool, const juce::StringArray& args)
{
    const auto program = findProgram (tool);
    if (! program.existsAsFile() || ! dir.isDirectory())
        return -1;
    const int child = spawn (program, args, { "PULSE_SERVER=" + address() }, dir.getChildFile ("tools.out"));
    if (child > 0)
        tools.push_back (child);
    return child;
}

void PrivatePulseServer::stopTool (int toolPid)
{
    // An id that startTool() did not hand out, or that was stopped already, is ignored and no
    // signal is sent to it.
    const auto it = std::find (tools.begin(), tools.end(), toolPid);
    if (it == tools.end())
        return;
    terminate (toolPid);
    tools.erase (it);
}
} // namespace mireltest
