#pragma once

#include "camera/CameraLibrary.h"
#include "platform/JobQueue.h"

#include <atomic>

namespace mrcam
{
// The catalogue check and the downloads of the camera library. Each runs as one job on a queue of
// its own and holds its work by shared ownership, so a job that outlives its queue's wait ends on
// its own thread without touching the library.
struct CameraLibrary::CatalogFetch
{
    struct Work
    {
        juce::String address;
        std::shared_ptr<HttpClient::CancelToken> cancel = std::make_shared<HttpClient::CancelToken>();
        juce::var result; // written before done
        int status = 0;   // written before done
        std::atomic<bool> done { false };
    };

    CatalogFetch (juce::WeakReference<CameraLibrary> library, const juce::String& address);
    // Cancels and waits up to 12 s.
    ~CatalogFetch();

    std::shared_ptr<Work> work = std::make_shared<Work>();
    mirel::platform::JobQueue queue { "Camera catalog", 1 };
};

struct CameraLibrary::Download
{
    struct Work
    {
        std::vector<DownloadRequest> requests;
        juce::String tag;  // names the partial files
        juce::String base; // the catalogue's base address when the download was made
        juce::String catalogAddress;
        UrlResolver resolve;
        juce::int64 totalBytes = 0;
        juce::int64 bytesDone = 0; // the job's own
        std::shared_ptr<HttpClient::CancelToken> cancel = std::make_shared<HttpClient::CancelToken>();
        std::atomic<float> progress { 0.0f };
        juce::String error; // written before done
        std::atomic<bool> done { false };
    };

    Download (juce::WeakReference<CameraLibrary> library, std::vector<DownloadRequest> requests, const juce::String& base,
              const juce::String& catalogAddress, UrlResolver resolve);
    // Cancels and waits up to 15 s (nothing more after stop).
    ~Download();
    // Cancels without waiting.
    void stop();

    std::shared_ptr<Work> work = std::make_shared<Work>();
    std::unique_ptr<mirel::platform::JobQueue> queue;
};

namespace library
{
// Makes the folder with any missing parents; true when it is a folder. Parts that another thread
// makes at the same time count as made (juce::File::createDirectory fails on them).
bool makeFolder (const juce::File& folder);
// The catalogue's address: the test's, else the web service's.
juce::String catalogAddressInForce();
// The partial file of a request: beside its target, "<target name>.<tag>.part".
juce::File partFileFor (const CameraLibrary::DownloadRequest& request, const juce::String& tag);
// The error text of one request (empty on success); its partial file is left to the caller.
juce::String downloadOne (CameraLibrary::Download::Work& work, const CameraLibrary::DownloadRequest& request);
// Runs every request in order, stopping at the first failure; the error text or empty.
juce::String runDownload (CameraLibrary::Download::Work& work);
bool isTrustedUrlFor (const juce::String& url, const juce::String& catalogAddress);
} // namespace library
} // namespace mrcam
