// The built program at rest with audio running: its own CPU time (from /proc/PID/stat) over a
// measuring period with the window shown, then minimised, on a private PulseAudio and on a private
// PipeWire. Needs no display: it starts its own X server with a window manager. Beside them the
// program's sound-server device alone (the loop tool, input passed through at the program's 256
// frames, no window and no processing): what moving the audio through the server costs. And on
// PipeWire, where it is installed, easyeffects with a comparable voice chain, at its own graph
// period and at the one the program asks for.
//
//   mirel_idle_bench [SECONDS [PROGRAM...]]      (30 s, the program built beside it)
#include "AppSettings.h"
#include "ChildProcesses.h"
#include "PrivatePipeWireServer.h"
#include "PrivatePulseServer.h"
#include "PrivateXServer.h"
#include "../ProcessCpu.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>
#include <unistd.h>

mireltest::PrivateXServer xserver (true);

namespace
{
using benchsupport::CpuSnapshot;
using benchsupport::measure;

long cardinalProperty (Display* d, Window w, const char* atomName, bool* found = nullptr)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long value = 0;
    const Atom atom = XInternAtom (d, atomName, False);
    if (XGetWindowProperty (d, w, atom, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data) == Success
        && data != nullptr && count > 0 && format == 32)
    {
        value = *(long*) data;
        if (found != nullptr)
            *found = true;
    }
    if (data != nullptr)
        XFree (data);
    return value;
}

// The client window (with WM_STATE) of a process, found through _NET_WM_PID.
Window windowOf (Display* d, Window parent, int pid)
{
    Window root = 0, up = 0, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree (d, parent, &root, &up, &children, &n) == 0)
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && found == 0; ++i)
    {
        bool hasState = false, hasPid = false;
        cardinalProperty (d, children[i], "WM_STATE", &hasState);
        if (hasState && cardinalProperty (d, children[i], "_NET_WM_PID", &hasPid) == pid && hasPid)
        {
            XWindowAttributes a;
            if (XGetWindowAttributes (d, children[i], &a) != 0 && a.width > 300)
                found = children[i];
        }
        if (found == 0)
            found = windowOf (d, children[i], pid);
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

bool waitUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    return true;
}

void printRow (const char* server, const char* state, const char* program, const CpuSnapshot& s)
{
    std::printf ("| %-9s | %-9s | %s | %6.2f |", server, state, program, s.total);
    std::vector<std::pair<double, juce::String>> top;
    for (const auto& [name, t] : s.threads)
        top.push_back ({ t, name });
    std::sort (top.begin(), top.end(), [] (auto& a, auto& b) { return a.first > b.first; });
    juce::String threads;
    for (size_t i = 0; i < top.size() && i < 5; ++i)
        if (top[i].first >= 0.05)
            threads << top[i].second << " " << juce::String (top[i].first, 2) << "; ";
    std::printf (" %s |\n", threads.toRawUTF8());
    std::fflush (stdout);
}

// The program shown for `seconds`, then minimised for as long. `started` runs once its window is up.
bool runProgram (const char* serverName, double seconds, const juce::File& home, const juce::File& program,
                 const juce::String& name, const juce::StringArray& extraEnv = {},
                 const std::function<void()>& started = {})
{
    auto* d = xserver.connection();
    const auto log = home.getChildFile ("program.log");
    const int pid = mireltest::spawn (program, {}, extraEnv, log);
    if (pid <= 0)
        return false;
    Window w = 0;
    if (! waitUntil ([&] { return (w = windowOf (d, DefaultRootWindow (d), pid)) != 0; }, 30000))
    {
        std::printf ("no window of the program:\n%s\n", log.loadFileAsString().getLastCharacters (2000).toRawUTF8());
        mireltest::terminate (pid);
        return false;
    }
    if (started)
        started();
    // Start-up and the first audio settle.
    std::this_thread::sleep_for (std::chrono::seconds (5));
    const std::vector<int> pids { pid };
    printRow (serverName, "shown", name.toRawUTF8(), measure (pids, seconds)[0]);

    XIconifyWindow (d, w, DefaultScreen (d));
    XFlush (d);
    waitUntil ([&] { return cardinalProperty (d, w, "WM_STATE") == IconicState; }, 5000);
    std::this_thread::sleep_for (std::chrono::seconds (1));
    printRow (serverName, "minimised", name.toRawUTF8(), measure (pids, seconds)[0]);
    const bool ran = juce::File ("/proc/" + juce::String (pid) + "/stat").exists();
    if (! ran)
        std::printf ("it ended before the end:\n%s\n", log.loadFileAsString().getLastCharacters (2000).toRawUTF8());
    mireltest::terminate (pid);
    return ran;
}

