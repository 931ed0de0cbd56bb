// Processor time of karaoke while the stand-in video site plays a song, beside WebKitGTK alone
// (its MiniBrowser) on the same page in the same run, on a private X server and PulseAudio:
//   the program: this process (a standalone processor playing on the program's device layer into
//       a headphone sink, the page's own sink recorded into its music input) with the web view
//       helper and its WebKit processes;
//   the reference: MiniBrowser and its WebKit processes, playing into the speakers.
// Printed: % of one core for each, their ratio (limit 1.3), and the music delay figure of the
// program's path from the page's sink to the headphones (limit: WebKitGTK's own + 40 ms, that is
// 40 ms beyond the page's own output).
//
//   mirel_karaoke_cpu_bench [SECONDS]      (20 s each, after 5 s of start-up)
#include "audio/PathDelays.h"
#include "karaoke/BridgeScript.h"
#include "karaoke/PageFeed.h"
#include "karaoke/PageSink.h"
#include "platform/SoundServerDeviceType.h"
#include "PluginProcessor.h"
#include "ui/WebView.h"

#include "PageBenchSetup.h"

#include "ChildProcesses.h"
#include "FixtureVideoSite.h"
#include "MessagePump.h"
#include "PrivatePulseServer.h"
#include "PrivateXServer.h"
#include "WebViewHelperPath.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <unistd.h>

mireltest::PrivateXServer xserver (true);

namespace
{
// utime + stime of a process in seconds, and its parent; false when it is gone.
bool readStat (int pid, double& seconds, int& parent)
{
    std::ifstream in ("/proc/" + std::to_string (pid) + "/stat");
    std::string text;
    if (! std::getline (in, text))
        return false;
    const auto close = text.rfind (')');
    if (close == std::string::npos)
        return false;
    std::istringstream rest (text.substr (close + 2));
    std::string field;
    long values[15] {};
    for (int i = 0; i < 15 && (rest >> field); ++i)
        values[i] = std::atol (field.c_str());
    parent = (int) values[1];
    seconds = (double) (values[11] + values[12]) / (double) ::sysconf (_SC_CLK_TCK);
    return true;
}

// The processor time of a process and all its descendants.
double treeSeconds (int root)
{
    std::map<int, std::pair<int, double>> all;
    if (auto* dir = ::opendir ("/proc"))
    {
        while (auto* e = ::readdir (dir))
        {
            const int pid = std::atoi (e->d_name);
            double s = 0.0;
            int parent = 0;
            if (pid > 0 && readStat (pid, s, parent))
                all[pid] = { parent, s };
        }
        ::closedir (dir);
    }
    double total = 0.0;
    for (const auto& [pid, entry] : all)
        for (int p = pid; p > 0;)
        {
            if (p == root)
            {
                total += entry.second;
                break;
            }
            const auto it = all.find (p);
            p = it == all.end() ? 0 : it->second.first;
        }
    return total;
}

// % of one core that the tree of root and, beside it, the rest of this process's tree take over
// `seconds`.
struct Shares
{
    double tree = 0.0, rest = 0.0;
};
Shares coreShares (int root, double seconds, const std::function<void()>& tick)
{
    const double treeFrom = treeSeconds (root), allFrom = treeSeconds ((int) ::getpid());
    const double start = juce::Time::getMillisecondCounterHiRes();
    mireltest::pumpUntil (
        [&]
        {
            tick();
            return false;
        },
        (int) (seconds * 1000.0));
    const double wall = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    const double tree = treeSeconds (root) - treeFrom, all = treeSeconds ((int) ::getpid()) - allFrom;
    return { 100.0 * tree / wall, 100.0 * std::max (0.0, all - tree) / wall };
}

void row (const char* what, double value, const char* unit, const char* limit, bool ok)
{
    std::printf ("%-60s %9.1f %-3s %-22s %s\n", what, value, unit, limit, ok ? "ok" : "OVER");
}
} // namespace

