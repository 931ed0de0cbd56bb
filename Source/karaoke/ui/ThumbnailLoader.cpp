/*
 * Serves video pictures from a memory cache and fetches absent ones on a small job pool. A request
 * that misses the cache marks the id pending and posts a job; the job downloads and decodes, then
 * hands the image to the message thread, where deliver caches it or counts a failure and calls
 * onLoaded. The maps and counters are used on the message thread alone, so they need no lock. An
 * id stays pending while it is fetched, while its picture is cached and once its attempts are used
 * up, which stops repeated fetches.
 */
#include "karaoke/ui/ThumbnailLoader.h"

#include "karaoke/VideoId.h"
#include "karaoke/VideoSite.h"

#include <juce_events/juce_events.h>

ThumbnailLoader::ThumbnailLoader (std::function<void()> loaded)
    : onLoaded (std::move (loaded)), alive (std::make_shared<std::atomic<bool>> (true))
{
}

ThumbnailLoader::~ThumbnailLoader()
{
    // Cleared first, since a finished job may already have queued a delivery that would otherwise
    // reach a deleted loader.
    alive->store (false);
    // Cancelled calls end at once, so the threads end well within the wait.
    for (auto& [id, token] : running)
        token->cancel();
    pool.shutdown (3000);
}

juce::String ThumbnailLoader::pictureAddress (const juce::String& base, const juce::String& videoId, bool plainHttpAllowed)
{
    if (! karaoke::isValidVideoId (videoId))
        return {};
    if (! base.startsWith ("https://") && ! (plainHttpAllowed && base.startsWith ("http://")))
        return {};
    return base.trimCharactersAtEnd ("/") + "/vi/" + videoId + "/mqdefault.jpg";
}

juce::Image ThumbnailLoader::pictureIn (const HttpClient::Response& response)
{
    const auto size = (juce::int64) response.body.getSize();
    if (response.failure != HttpClient::Failure::none || response.status != 200 || size < minBodyBytes || size > maxBodyBytes)
        return {};
    return juce::ImageFileFormat::loadFrom (response.body.getData(), response.body.getSize());
}

int ThumbnailLoader::failuresOf (const juce::String& videoId) const
{
    const auto it = failures.find (videoId);
    return it == failures.end() ? 0 : it->second;
}

juce::Image ThumbnailLoader::request (const juce::String& videoId)
{
    if (auto it = cache.find (videoId); it != cache.end())
    {
        it->second.lastRequest = ++requests;
        return it->second.image;
    }
    // Recency counts from the requests, so that fetches finishing out of order keep it.
    if (pending.count (videoId) != 0)
    {
        if (auto r = requestedAt.find (videoId); r != requestedAt.end())
            r->second = ++requests;
        return {};
    }
    pending.insert (videoId);
    requestedAt[videoId] = ++requests;

    const auto url = pictureAddress (karaoke::videoThumbnailBase(), videoId, karaoke::videoSiteSetForTests());
    auto token = std::make_shared<HttpClient::CancelToken>();
    running[videoId] = token;
    pool.post ([flag = alive, loader = this, videoId, url, token] (mirel::platform::JobQueue::Control&) {
        juce::Image image;
        // An id without an address leaves the image null and so counts as a failed attempt.
        if (url.isNotEmpty() && ! token->isCancelled())
        {
            HttpClient::Request r;
            r.url = url;
            r.connectTimeoutMs = 8000;
            r.totalTimeoutMs = 20000;
            r.maxRedirects = 5;
            r.redirectMayChangeHost = false;
            r.maxBodyBytes = maxBodyBytes;
            r.cancel = token;
            image = pictureIn (HttpClient::send (r));
        }
        // The job does not touch the loader's members; the shared flag outlives the loader and is
        // tested on the message thread before the pointer is used.
        juce::MessageManager::callAsync ([flag, loader, videoId, image] {
            if (flag->load())
                loader->deliver (videoId, image);
        });
    });
    return {};
}

void ThumbnailLoader::deliver (const juce::String& videoId, const juce::Image& image)
{
    running.erase (videoId);
    const auto requested = requestedAt.find (videoId);
    const auto lastRequest = requested != requestedAt.end() ? requested->second : ++requests;
    if (requested != requestedAt.end())
        requestedAt.erase (requested);
    // A failed id leaves pending after failures 1 and 2, so the next request tries again; at
    // failure 3 it stays, and later requests get a null image without a fetch.
    if (image.isValid())
    {
        cache[videoId] = { image, lastRequest };
        // The picture just stored may itself be the one dropped, when its last request is the
        // oldest.
        if (cache.size() > maxCached)
            dropOldest();
    }
    else if (++failures[videoId] < maxAttempts)
        pending.erase (videoId);
    if (onLoaded)
        onLoaded();
}

void ThumbnailLoader::keep (const juce::String& videoId, const juce::Image& image)
{
    if (! image.isValid())
        return;
    pending.insert (videoId);
    cache[videoId] = { image, ++requests };
    if (cache.size() > maxCached)
        dropOldest();
}

void ThumbnailLoader::dropOldest()
{
    auto oldest = cache.begin();
    for (auto it = cache.begin(); it != cache.end(); ++it)
        if (it->second.lastRequest < oldest->second.lastRequest)
            oldest = it;
    // Fetched again when it is painted next; not a failure.
    pending.erase (oldest->first);
    cache.erase (oldest);
}
