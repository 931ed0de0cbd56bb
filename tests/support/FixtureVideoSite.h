#pragma once

// A stand-in of the video site on TestWebServer (http, 127.0.0.1) with exactly what the karaoke
// page bridge relies on:
//   /watch?v=ID[&len=SECONDS][&frame=1][&clicks=1]  a video page: #movie_player (getVideoData, loadVideoById,
//       cueVideoById, the "ad-showing" class), the first <video class="html5-main-video"> in
//       .html5-video-container playing a tone whose frequency comes from the id (toneHz), fed
//       through Media Source Extensions (FLAC in fragmented MP4) as the real site feeds its player, the title
//       "(3) <title> - YouTube", the channel link, the header, suggestions, comments and ad slot;
//       frame=1 adds an iframe; clicks=1 plays one-sample clicks instead of the tone (clickFrames). Test hooks on window.__fixture: setAd (on), replaceVideo(), end(),
//       showUpNext() (cancelClicks counts the clicks), autoplay (id), stall (ms), rebuildHead();
//       loads and cues list the ids the player was given.
//   /results?search_query=Q  results with "var ytInitialData = {...};</script>": Q "many" (or "many
//       karaoke", as the karaoke window asks) holds 45 videos and duplicates, Q "nodata" no data,
//       Q "badjson" data that is not JSON; any other Q a few videos with the lengths "4:05",
//       "1:02:03", "" and none.
//   /  a home page without a video.
// Titles and channels come decomposed (NFD), as some pages send Vietnamese text.
#include "TestWebServer.h"

#include <juce_core/juce_core.h>

namespace mireltest
{
class FixtureVideoSite
{
public:
    FixtureVideoSite();

    // "http://127.0.0.1:<port>/"
    juce::String root() const { return server.baseUrl() + "/"; }
    int port() const { return server.port(); }
    TestWebServer& webServer() { return server; }

    // The tone of a video id in Hz (300 to 1280, steps of 20).
    static int toneHz (const juce::String& id);
    // The media positions in samples at 48 kHz of the clicks of clicks=1: the first, then a
    // click every clickSpacing from clickSpacing on.
    static constexpr int firstClickFrame = 960, clickSpacing = 12000;
    // The title and channel of an id as the page shows them, composed (NFC).
    static juce::String title (const juce::String& id);
    static juce::String channel (const juce::String& id);

private:
    TestWebServer server { TestWebServer::Kind::http };
};
} // namespace mireltest
