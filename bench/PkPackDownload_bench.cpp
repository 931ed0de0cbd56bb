// A 15 MB sound pack fetched, checked and unpacked by the PK library from a loopback HTTPS server
// (a throw-away CA made by tests/support/make-test-ca.sh), and the same pack through the peer
// chain on the same machine: `curl -so`, `sha256sum` and `python3 -m zipfile -e`. Counter
// peak_rise_MiB: the largest rise of the process's resident size over its size just before a
// download (the peak is reset before each one; the server streams from one shared copy).
#include "platform/Process.h"
#include "services/HttpClient.h"
#include "services/Sha256.h"
#include "sfx/PkLibrary.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace juce
{
// Declared here so the download loop below can step JUCE's message queue by hand. With true it
// returns at once when the queue is empty instead of blocking.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
constexpr int soundCount = 30;
constexpr size_t soundBytes = 512 * 1024; // 30 of them: 15 MiB, stored (sounds do not compress)

juce::File benchFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("mirel-bench-pk");
}

// Built on the first call and then kept in memory for the whole process, so the server and both
// benchmarks use the same bytes. That first call needs benchFolder() to exist, because the zip is
// written to a file there and read back; deleting the folder later does no harm.
const std::string& packBytes()
{
    static const std::string bytes = [] {
        const auto zip = benchFolder().getChildFile ("pack.zip");
        // juce::FileOutputStream appends to a file that is already there, so a pack.zip left by an
        // earlier run has to go first.
        zip.deleteFile();
        juce::ZipFile::Builder builder;
        // The fixed seed gives the sounds the same contents on every run.
        juce::Random random (7);
        for (int i = 0; i < soundCount; ++i)
        {
            juce::MemoryBlock sound (soundBytes);
            random.fillBitsRandomly (sound.getData(), sound.getSize());
            // The builder owns the stream and reads it only in writeToStream(), after `sound` is
            // gone, so the stream must copy the block (true). Level 0 stores the entry
            // uncompressed.
            builder.addEntry (new juce::MemoryInputStream (sound, true), 0, "s" + juce::String (i) + ".ogg", juce::Time());
        }
        {
            // The inner scope closes the stream, so the whole zip is on disk before it is loaded.
            juce::FileOutputStream out (zip);
            builder.writeToStream (out, nullptr);
        }
        juce::MemoryBlock data;
        zip.loadFileAsData (data);
        return std::string (static_cast<const char*> (data.getData()), data.getSize());
    }();
    return bytes;
}

// `field` must include its colon: for "VmRSS:" and the line "VmRSS:   2048 kB", atol skips the
// blanks, stops at the unit and gives 2048. A field that is not found gives 0.
long statusKiB (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (field, 0) == 0)
            return std::atol (line.c_str() + std::strlen (field));
    return 0;
}

// Resets the peak resident size to the present one; its present size in KiB.
long startPeakTracking()
{
    // The temporary stream is closed at the end of this statement, so the reset has happened
    // before VmRSS is read.
    std::ofstream ("/proc/self/clear_refs") << "5";
    return statusKiB ("VmRSS:");
}

juce::File caFolder() { return benchFolder().getChildFile ("ca"); }

// The throw-away CA and server certificate, made once per run.
bool makeCertificates()
{
    const auto script = juce::File (MIREL_SOURCE_DIR).getChildFile ("tests/support/make-test-ca.sh");
    const auto run = mirel::platform::runProgramAndWait ("sh", { script.getFullPathName(), caFolder().getFullPathName() }, 60000);
    return run.exited && run.exitStatus == 0 && caFolder().getChildFile ("ca.pem").existsAsFile();
}

// Construct it only after makeCertificates() has succeeded, since the server reads its certificate
// and key from caFolder() in the initialiser list. It then serves on its own thread until it is
// destroyed.
struct LoopbackPackServer
{
    LoopbackPackServer()
        : server (caFolder().getChildFile ("server.pem").getFullPathName().toRawUTF8(),
                  caFolder().getChildFile ("server.key").getFullPathName().toRawUTF8())
    {
        server.Get ("/media/pack.zip", [] (const httplib::Request&, httplib::Response& res) {
            const auto& pack = packBytes();
            // httplib calls this again with the next offset until everything is sent. Each call
            // passes on at most 64 KiB straight from the shared bytes: with 100000 bytes left,
            // 65536 go out and then 34464. The captured reference outlives the handler because it
            // refers to a static.
            res.set_content_provider (pack.size(), "application/zip", [&pack] (size_t offset, size_t length, httplib::DataSink& sink) {
                return sink.write (pack.data() + offset, std::min (length, (size_t) 65536));
            });
        });
        // Binding before the thread starts means the port is known to url() as soon as the
        // constructor returns.
        port = server.bind_to_any_port ("127.0.0.1");
        thread = std::thread ([this] { server.listen_after_bind(); });
        // Without this wait, a request or the destructor's stop() could come before the server is
        // listening.
        while (! server.is_running())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    ~LoopbackPackServer()
    {
        // stop() makes listen_after_bind() return, which lets the join finish. Destroying a thread
        // that is still joinable would end the program.
        server.stop();
        thread.join();
    }
    juce::String url (const char* path) const { return "https://127.0.0.1:" + juce::String (port) + path; }

    httplib::SSLServer server;
    std::thread thread;
    int port = 0;
};
} // namespace