// A command of the sound server's (pactl), waited for.
bool pactl (const juce::StringArray& args, const juce::File& home)
{
    const int child = mireltest::spawn (mireltest::PrivatePulseServer::findProgram ("pactl"), args, {},
                                        home.getChildFile ("pactl.log"));
    int code = -1;
    if (child > 0 && ! mireltest::waitFor (child, 5000, &code))
    {
        mireltest::terminate (child);
        return false;
    }
    return child > 0 && code == 0;
}

// The peer: easyeffects 7 with a voice chain like the program's own stages (its gate, compressor,
// equalizer, reverb and limiter at their defaults) on the microphone, whose result a recorder takes
// (without one the chain does not run).
void runEasyEffects (double seconds, const juce::File& home, const juce::File& runtimeFolder, const juce::String& latency)
{
    const auto easyEffects = mireltest::PrivatePulseServer::findProgram ("easyeffects");
    const auto recorder = mireltest::PrivatePulseServer::findProgram ("parecord");
    if (! easyEffects.existsAsFile() || ! recorder.existsAsFile())
    {
        std::printf ("| PipeWire  | -         | easyeffects | - | not installed |\n");
        return;
    }
    const auto keyfile = home.getChildFile ("config/glib-2.0/settings/keyfile");
    keyfile.getParentDirectory().createDirectory();
    keyfile.replaceWithText ("[com/github/wwmm/easyeffects/streaminputs]\n"
                             "plugins=['gate#0', 'compressor#0', 'equalizer#0', 'reverb#0', 'limiter#0']\n");
    // It talks to PipeWire itself, beside the PulseAudio front, and needs the server's session bus.
    const auto runtime = runtimeFolder.getFullPathName();
    int recording = -1;
    // Neither the portals nor the accessibility bus run beside that bus: GTK is told not to ask.
    juce::StringArray env { "GSETTINGS_BACKEND=keyfile", "PIPEWIRE_RUNTIME_DIR=" + runtime,
                            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime + "/bus", "GTK_A11Y=none", "NO_AT_BRIDGE=1",
                            "ADW_DISABLE_PORTAL=1", "GTK_USE_PORTAL=0" };
    if (latency.isNotEmpty())
        env.add ("PIPEWIRE_LATENCY=" + latency);
    runProgram ("PipeWire", seconds, home, easyEffects, latency.isEmpty() ? "easyeffects" : "easyeffects at " + latency, env,
                [&] {
                    std::this_thread::sleep_for (std::chrono::seconds (2));
                    recording = mireltest::spawn (recorder, { "-d", "easyeffects_source", "/dev/null" }, {},
                                                  home.getChildFile ("recorder.log"));
                });
    if (recording > 0)
        mireltest::terminate (recording);
}

