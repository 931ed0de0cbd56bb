// The program's processor time while the sound pads window shows a pack downloading at a fixed
// rate, beside curl fetching the same pack at the same rate. A python3 child serves the pack on
// 127.0.0.1 at 1 MiB/s (64 KiB every 62.5 ms); the window (640 x 430 and 1200 x 760, Library tab,
// on the display of xvfb-run) is measured idle for as long as a download takes, then during one. Counters, in
// percent of one core: idle_pct, download_pct (this process: every thread), curl_pct (the curl
// child). Run: xvfb-run -a build/bench/mirel_core_bench --benchmark_filter=PkDownloadCpu
//              --benchmark_repetitions=3
#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "platform/X11ErrorGuard.h"
#include "quick/QuickActions.h"
#include "sfx/PkLibrary.h"
#include "sfx/ui/SoundEffectsPanel.h"
#include "sfx/ui/SoundEffectsWindow.h"
#include "services/Sha256.h"
#include "ui/StudioModal.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sys/resource.h>

namespace juce
{
// Declared by hand because JUCE's public headers do not offer it. With false it blocks until a
// message arrives, so waiting costs no processor time; a polling loop would add its own cost to
// the figures.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
// Sets the download's length as well as its size: at 1 MiB/s, 4 MiB take about 4 s, and the idle
// phase is timed over the same span.
constexpr int packBytes = 4 * 1024 * 1024;

// Port 0 lets the system pick a free port, which is printed and flushed at once because the parent
// blocks on that line. Each chunk is due at start + i * 0.0625 s rather than a fixed sleep after
// the last one, so write delays do not add up: the 64th chunk of a 4 MiB body is due at 3.94 s.
// The request path is ignored.
const char* const serverScript = R"PY(
import http.server, socketserver, sys, time
data = open(sys.argv[1], "rb").read()
class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args): pass
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/zip")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        start = time.monotonic()
        for i, at in enumerate(range(0, len(data), 65536)):
            delay = start + i * 0.0625 - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            self.wfile.write(data[at:at + 65536])
