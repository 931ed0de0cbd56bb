// The camera library: a 32 MiB scene file fetched, checked and moved into place from a loopback
// HTTPS server (the tests' web server and throw-away CA), beside the peer chain `curl -so` and
// `sha256sum` on the same file; the library-copy test of a user's 4 GiB sparse video whose size no
// variant has (bound: 10 ms, no hashing) and of a 32 MiB file whose size one has (hashed, beside
// `sha256sum`); and the acceptance of a 3,000-item catalogue on the message thread.
#include "TempFolder.h"
#include "TestWebServer.h"
#include "camera/CameraLibrary.h"
#include "services/HttpClient.h"
#include "services/Sha256.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace juce
{
// Declared by hand so that pumpUntil can call it. The namespace, name and parameter type must
// match JUCE's own definition or the program will not link.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
constexpr size_t sceneBytes = 32 * 1024 * 1024;

const std::string& sceneFile()
{
    // The fixed seed gives the same bytes, and so the same digest, in every run. They are built
    // once and shared by the server replies and the files on disk.
    static const std::string bytes = [] {
        std::string data (sceneBytes, '\0');
        juce::Random random (11);
        random.fillBitsRandomly (data.data(), data.size());
        return data;
    }();
    return bytes;
}

// Cached so that building a catalogue does not hash the 32 MiB again.
juce::String sceneDigest()
{
    static const juce::String digest = sha256Hex (sceneFile().data(), sceneFile().size());
    return digest;
}

// A catalogue of count items with a landscape and a portrait variant each (the first one the scene
// file), and a thumbnail.
juce::var catalogOf (int count, const juce::String& baseUrl, juce::int64 version = 1)
{
    juce::StringArray items;
    for (int i = 0; i < count; ++i)
    {
        // Items after the first hash just the bytes of their index, which is cheap and gives each
        // a well-formed digest of its own.
        const auto digest = i == 0 ? sceneDigest() : sha256Hex (&i, sizeof (i));
        // The sizes decide what the isLibraryFile benchmarks measure. Item 0 has 33,554,432 bytes
        // in landscape and one more in portrait, while items 1 to 2,999 have between 1,001 and
        // 4,000. A 32 MiB file therefore matches one variant's size and a 4 GiB file matches none.
        const auto bytes = i == 0 ? (juce::int64) sceneBytes : (juce::int64) (1000 + i);
        items.add ("{\"id\": \"bg.scene" + juce::String (i) + "\", \"name\": \"Scene " + juce::String (i)
                   + "\", \"group\": \"g\", \"basic\": " + (i < 12 ? "true" : "false") + ", \"variants\": {\"landscape\": {\"key\": \"bg/s"
                   + juce::String (i) + ".mp4\", \"sha256\": \"" + digest + "\", \"bytes\": " + juce::String (bytes)
                   + "}, \"portrait\": {\"key\": \"bg/p" + juce::String (i) + ".mp4\", \"sha256\": \"" + digest + "\", \"bytes\": "
                   + juce::String (bytes + 1) + "}}, \"thumb\": {\"key\": \"t/" + juce::String (i) + ".webp\", \"sha256\": \"" + digest
                   + "\", \"bytes\": 5000}}");
    }
    return juce::JSON::parse ("{\"version\": " + juce::String (version) + ", \"baseUrl\": \"" + baseUrl
                              + "\", \"groups\": [{\"id\": \"g\", \"name\": \"G\"}], \"items\": [" + items.joinIntoString (", ") + "]}");
}

// Runs the JUCE message queue on the calling thread until done() is true. There is no time limit,
// so the condition must be one that also turns true when the work fails. The short sleep avoids a
// busy loop but can add a fraction of a millisecond to a measured wait.
void pumpUntil (const std::function<bool()>& done)
{
    while (! done())
    {
        juce::dispatchNextMessageOnSystemQueue (true);
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
}

// Runs a program from an argument list (no shell), its output dropped.
bool run (const juce::StringArray& arguments)
{
    // False if the program cannot be started, runs past 120 seconds or exits with a non-zero code.
    juce::ChildProcess child;
    return child.start (arguments, 0) && child.waitForProcessToFinish (120000) && child.getExitCode() == 0;
}
} // namespace

static void BM_CameraLibraryDownloadCheckMove (benchmark::State& state)
{
    // Must come first: the message queue has to exist before pumpUntil runs, and being declared
    // first it is destroyed last, after the library and the server.
    juce::ScopedJuceInitialiser_GUI gui;
    const mireltest::ScopedTempFolder temp ("mirel-bench-camera-library");
    // Lets the client accept the test server's certificate. The setting is static, not tied to
    // this library object, so it is cleared again after the loop.
    HttpClient::setTestCertificateAuthority (mireltest::TestWebServer::caFile());
    mireltest::TestWebServer server (mireltest::TestWebServer::Kind::https);
    // The path is the catalogue's base URL path, /media/, followed by the landscape key of item 0,
    // bg/s0.mp4. The three must change together.
    server.reply ("/media/bg/s0.mp4", { 200, sceneFile(), "video/mp4" });
    mrcam::CameraLibrary library (temp.folder);
    library.parseCatalog (catalogOf (1, server.baseUrl() + "/media/"));
    for (auto _ : state)
    {
        library.downloadItem ("bg.scene0", true);
        // The end of a download does not mean success, so the error and the file are checked
        // afterwards with the timer stopped.
        pumpUntil ([&] { return ! library.isDownloading ("bg.scene0", true); });
        state.PauseTiming();
        if (library.downloadError ("bg.scene0", true).isNotEmpty() || ! library.isVariantDownloaded ("bg.scene0", true))
            state.SkipWithError ("the file did not land");
        // Removes the fetched item so that the next iteration has to download it again.
        temp.folder.getChildFile ("bg.scene0").deleteRecursively();
        state.ResumeTiming();
    }
    HttpClient::setTestCertificateAuthority ({});
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) sceneBytes);
}
// Wall-clock time, because this thread mostly sleeps in pumpUntil and its CPU time would leave out
// the waiting.
BENCHMARK (BM_CameraLibraryDownloadCheckMove)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_CameraLibraryPeerCurlSha256sum (benchmark::State& state)
{
    const mireltest::ScopedTempFolder temp ("mirel-bench-camera-library-peer");
    mireltest::TestWebServer server (mireltest::TestWebServer::Kind::https);
    server.reply ("/media/bg/s0.mp4", { 200, sceneFile(), "video/mp4" });
    const auto out = temp.folder.getChildFile ("s0.mp4");
    for (auto _ : state)
    {
        // The two programs run one after the other, and sha256sum starts only if curl succeeded.
        // The time includes starting both processes.
        if (! run ({ "curl", "-s", "--cacert", mireltest::TestWebServer::caFile().getFullPathName(), "-o", out.getFullPathName(),
                             server.baseUrl() + "/media/bg/s0.mp4" })
            || ! run ({ "sha256sum", out.getFullPathName() }))
            state.SkipWithError ("curl or sha256sum failed");
        state.PauseTiming();
        out.deleteFile();
        state.ResumeTiming();
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) sceneBytes);
}
BENCHMARK (BM_CameraLibraryPeerCurlSha256sum)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_CameraLibraryIsLibraryFileSparse4GiB (benchmark::State& state)
{
    const mireltest::ScopedTempFolder temp ("mirel-bench-camera-library-sparse");
    // The library gets a subfolder of its own, so the tested video lies outside it and is not
    // found by its location.
    mrcam::CameraLibrary library (temp.folder.getChildFile ("Library"));
    library.parseCatalog (catalogOf (3000, "https://media.example/"));
    const auto video = temp.folder.getChildFile ("video.mp4");
    video.create();
    // Sets the length to 4,294,967,296 bytes without writing data, so the file takes almost no
    // disk space. The LL suffix keeps the product from overflowing int.
    if (::truncate (video.getFullPathName().toRawUTF8(), 4LL * 1024 * 1024 * 1024) != 0)
        return state.SkipWithError ("no sparse file");
    for (auto _ : state)
        if (library.isLibraryFile (video))
            state.SkipWithError ("taken for a library file");
}
BENCHMARK (BM_CameraLibraryIsLibraryFileSparse4GiB)->Unit (benchmark::kMicrosecond);

