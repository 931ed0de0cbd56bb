/*
 * Runs dbus-daemon, pipewire, wireplumber and pipewire-pulse as child processes whose sockets,
 * settings and logs live in one fresh folder under /tmp. start() launches them in order of need,
 * then asks pactl until the PulseAudio socket answers. The process ids in children and the folder
 * in dir are the shared state: stop() ends the children, puts PULSE_SERVER back to the wrapper's
 * care and deletes the folder. A failed start() calls stop() too, so nothing half started stays
 * behind.
 */
#include "PrivatePipeWireServer.h"
#include "ChildProcesses.h"
#include "PrivatePulseServer.h"

#include <cstdlib>
#include <thread>

namespace mireltest
{
PrivatePipeWireServer::~PrivatePipeWireServer() { stop(); }

bool PrivatePipeWireServer::isInstalled()
{
    for (auto p : { "pipewire", "pipewire-pulse", "wireplumber", "dbus-daemon", "pactl" })
        if (! PrivatePulseServer::findProgram (p).existsAsFile())
            return false;
    return true;
}

juce::String PrivatePipeWireServer::address() const
{
    return "unix:" + dir.getChildFile ("pulse/native").getFullPathName();
}

juce::String PrivatePipeWireServer::log() const
{
    juce::String text;
    // The logs lie in the folder that stop() deletes, so start() builds its error text before it
    // calls stop(). A log that does not exist yet adds an empty part.
    for (auto name : { "dbus.log", "pipewire.log", "wireplumber.log", "pipewire-pulse.log" })
        text << "== " << name << "\n" << dir.getChildFile (name).loadFileAsString().getLastCharacters (4000) << "\n";
    return text;
}

bool PrivatePipeWireServer::start (juce::String& error)
{
    stop();
    if (! isInstalled())
    {
        error = "pipewire, pipewire-pulse, wireplumber or dbus is not installed";
        return false;
    }
    // mkdtemp writes the real name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/mirel-pipewire-XXXXXX";
    if (::mkdtemp (pattern) == nullptr)
    {
        error = "could not make a runtime folder";
        return false;
    }
    dir = juce::File (pattern);
    const auto bus = "unix:path=" + dir.getChildFile ("bus").getFullPathName();
    const juce::StringArray env { "XDG_RUNTIME_DIR=" + dir.getFullPathName(), "PIPEWIRE_RUNTIME_DIR=" + dir.getFullPathName(),
                                  "DBUS_SESSION_BUS_ADDRESS=" + bus, "HOME=" + dir.getFullPathName(),
                                  "XDG_CONFIG_HOME=" + dir.getChildFile ("config").getFullPathName(),
                                  "XDG_STATE_HOME=" + dir.getChildFile ("state").getFullPathName(),
                                  "PULSE_SERVER=" + address(), "DISPLAY=" };

    auto launch = [&] (const juce::String& program, const juce::StringArray& args, const juce::String& logName) {
        const int pid = spawn (PrivatePulseServer::findProgram (program), args, env, dir.getChildFile (logName));
        if (pid > 0)
            children.push_back (pid);
        return pid > 0;
    };
    // Waits up to 100 x 50 ms, about 5 seconds, for a socket to appear in the folder.
    auto waitForFile = [&] (const juce::File& f) {
        for (int i = 0; i < 100 && ! f.exists(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        return f.exists();
    };

    // The || chain stops at the first failure. The bus socket must exist before pipewire starts,
    // and pipewire's own socket before its two clients do.
    if (! launch ("dbus-daemon", { "--session", "--nofork", "--nopidfile", "--address=" + bus }, "dbus.log")
        || ! waitForFile (dir.getChildFile ("bus"))
        || ! launch ("pipewire", {}, "pipewire.log") || ! waitForFile (dir.getChildFile ("pipewire-0"))
        || ! launch ("wireplumber", {}, "wireplumber.log") || ! launch ("pipewire-pulse", {}, "pipewire-pulse.log"))
    {
        error = "could not start PipeWire:\n" + log();
        stop();
        return false;
    }

    serverVariable = std::make_unique<ScopedEnvironmentVariable> ("PULSE_SERVER", address());

    const auto pactl = PrivatePulseServer::findProgram ("pactl");
    // A started pipewire-pulse may not accept connections yet, so readiness means that pactl info
    // ends with exit code 0. Each try gets 3 seconds.
    for (int i = 0; i < 100; ++i)
    {
        const int child = spawn (pactl, { "info" }, env, dir.getChildFile ("pactl.log"));
        int code = -1;
        if (child > 0 && waitFor (child, 3000, &code) && code == 0)
            return true;
        if (child > 0)
            terminate (child);
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    error = "PipeWire's PulseAudio front did not answer:\n" + log();
    stop();
    return false;
}

void PrivatePipeWireServer::stop()
{
    // Last started, first ended: the clients go before pipewire, and the bus goes last.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        terminate (*it);
    children.clear();
    serverVariable.reset();
    if (dir.isDirectory())
        dir.deleteRecursively();
    dir = juce::File();
}
} // namespace mireltest