class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
server = Server(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

// User plus system time in seconds. RUSAGE_SELF sums all threads of this process; RUSAGE_CHILDREN
// counts only children that have ended and been waited for.
double cpuSeconds (int who)
{
    struct rusage usage {};
    ::getrusage (who, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec / 1e6 + (double) usage.ru_stime.tv_sec
           + (double) usage.ru_stime.tv_usec / 1e6;
}

// Runs the message loop as the program does (it waits for the next message) for the time given.
void runLoopFor (double seconds)
{
    // The clock is read only between messages, so the call can last longer than asked. Callers
    // therefore divide by the time they measured, not by the time they requested.
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

// If setup stops early, problem holds the reason and the pointers below stay null, so problem must
// be checked before library() is called.
struct Rig
{
    // First member, so JUCE is initialised before the other members are built and shut down after
    // they are gone.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::File home;
    juce::File zip;
    juce::ChildProcess server;
    int port = 0;
    ModernLookAndFeel lookAndFeel;
    std::unique_ptr<juce::SharedResourcePointer<mirel::platform::X11ErrorGuard>> errorGuard; // no window manager
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<StudioModal> modal;
    std::unique_ptr<SoundEffectsWindow> window;
    juce::String problem;

    Rig()
    {
        char pattern[] = "/tmp/mirel-bench-pkcpu-XXXXXX";
        home = juce::File (::mkdtemp (pattern));
        // The environment must point into the temporary folder before the processor is made, so
        // that folders looked up through these variables do not land in the user's own. The empty
        // entry maps HOME to the folder itself.
        for (const auto& [variable, sub] : { std::pair { "HOME", "" }, { "XDG_CONFIG_HOME", ".config" },
                                             { "XDG_DATA_HOME", ".local/share" }, { "XDG_CACHE_HOME", ".cache" } })
        {
            const auto folder = *sub != 0 ? home.getChildFile (sub) : home;
            folder.createDirectory();
            ::setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
        }
        if (std::getenv ("DISPLAY") == nullptr || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            problem = "no display: run under xvfb-run -a";
            return;
        }
        // A pack of one stored sound of random bytes (sounds do not compress).
        zip = home.getChildFile ("pack.zip");
        {
            juce::MemoryBlock sound ((size_t) packBytes);
            // The fixed seed gives the same bytes on every run.
            juce::Random (3).fillBitsRandomly (sound.getData(), sound.getSize());
            juce::ZipFile::Builder builder;
            // Level 0 stores the entry uncompressed, and the builder takes ownership of the
            // stream.
            builder.addEntry (new juce::MemoryInputStream (sound, true), 0, "s0.ogg", juce::Time());
            // The file is closed at the end of this scope, before it is read back for its hash and
            // size.
            juce::FileOutputStream out (zip);
            builder.writeToStream (out, nullptr);
        }
        juce::MemoryBlock data;
        zip.loadFileAsData (data);
        if (! server.start (juce::StringArray { "python3", "-c", serverScript, zip.getFullPathName() }, juce::ChildProcess::wantStdOut))
        {
            problem = "python3 did not start";
            return;
        }
        // The port line, a byte at a time (a longer read waits for more than the line).
        juce::String line;
        for (char c = 0; server.readProcessOutput (&c, 1) == 1 && c != '\n';)
            line += c;
        // If the child ends without printing, the line is empty and parses as 0, which the next
        // check reports.
        port = line.trim().getIntValue();
        if (port <= 0)
        {
            problem = "the pack server gave no port";
            return;
        }
        const auto base = "http://127.0.0.1:" + juce::String (port) + "/m/";
        pkLibraryFolder().createDirectory();
        // Size and hash come from the zip just written, so the entry matches what the server
        // sends. The group "music" and the item "s0" are the names the benchmark later removes,
        // downloads and checks.
        pkLibraryFolder().getChildFile ("catalog.json").replaceWithText (
            "{\"version\":1892661305,\"baseUrl\":\"" + base + "\",\"groups\":[{\"id\":\"sfx\",\"name\":\"Sound effects\","
            "\"embedded\":true},{\"id\":\"music\",\"name\":\"PK music\"}],\"packs\":[{\"id\":\"p\",\"group\":\"music\","
            "\"key\":\"pack.zip\",\"sha256\":\"" + sha256Hex (data.getData(), data.getSize()) + "\",\"bytes\":"
            + juce::String ((juce::int64) data.getSize()) + ",\"items\":[\"s0\"]}],\"items\":[{\"id\":\"vo-tay\","
            "\"name\":\"VO TAY\",\"group\":\"sfx\",\"seconds\":2},{\"id\":\"s0\",\"name\":\"S0\",\"group\":\"music\","
            "\"pack\":\"p\",\"sha256\":\"x\",\"seconds\":3}]}");
        PkLibrary::setCatalogAddressForTest ("http://127.0.0.1:9/api/v1/public/pk-library");
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        // Held through a unique_ptr so that the guard is created only after the display check and
        // released at a chosen point in the destructor.
        errorGuard = std::make_unique<juce::SharedResourcePointer<mirel::platform::X11ErrorGuard>>();
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->quickActions->globalHotkeys = false;
        processor->quickActions->fxTab = SoundEffectsPanel::libraryTab;
        processor->quickActions->fxWindow = { 100, 100, 640, 430 };
        modal = std::make_unique<StudioModal> (lookAndFeel);
        window = std::make_unique<SoundEffectsWindow> (*processor, lookAndFeel, *modal);
        window->open (nullptr);
        // Lets the work of opening the window run before anything is measured.
        runLoopFor (1.0);
    }

    ~Rig()
    {
        // The window was given references to the processor and the modal, so it goes first. After
        // an early return these resets act on null pointers and do nothing.
        window.reset();
        modal.reset();
        processor.reset();
        errorGuard.reset();
        server.kill();
        home.deleteRecursively();
    }

    PkLibrary& library() { return processor->quickActions->getLibrary(); }
};
} // namespace

static void BM_PkDownloadCpu (benchmark::State& state)
{
    // Built once and shared by both window sizes and all repetitions.
    static Rig rig;
    if (rig.problem.isNotEmpty())
        return state.SkipWithError (rig.problem.toRawUTF8());
    rig.window->setSize ((int) state.range (0), (int) state.range (1));
    const double seconds = (double) packBytes / (1024.0 * 1024.0);
    double idle = 0.0, download = 0.0, curl = 0.0;
    for (auto _ : state)
    {
        auto& library = rig.library();
        // An earlier run leaves the pack installed; removing it makes this run download it again.
        // The half second that follows keeps the removal's work out of the idle figure.
        library.removeGroup ("music");
        runLoopFor (0.5);

        auto before = cpuSeconds (RUSAGE_SELF);
        auto start = juce::Time::getMillisecondCounterHiRes();
        runLoopFor (seconds);
        // Processor seconds per elapsed second: 0.2 s used over 4 s gives 0.05, shown as 5 %.
        // Several busy threads can push it above 100 %.
        idle = (cpuSeconds (RUSAGE_SELF) - before) / ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);

        before = cpuSeconds (RUSAGE_SELF);
        start = juce::Time::getMillisecondCounterHiRes();
        library.downloadGroup ("music");
        // Messages keep being handled during the download, so the window's own updates are part of
        // the cost.
        while (library.isDownloading ("music"))
            juce::dispatchNextMessageOnSystemQueue (false);
        download = (cpuSeconds (RUSAGE_SELF) - before) / ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
        if (library.downloadError ("music").isNotEmpty() || ! library.isAvailable ("s0"))
            return state.SkipWithError (("the pack did not install: " + library.downloadError ("music")).toRawUTF8());

        const auto out = rig.home.getChildFile ("curl.zip");
        // The pack server is still running and has not been waited for, so its time is not in this
        // total; the difference is curl's alone.
        before = cpuSeconds (RUSAGE_CHILDREN);
        start = juce::Time::getMillisecondCounterHiRes();
        juce::ChildProcess child;
        if (! child.start (juce::StringArray { "curl", "-s", "-o", out.getFullPathName(),
                                               "http://127.0.0.1:" + juce::String (rig.port) + "/m/pack.zip" }, 0)
            || ! child.waitForProcessToFinish (60000) || child.getExitCode() != 0)
            return state.SkipWithError ("curl failed");
        curl = (cpuSeconds (RUSAGE_CHILDREN) - before) / ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
        out.deleteFile();
    }
    state.counters["idle_pct"] = idle * 100.0;
    state.counters["download_pct"] = download * 100.0;
    state.counters["curl_pct"] = curl * 100.0;
}
// The window at its opening size and at a large one.
BENCHMARK (BM_PkDownloadCpu)->Args ({ 640, 430 })->Args ({ 1200, 760 })->Unit (benchmark::kSecond)->UseRealTime()->Iterations (1);