int main (int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max (5, std::atoi (argv[1])) : 20;
    const auto miniBrowser = juce::File ("/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser");
    if (*mireltest::webViewHelperPath == 0 || ! mireltest::PrivatePulseServer::isInstalled() || ! xserver.available()
        || ! miniBrowser.existsAsFile())
    {
        std::fprintf (stderr, "needs the web view helper, pulseaudio, WebKitGTK's MiniBrowser and an X server: %s\n",
                      xserver.problem().toRawUTF8());
        return 1;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    mireltest::PrivatePulseServer pulse;
    if (! pagebench::startServer (pulse))
        return 1;
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mirel-karaoke-cpu", "");
    folder.createDirectory();
    mireltest::FixtureVideoSite site;
    const auto page = site.root() + "watch?v=songA1&len=" + juce::String (2 * seconds + 60);

    Shares program, reference;
    routing::PathDelays delays;
    bool sinkUsed = false;
    {
        auto processor = std::make_unique<LarimonAudioProcessor>();
        karaoke::PageFeed feed (*processor);
        feed.sinkAudible = true;
        mirel::platform::SoundServerDeviceType deviceType;
        auto device = pagebench::openHeadphones (deviceType);
        if (device == nullptr)
            return 1;
        juce::AudioProcessorPlayer player;
        player.setProcessor (processor.get());
        device->start (&player);
        karaoke::PageSink sink ([&] (float* l, float* r, int n, double rate) { feed.onSinkAudio (l, r, n, rate); });
        juce::String error;
        sinkUsed = sink.open (error);

        using mirel::platform::WebView;
        WebView::Options o;
        o.helper = juce::File (mireltest::webViewHelperPath);
        o.dataFolder = folder.getChildFile ("data");
        o.cacheFolder = folder.getChildFile ("cache");
        o.autoplayAllowed = true;
        o.trustedUrlPrefix = site.root();
        o.userScripts = { { karaoke::buildBridgeScript (! sinkUsed), { site.root() }, true, WebView::World::main } };
        o.eventListeners["mirelState"] = [&] (const juce::var& p) { feed.onPageState (p); };
        o.eventListeners["mirelPcm"] = [&] (const juce::var& p) { feed.onPcmPacket (p, true); };
        if (sinkUsed)
            o.helperEnvironment.add (sink.helperEnvironment());
        {
            juce::Component window;
            WebView view (std::move (o));
            window.setSize (1280, 720);
            window.addAndMakeVisible (view);
            view.setBounds (window.getLocalBounds());
            window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            window.setVisible (true);
            view.goToURL (page);
            if (! mireltest::pumpUntil (
                    [&]
                    {
                        feed.tick();
                        return processor->controls.karaokeActive.load();
                    },
                    30000))
            {
                std::fprintf (stderr, "the page's song did not reach the music input\n");
                return 1;
            }
            mireltest::pumpUntil (
                [&]
                {
                    feed.tick();
                    return false;
                },
                5000);
            program = coreShares (view.helperPid(), seconds, [&] { feed.tick(); });
            delays = routing::measurePathDelays (*processor, device.get());
        }
        sink.close();
        device->stop();
        device->close();
        player.setProcessor (nullptr);
    }

    // The same page in WebKitGTK's own browser, same window size, into the speakers.
    const int browser =
        mireltest::spawn (miniBrowser, { "--geometry=1280x720", "--autoplay-policy=allow", page },
                          { "PULSE_SERVER=" + pulse.address() }, folder.getChildFile ("minibrowser.log"));
    if (browser <= 0)
    {
        std::fprintf (stderr, "MiniBrowser did not start\n");
        return 1;
    }
    mireltest::pumpUntil ([] { return false; }, 10000);
    juce::String streamList;
    pulse.runTool ("pactl", { "list", "short", "sink-inputs" }, &streamList);
    const bool browserPlays = streamList.trim().isNotEmpty();
    const bool browserRunning = ! mireltest::waitFor (browser, 0);
    reference = coreShares (browser, seconds, [] {});
    mireltest::terminate (browser);
    if (! browserRunning || ! browserPlays)
        std::fprintf (stderr, "MiniBrowser ended early or played nothing:\n%s\n",
                      folder.getChildFile ("minibrowser.log").loadFileAsString().getLastCharacters (2000).toRawUTF8());
    folder.deleteRecursively();

    std::printf ("karaoke processor time, %d s each of the stand-in site's song at 1280x720; song audio %s\n", seconds,
                 sinkUsed ? "through the program's own sink" : "through the page's script tap");
    std::printf ("%-60s %9s %-3s %-22s\n", "figure", "measured", "", "limit");
    const double whole = program.tree + program.rest;
    row ("program: the web view helper and its WebKit processes", program.tree, "%", "", true);
    row ("program: the audio engine and window (this process)", program.rest, "%", "", true);
    row ("program in all, % of one core", whole, "%", "", true);
    row ("WebKitGTK alone (MiniBrowser and its processes)", reference.tree, "%",
         browserPlays ? "(it played)" : "(it played nothing)", true);
    const double ratio = reference.tree > 0.0 ? whole / reference.tree : 0.0;
    row ("ratio, program in all to WebKitGTK alone", ratio, "x", "at most 1.3 x", ratio <= 1.3);
    const double pageRatio = reference.tree > 0.0 ? program.tree / reference.tree : 0.0;
    row ("ratio, the helper's processes to WebKitGTK alone", pageRatio, "x", "", true);
    row ("music delay, page sink to headphones (panel figure)", delays.musicMs, "ms", "at most 40 ms",
         delays.musicMs <= 40.0);
    return 0;
}