static void BM_CameraLibraryIsLibraryFileHashed32MiB (benchmark::State& state)
{
    const mireltest::ScopedTempFolder temp ("mirel-bench-camera-library-hashed");
    mrcam::CameraLibrary library (temp.folder.getChildFile ("Library"));
    library.parseCatalog (catalogOf (3000, "https://media.example/"));
    const auto copy = temp.folder.getChildFile ("copy.mp4");
    // Same bytes as item 0's landscape variant under another name and place, so size and digest
    // both match and the answer must be true.
    copy.replaceWithData (sceneFile().data(), sceneFile().size());
    for (auto _ : state)
        if (! library.isLibraryFile (copy))
            state.SkipWithError ("a library copy was not found");
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) sceneBytes);
}
BENCHMARK (BM_CameraLibraryIsLibraryFileHashed32MiB)->Unit (benchmark::kMillisecond);

static void BM_CameraLibraryPeerSha256sum32MiB (benchmark::State& state)
{
    const mireltest::ScopedTempFolder temp ("mirel-bench-camera-library-sum");
    const auto copy = temp.folder.getChildFile ("copy.mp4");
    copy.replaceWithData (sceneFile().data(), sceneFile().size());
    for (auto _ : state)
        if (! run ({ "sha256sum", copy.getFullPathName() }))
            state.SkipWithError ("sha256sum failed");
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) sceneBytes);
}
// The hashing happens in a child process, so wall-clock time is used; this process's CPU time
// would miss it.
BENCHMARK (BM_CameraLibraryPeerSha256sum32MiB)->Unit (benchmark::kMillisecond)->UseRealTime();

static void BM_CameraLibraryAcceptCatalog3000Items (benchmark::State& state)
{
    const mireltest::ScopedTempFolder temp ("mirel-bench-camera-library-catalog");
    mrcam::CameraLibrary library (temp.folder.getChildFile ("Library"));
    juce::int64 version = 1;
    std::vector<juce::var> catalogs;
    // Eight catalogues with versions 1 to 8 are parsed beforehand, so the loop times their
    // acceptance and not the JSON parsing.
    for (int i = 0; i < 8; ++i)
        catalogs.push_back (catalogOf (3000, "https://media.example/", version + i));
    size_t next = 0;
    for (auto _ : state)
    {
        if (next == catalogs.size())
        {
            state.PauseTiming();
            // Once all eight are used, each version goes up by eight: 1 to 8 become 9 to 16. Every
            // call thus gets a higher version than the one before, and the timer is stopped while
            // they change.
            for (auto& catalog : catalogs)
                catalog.getDynamicObject()->setProperty ("version", (juce::int64) catalog["version"] + (juce::int64) catalogs.size());
            next = 0;
            state.ResumeTiming();
        }
        if (! library.parseCatalog (catalogs[next++]))
            state.SkipWithError ("refused");
    }
}
BENCHMARK (BM_CameraLibraryAcceptCatalog3000Items)->Unit (benchmark::kMillisecond);
