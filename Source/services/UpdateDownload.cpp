#include "services/UpdateDownload.h"
#include "services/Sha256.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/PrivateFiles.h"

#include <cstdio>
#include <unistd.h>

namespace updatedownload
{
juce::int64 bodyCap (juce::int64 sizeBytes)
{
    constexpr juce::int64 oneGiB = juce::int64 (1) << 30;
    return sizeBytes > 0 && sizeBytes < oneGiB / 2 ? sizeBytes * 2 : oneGiB;
}

HttpClient::Response openDownloadStream (const juce::String& url, juce::int64 maxBytes,
                                         const decltype (HttpClient::Request::bodySink)& sink,
                                         const UpdateEndpoints& endpoints,
                                         std::shared_ptr<HttpClient::CancelToken> cancel)
{
    HttpClient::Request request;
    request.url = url;
    request.headers.set ("User-Agent", "Mirel-Studio-Updater");
    if (isGitHubAssetApiUrl (url, endpoints))
        request.headers.set ("Accept", "application/octet-stream");
    request.connectTimeoutMs = 10000;
    request.totalTimeoutMs = 30 * 60 * 1000;
    request.maxRedirects = 5;
    request.maxBodyBytes = maxBytes;
    request.lowSpeedBytesPerSecond = endpoints.stallBytesPerSecond;
    request.lowSpeedSeconds = endpoints.stallSeconds;
    request.bodySink = sink;
    request.cancel = std::move (cancel);
    return HttpClient::send (request);
}

juce::String sha256OfOwnFile (const juce::File& file, const std::function<bool()>& shouldStop)
{
    const int fd = mirel::platform::openOwnRegularFile (file);
    if (fd < 0)
        return {};
    auto digest = sha256HexOfDescriptor (fd, shouldStop);
    ::close (fd);
    return digest;
}

DownloadOutcome downloadFromSources (const juce::StringArray& sources, const juce::String& sha256,
                                     const juce::File& partial, const juce::File& target, juce::int64 sizeBytes,
                                     const OpenStream& open, const std::function<bool()>& shouldCancel,
                                     const std::function<void (juce::int64, juce::int64)>& progress)
{
    DownloadOutcome outcome;
    for (const auto& source : sources)
    {
        if (shouldCancel())
        {
            outcome.cancelled = true;
            return outcome;
        }
        ++outcome.attempts;
        partial.deleteFile();

        std::unique_ptr<mirel::platform::BufferedFdWriter> writer;
        juce::int64 received = 0, announced = -1;
        bool wrongStatus = false;
        const auto sink = [&] (int status, juce::int64 length, const void* data, size_t size) {
            if (status != 200 && status != 0)
            {
                wrongStatus = true;
                return false;
            }
            if (shouldCancel())
            {
                outcome.cancelled = true;
                return false;
            }
            if (writer == nullptr)
            {
                announced = length;
                const int fd = mirel::platform::createPrivateFile (partial);
                writer = std::make_unique<mirel::platform::BufferedFdWriter> (fd, fileBufferBytes);
                if (fd < 0)
                {
                    outcome.saveFailed = true;
                    return false;
                }
            }
            if (! writer->write (data, size))
            {
                outcome.saveFailed = true;
                return false;
            }
            received += (juce::int64) size;
            progress (received, announced > 0 ? announced : sizeBytes);
            return true;
        };

        const auto response = open (source, bodyCap (sizeBytes), sink);
        const bool written = writer == nullptr || writer->close();
        if (outcome.cancelled)
            return outcome;
        if (outcome.saveFailed || ! written)
        {
            outcome.saveFailed = true;
            partial.deleteFile();
            return outcome;
        }
        // A failed call (network, cap, redirect rules), another status or the wrong size: next one.
        if (wrongStatus || ! response.succeeded() || (response.status != 200 && response.status != 0)
            || (announced > 0 && received != announced) || received <= smallestInstallerBytes)
        {
            partial.deleteFile();
            continue;
        }

        if (std::rename (partial.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        {
            outcome.saveFailed = true;
            partial.deleteFile();
            return outcome;
        }

        const auto digest = sha256OfOwnFile (target);
        if (digest.isNotEmpty() && digest.equalsIgnoreCase (sha256.trim()))
        {
            outcome.ok = true;
            outcome.usedUrl = source;
            return outcome;
        }
        target.deleteFile();
        outcome.hashMismatch = true;
    }
    partial.deleteFile();
    return outcome;
}

bool isFolderWritable (const juce::File& folder)
{
    if (! folder.createDirectory() || ! folder.isDirectory())
        return false;
    auto probe = folder.getChildFile (".mirel-write-test.tmp");
    for (int i = 2; probe.exists(); ++i)
        probe = folder.getChildFile (".mirel-write-test" + juce::String (i) + ".tmp");
    const bool ok = mirel::platform::writeFileAtomically (probe, "ok") && probe.existsAsFile();
    probe.deleteFile();
    return ok;
}

juce::File installerFolder()
{
    // No shared temporary folder: other users could plant files or links there.
    for (const auto& candidate : { mirel::platform::localAppDataProductFolder().getChildFile ("updates"),
                                   mirel::platform::appDataFolder().getChildFile ("updates") })
        if (candidate.getFullPathName().isNotEmpty() && mirel::platform::ensurePrivateFolder (candidate)
            && isFolderWritable (candidate))
            return candidate;
    return {};
}
} // namespace updatedownload