// The device alone for `seconds`, after it has run for three.
void runDeviceAlone (const char* serverName, double seconds, const juce::File& home)
{
#ifdef MIREL_SOUNDSERVER_LOOP_PATH
    const auto log = home.getChildFile ("loop.log");
    log.deleteFile();
    const int pid = mireltest::spawn (juce::File (MIREL_SOUNDSERVER_LOOP_PATH), { "sound-server", "-", "-", "48000", "256" },
                                      {}, log);
    if (pid <= 0 || ! waitUntil ([&] { return log.loadFileAsString().contains ("ready"); }, 10000))
    {
        std::printf ("| %-9s | -         | device | - | %s |\n", serverName,
                     log.loadFileAsString().getLastCharacters (300).replace ("\n", " ").toRawUTF8());
        if (pid > 0)
            mireltest::terminate (pid);
        return;
    }
    std::this_thread::sleep_for (std::chrono::seconds (3));
    printRow (serverName, "-", "device", measure ({ pid }, seconds)[0]);
    mireltest::terminate (pid);
#else
    juce::ignoreUnused (serverName, seconds, home);
#endif
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? juce::jmax (1.0, juce::String (argv[1]).getDoubleValue()) : 30.0;
    juce::Array<juce::File> programs;
    for (int i = 2; i < argc; ++i)
        programs.add (juce::File (juce::String (argv[i])));
    if (programs.isEmpty())
        programs.add (juce::File (MIREL_STANDALONE_PATH));
    if (! xserver.available())
    {
        std::printf ("no X server: %s\n", xserver.problem().toRawUTF8());
        return 1;
    }
    // Windows of a starting or ending program may vanish while the tree is walked: a request on
    // one fails and the walk goes on.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    char pattern[] = "/tmp/mirel-idle-XXXXXX";
    if (::mkdtemp (pattern) == nullptr)
        return 1;
    const juce::File home (pattern);
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_DATA_HOME", home.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    // A started program: English, scale 1, no first-start questions beyond what the settings answer.
    setSettingsValue ("language", "en");
    setSettingsValue ("textSize", 0);

    std::printf ("CPU of one core in %%, over %.0f s per row (audio running on the server)\n\n", seconds);
    for (int i = 0; i < programs.size(); ++i)
        std::printf ("program %d: %s\n", i + 1, programs[i].getFullPathName().toRawUTF8());
#ifdef MIREL_SOUNDSERVER_LOOP_PATH
    std::printf ("device: the program's sound-server device alone, input passed through (%s)\n", MIREL_SOUNDSERVER_LOOP_PATH);
#endif
    std::printf ("\n| server    | window    | program | CPU %%  | busiest threads (%%) |\n");
    std::printf ("|---|---|---|---|---|\n");
    {
        mireltest::PrivatePulseServer pulse;
        juce::String error;
        if (pulse.start ({ { "speakers", "Speakers", "speaker" } }, error))
        {
            for (int i = 0; i < programs.size(); ++i)
                runProgram ("PulseAudio", seconds, home, programs[i], juce::String (i + 1));
            runDeviceAlone ("PulseAudio", seconds, home);
        }
        else
            std::printf ("| PulseAudio | - | - | - | %s |\n", error.toRawUTF8());
    }
    {
        mireltest::PrivatePipeWireServer pipewire;
        juce::String error;
        if (! pipewire.start (error))
        {
            std::printf ("| PipeWire | - | - | - | %s |\n", error.toRawUTF8());
        }
        else
        {
            // Speakers and a microphone that hears them, as on PulseAudio; without them the peer's
            // chain has no input (its own devices become the defaults).
            pactl ({ "load-module", "module-null-sink", "sink_name=speakers", "sink_properties=device.description=Speakers" }, home);
            pactl ({ "load-module", "module-remap-source", "source_name=mic", "master=speakers.monitor",
                     "source_properties=device.description=Microphone" }, home);
            pactl ({ "set-default-sink", "speakers" }, home);
            pactl ({ "set-default-source", "mic" }, home);
            for (int i = 0; i < programs.size(); ++i)
                runProgram ("PipeWire", seconds, home, programs[i], juce::String (i + 1));
            // At PipeWire's default period (1024 frames: an eighth of the wake-ups, 40 ms and more
            // of delay), then at the one the program's device asks for at 256 frames (half a block).
            runEasyEffects (seconds, home, pipewire.folder(), {});
            runEasyEffects (seconds, home, pipewire.folder(), "128/48000");
            runDeviceAlone ("PipeWire", seconds, home);
        }
    }
    home.deleteRecursively();
    return 0;
}
