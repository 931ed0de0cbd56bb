// SHA-256 of an installer-sized file and a loopback download through the updater's path.
// Anchors on the same machine: `openssl dgst -sha256 FILE` and `curl -o /dev/null URL`.
#include "services/Sha256.h"
#include "services/UpdateDownload.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr size_t installerBytes = 25 * 1024 * 1024;

const std::string& payload()
{
    static const std::string bytes = [] {
        std::string s (installerBytes, '\0');
        // A fixed seed, so the same bytes are hashed and sent in each run.
        juce::Random random (1);
        for (auto& c : s)
            c = (char) random.nextInt (256);
        return s;
    }();
    return bytes;
}

juce::File scratch (const char* name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
}
} // namespace

static void BM_Sha256OfInstallerFile (benchmark::State& state)
{
    const auto file = scratch ("mirel-bench-sha.bin");
    file.replaceWithData (payload().data(), payload().size());
    for (auto _ : state)
    {
        // A new descriptor starts at offset 0, so each pass reads the file from its beginning.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);
        benchmark::DoNotOptimize (sha256HexOfDescriptor (fd));
        ::close (fd);
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) installerBytes);
    file.deleteFile();
}
BENCHMARK (BM_Sha256OfInstallerFile)->Unit (benchmark::kMillisecond);

static void BM_LoopbackInstallerDownload (benchmark::State& state)
{
    httplib::Server server;
    server.Get ("/setup.deb", [] (const httplib::Request&, httplib::Response& res) {
        res.set_content (payload(), "application/octet-stream");
    });
    // The system picks a free port, and binding before the thread starts makes the number known
    // for the URL below.
    const int port = server.bind_to_any_port ("127.0.0.1");
    std::thread thread ([&] { server.listen_after_bind(); });
    // Waits for the accept loop, so that the server's start is not part of the first download's
    // time.
    while (! server.is_running())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    const auto url = "http://127.0.0.1:" + juce::String (port) + "/setup.deb";
    // Computed once, before timing, from the same bytes the server sends, so it is the digest a
    // complete download must have.
    const auto digest = sha256Hex (payload().data(), payload().size());
    const auto folder = scratch ("mirel-bench-download");
    folder.createDirectory();
    const auto target = folder.getChildFile ("setup.deb"), partial = folder.getChildFile ("setup.deb.part");
    const auto endpoints = UpdateEndpoints::builtIn();
    for (auto _ : state)
    {
        // Removes the last pass's result, so each pass has to fetch the file again.
        target.deleteFile();
        const auto outcome = updatedownload::downloadFromSources (
            { url }, digest, partial, target, (juce::int64) installerBytes,
            [&] (const juce::String& u, juce::int64 cap, const auto& sink) {
                return updatedownload::openDownloadStream (u, cap, sink, endpoints, nullptr);
            },
            [] { return false; }, [] (juce::int64, juce::int64) {});
        // SkipWithError ends the timed loop but not the function, so the clean-up below still runs
        // after a failure.
        if (! outcome.ok)
            state.SkipWithError ("download failed");
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) installerBytes);
    // listen_after_bind returns only once the server is stopped, so joining first would wait
    // forever. The join must also come before the thread object is destroyed, which would
    // otherwise terminate the program.
    server.stop();
    thread.join();
    folder.deleteRecursively();
}
BENCHMARK (BM_LoopbackInstallerDownload)->Unit (benchmark::kMillisecond);