static void BM_PkPackDownloadCheckUnpack (benchmark::State& state)
{
    // Declared first so that it is destroyed last, after the library and the server.
    juce::ScopedJuceInitialiser_GUI gui;
    benchFolder().deleteRecursively();
    benchFolder().createDirectory();
    ::setenv ("XDG_CONFIG_HOME", benchFolder().getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    const auto& pack = packBytes();
    if (! makeCertificates())
        return state.SkipWithError ("no test certificates (openssl)");
    HttpClient::setTestCertificateAuthority (caFolder().getChildFile ("ca.pem"));
    LoopbackPackServer server;

    juce::StringArray items, ids;
    for (int i = 0; i < soundCount; ++i)
    {
        ids.add ("\"s" + juce::String (i) + "\"");
        items.add ("{\"id\":\"s" + juce::String (i) + "\",\"group\":\"g\",\"pack\":\"p\",\"sha256\":\"x\"}");
    }
    pkLibraryFolder().createDirectory();
    // The server must be up by now, as baseUrl holds the port it was given, and "/media/" with the
    // key "pack.zip" is the one path it answers. Digest and size come from the same bytes it
    // sends. The catalog is in place before the library is constructed.
    pkLibraryFolder().getChildFile ("catalog.json").replaceWithText (
        "{\"version\":1892661305,\"baseUrl\":\"" + server.url ("/media/") + "\",\"groups\":[{\"id\":\"g\"}],"
        "\"packs\":[{\"id\":\"p\",\"group\":\"g\",\"key\":\"pack.zip\",\"sha256\":\"" + sha256Hex (pack.data(), pack.size())
        + "\",\"bytes\":" + juce::String ((juce::int64) pack.size()) + ",\"items\":[" + ids.joinIntoString (",") + "]}],"
        "\"items\":[" + items.joinIntoString (",") + "]}");
    PkLibrary library;
    long peakRiseKiB = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const long before = startPeakTracking();
        state.ResumeTiming();
        library.downloadGroup ("g");
        while (library.isDownloading ("g"))
        {
            // This thread is the message thread, so it has to keep dispatching for posted messages
            // to run while it waits. The short sleep stops the loop from spinning.
            juce::dispatchNextMessageOnSystemQueue (true);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        state.PauseTiming();
        // Keeps the largest rise of all iterations: 40960 KiB before and a peak of 44032 KiB is a
        // rise of 3072 KiB, reported as 3 MiB.
        peakRiseKiB = std::max (peakRiseKiB, statusKiB ("VmHWM:") - before);
        // s29 is the last of the 30 sounds, so this name has to follow a change of soundCount.
        if (library.downloadError ("g").isNotEmpty() || ! pkSoundFile ("s29").existsAsFile())
            state.SkipWithError ("the pack did not install");
        // Removed outside the timed part, so that the next iteration has to download the group
        // again.
        library.removeGroup ("g");
        state.ResumeTiming();
    }
    state.counters["peak_rise_MiB"] = (double) peakRiseKiB / 1024.0;
    HttpClient::setTestCertificateAuthority ({});
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) pack.size());
    benchFolder().deleteRecursively();
}
BENCHMARK (BM_PkPackDownloadCheckUnpack)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_PkPackPeerChain (benchmark::State& state)
{
    benchFolder().createDirectory();
    const auto& pack = packBytes();
    if (! makeCertificates())
        return state.SkipWithError ("no test certificates (openssl)");
    LoopbackPackServer server;
    const auto zip = benchFolder().getChildFile ("peer.zip"), out = benchFolder().getChildFile ("peer");
    // The arguments go to the program as a list, with no shell between. The exit code is read only
    // once the program has ended; a failed start, a timeout after 60 seconds or a non-zero code
    // marks the benchmark as failed.
    auto run = [&] (const juce::StringArray& args) {
        juce::ChildProcess child;
        if (! child.start (args, 0) || ! child.waitForProcessToFinish (60000) || child.getExitCode() != 0)
            state.SkipWithError (("failed: " + args.joinIntoString (" ")).toRawUTF8());
    };
    for (auto _ : state)
    {
        run ({ "curl", "-s", "--cacert", caFolder().getChildFile ("ca.pem").getFullPathName(), "-o", zip.getFullPathName(),
               server.url ("/media/pack.zip") });
        run ({ "sha256sum", zip.getFullPathName() });
        run ({ "python3", "-m", "zipfile", "-e", zip.getFullPathName(), out.getFullPathName() });
        state.PauseTiming();
        // Clears the results untimed, so each iteration writes new files instead of overwriting
        // old ones.
        out.deleteRecursively();
        zip.deleteFile();
        state.ResumeTiming();
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) pack.size());
    benchFolder().deleteRecursively();
}
// The work is done in child processes, whose CPU time is not counted for this thread, so
// wall-clock time is used.
BENCHMARK (BM_PkPackPeerChain)->Unit (benchmark::kMillisecond)->UseRealTime();
