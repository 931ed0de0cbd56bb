#pragma once

#include "services/HttpClient.h"
#include "platform/JobQueue.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>

// Video pictures for the library list, fetched in the background from the video site's thumbnail
// host and kept in memory. Message thread only, except the fetches on its two threads.
class ThumbnailLoader
{
public:
    static constexpr int maxAttempts = 3;
    static constexpr size_t maxCached = 300;
    static constexpr juce::int64 minBodyBytes = 5;
    static constexpr juce::int64 maxBodyBytes = 2 * 1024 * 1024;

    explicit ThumbnailLoader (std::function<void()> onLoaded);
    // Cancels the running fetches and drops the waiting ones; nothing is called afterwards.
    ~ThumbnailLoader();

    // The cached picture, or a null image while it is fetched (the fetch starts here) or after
    // its attempts are used up.
    juce::Image request (const juce::String& videoId);

    // The picture's address under base; empty for an invalid id, or for a base that is not https
    // unless plain http is allowed (tests on a loopback server).
    static juce::String pictureAddress (const juce::String& base, const juce::String& videoId, bool plainHttpAllowed);
    // The picture in a reply: status 200 and a body of minBodyBytes to maxBodyBytes that decodes.
    static juce::Image pictureIn (const HttpClient::Response& response);

    // A picture known beforehand (pictures of the interface); it counts as fetched.
    void keep (const juce::String& videoId, const juce::Image& image);

    size_t cachedCount() const { return cache.size(); }
    int failuresOf (const juce::String& videoId) const;

    // Called on the message thread after every finished fetch, success or failure.
    std::function<void()> onLoaded;

private:
    struct Cached
    {
        juce::Image image;
        std::uint64_t lastRequest = 0;
    };

    void deliver (const juce::String& videoId, const juce::Image& image);
    void dropOldest();

    std::shared_ptr<std::atomic<bool>> alive;
    mirel::platform::JobQueue pool { "Pool", 2 };
    std::map<juce::String, Cached> cache;
    std::set<juce::String> pending;
    std::map<juce::String, int> failures;
    std::map<juce::String, std::shared_ptr<HttpClient::CancelToken>> running;
    std::map<juce::String, std::uint64_t> requestedAt; // the last request of each fetch under way
    std::uint64_t requests = 0;

    JUCE_DECLARE_NON_COPYABLE (ThumbnailLoader)
};
