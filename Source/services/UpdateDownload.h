#pragma once

#include "services/HttpClient.h"
#include "services/UpdateRules.h"

#include <functional>

// One run of the installer download: every source in turn until one gives a file of the right
// size and SHA-256 digest.
struct DownloadOutcome
{
    bool ok = false;           // the installer is in place and its digest matches
    bool cancelled = false;    // a cancel request stopped the run
    bool saveFailed = false;   // a file was not written or not put in place; the run stopped
    bool hashMismatch = false; // a finished download had the wrong digest
    int attempts = 0;
    juce::String usedUrl;
};

namespace updatedownload
{
inline constexpr size_t readChunkBytes = 65536;
inline constexpr size_t fileBufferBytes = 16384;
inline constexpr juce::int64 smallestInstallerBytes = 65536; // this size or less is no installer

// Opens one address with the given body cap and hands the body to the sink.
using OpenStream = std::function<HttpClient::Response (const juce::String& url, juce::int64 maxBytes,
                                                       const decltype (HttpClient::Request::bodySink)& sink)>;

// The largest body accepted for an installer announced with sizeBytes: twice that, at most 1 GiB.
juce::int64 bodyCap (juce::int64 sizeBytes);

// GET with the updater's headers, 10 s to connect, 5 redirects (https only).
HttpClient::Response openDownloadStream (const juce::String& url, juce::int64 maxBytes,
                                         const decltype (HttpClient::Request::bodySink)& sink,
                                         const UpdateEndpoints& endpoints,
                                         std::shared_ptr<HttpClient::CancelToken> cancel);

// The partial file is written 0600 and renamed onto target; a wrong digest deletes the target.
DownloadOutcome downloadFromSources (const juce::StringArray& sources, const juce::String& sha256,
                                     const juce::File& partial, const juce::File& target, juce::int64 sizeBytes,
                                     const OpenStream& open, const std::function<bool()>& shouldCancel,
                                     const std::function<void (juce::int64 received, juce::int64 expected)>& progress);

// The first usable download folder: private to this user and writable. Empty when none is.
juce::File installerFolder();
bool isFolderWritable (const juce::File& folder);

// SHA-256 of a file of ours read without following a link; empty when it is not one.
juce::String sha256OfOwnFile (const juce::File& file, const std::function<bool()>& shouldStop = {});
} // namespace updatedownload
