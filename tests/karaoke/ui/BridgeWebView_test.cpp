// The karaoke page's bridge script in the real web view helper (WebKitGTK) on the stand-in video
// site: one table of page situations, each checked on the reports, searches and packets the page
// sends through the native events and on the page itself.
#include "karaoke/BridgeScript.h"
#include "karaoke/PcmPacket.h"
#include "support/FixtureVideoSite.h"
#include "support/PrivatePulseServer.h"
#include "support/TempFolder.h"
#include "support/WebViewHost.h"
#include "support/XServerWithWindowManager.h"

#include <gtest/gtest.h>

#include <functional>

using mirel::platform::WebView;

namespace
{
// Counts the taps made and the synthetic resize events, and notes whether the stored style was in
// place before the bridge's first tick. Runs before the bridge.
const char* const pageProbe = R"JS(
window.__taps = 0;
window.__resizes = 0;
(() => {
    const make = AudioContext.prototype.createMediaElementSource;
    AudioContext.prototype.createMediaElementSource = function (...args) { window.__taps++; return make.apply (this, args); };
})();
window.addEventListener ('resize', (e) => { if (! e.isTrusted) window.__resizes++; });
setTimeout (() => { window.__styleEarly = !! document.getElementById ('mirel-css'); }, 0);
)JS";

// Collects what the page sent since the last open(): reports and search answers in order of
// arrival, but only the newest audio packet.
struct Sent
{
    std::vector<juce::var> states, searches;
    int packets = 0;
    juce::var lastPacket;

    const juce::var& last() const
    {
        // Before the first report there is nothing to refer to, so a lasting void value is
        // returned; a property read from it gives the default.
        static const juce::var none;
        return states.empty() ? none : states.back();
    }
    juce::String lastText (const char* key) const { return last().getProperty (key, {}).toString(); }
};

struct BridgeWebView : ::testing::Test
{
    void SetUp() override
    {
        // A skip or a failed assertion leaves SetUp early with host still null, which TearDown
        // copes with.
        if (*mireltest::webViewHelperPath == 0)
            GTEST_SKIP() << "no web view helper in this build";
        ASSERT_TRUE (xserver.available()) << xserver.problem();
        // A sound server of the test's own: WebKitGTK's audio context runs only with one.
        if (! mireltest::PrivatePulseServer::isInstalled())
            GTEST_SKIP() << "pulseaudio is not installed (apt-get install pulseaudio pulseaudio-utils)";
        juce::String error;
        ASSERT_TRUE (sound.start ({ { "speakers", "Speakers", "speaker" } }, error)) << error;
        WebView::Options o;
        o.dataFolder = folder.folder.getChildFile ("data");
        o.cacheFolder = folder.folder.getChildFile ("cache");
        // The videos start from script without a user's click, which the web view would otherwise
        // be free to block.
        o.autoplayAllowed = true;
        o.trustedUrlPrefix = site.root();
        // The order and the shared world both matter: the probe has to wrap
        // createMediaElementSource before the bridge calls it, and in the main world both see the
        // same AudioContext and the page's own window objects.
        o.userScripts = { { pageProbe, { site.root() }, true, WebView::World::main },
                          { karaoke::buildBridgeScript(), { site.root() }, true, WebView::World::main } };
        // The listeners write into this fixture through the captured pointer, so the host must not
        // outlive sent.
        o.eventListeners["mirelState"] = [this] (const juce::var& p) { sent.states.push_back (p); };
        o.eventListeners["mirelSearch"] = [this] (const juce::var& p) { sent.searches.push_back (p); };
        o.eventListeners["mirelPcm"] = [this] (const juce::var& p)
        {
            ++sent.packets;
            sent.lastPacket = p;
        };
        host = std::make_unique<mireltest::WebViewHost> (std::move (o), juce::Rectangle<int> { 0, 0, 800, 500 },
                                                         juce::Point<int> { 800, 500 });
    }

    // Members are destroyed in reverse order, which would take sent before host. Closing the web
    // view here keeps a late event from reaching a destroyed sent.
    void TearDown() override { host.reset(); }

    bool open (const juce::String& path)
    {
        // Cleared before loading, so a report from the previous document cannot satisfy a check on
        // the new one. The search and packet counts start again as well.
        sent = {};
        // The leading slash of path is dropped, as the site's root brings its own.
        return host->load (site.root() + path.substring (1));
    }

    juce::var evaluate (const juce::String& js)
    {
        const auto r = host->evaluate (js);
        // A script error fails the test but does not stop it; the caller goes on with whatever
        // value came back.
        EXPECT_TRUE (r.ok) << js << ": " << r.error;
        return r.value;
    }

    bool until (std::function<bool()> done, int timeoutMs = 10000) { return mireltest::pumpUntil (std::move (done), timeoutMs); }

    // Waits for n more reports.
    void reports (size_t n)
    {
        // The target is fixed on entry, so reports that have already arrived do not count. Each
        // new one means that the bridge has looked at the page again.
        const auto target = sent.states.size() + n;
        until ([&] { return sent.states.size() >= target; });
    }

    mireltest::PrivatePulseServer sound;
    mireltest::FixtureVideoSite site;
    mireltest::ScopedTempFolder folder { "bridge-webview" };
    std::unique_ptr<mireltest::WebViewHost> host;
    Sent sent;
};
} // namespace

// The situations run in order in one web view and build on each other: where path is empty, the
// page, the stored options, the held song and the counts carry over from the row before. A new row
// has to leave the page as the next one expects it.
TEST_F (BridgeWebView, PageSituations)
{
    using Site = mireltest::FixtureVideoSite;
    struct Situation
    {
        const char* name;
        juce::String path;  // opened first when not empty
        juce::String action; // run in the page, then ...
        // Called again and again until it returns true, so it has to bear being run on a
        // half-finished page. Some of them wait for further reports themselves.
        std::function<bool()> holds; // ... this comes true within timeoutMs
        int timeoutMs = 10000;
    };
    // Shared between rows: pageId keeps the first video page's id for later comparison, and seen
    // holds the last value read, for the failure message.
    juce::String pageId, seen;
    // Compares with the newest report only, so several calls joined in one expression describe the
    // same moment.
    auto stateIs = [this] (const char* key, const juce::var& value) { return sent.last().getProperty (key, {}) == value; };

    const Situation situations[] = {
        { "a results page reports its path, no id and the cleaned title", "/results?search_query=abc", "",
          [&] {
              return stateIs ("path", "/results") && stateIs ("videoId", "") && stateIs ("title", "abc")
                     && stateIs ("playing", false) && stateIs ("tap", "none");
          } },
        { "searches give at most 40 distinct items", "", "window.__mirel.search ('many', 1)",
          [&] {
              // The answer arrives as an event some time after the call, so the row waits for one
              // before reading it.
              if (sent.searches.empty())
                  return false;
              // The ids are gathered without duplicates; 40 of them from 40 items prove that no
              // video is listed twice. The default of -1 for dur keeps a missing length apart from
              // a reported 0.
              const auto& items = *sent.searches.back().getProperty ("items", {}).getArray();
              juce::StringArray ids;
              for (const auto& item : items)
                  ids.addIfNotAlreadyThere (item.getProperty ("videoId", {}).toString());
              return (int) sent.searches.back().getProperty ("reqId", 0) == 1 && items.size() == 40 && ids.size() == 40
                     && ! sent.searches.back().hasProperty ("error")
                     && items[0].getProperty ("title", {}).toString() == Site::title ("vid000")
                     && (int) items[0].getProperty ("dur", -1) == 190 && (int) items[4].getProperty ("dur", -1) == 0;
          } },
        { "lengths are read as seconds", "", "window.__mirel.search ('few', 2)",
          [&] {
              // Searches add up since the results page was opened, so the second answer belongs to
              // this row.
              if (sent.searches.size() < 2)
                  return false;
              const auto items = sent.searches.back().getProperty ("items", {});
              // 245 is 4 min 5 s, and 3723 is 1 h 2 min 3 s; the third item reports 0.
              return items.size() == 4 && (int) items[0].getProperty ("dur", 0) == 245
                     && (int) items[1].getProperty ("dur", 0) == 3723 && (int) items[2].getProperty ("dur", -1) == 0;
          } },
        { "a page without the data fails the search", "", "window.__mirel.search ('nodata', 3)",
          [&] {
              return sent.searches.size() == 3 && sent.searches.back().getProperty ("error", {}) == "no ytInitialData"
                     && sent.searches.back().getProperty ("items", {}).size() == 0;
          } },
        { "style and player-only are stored from a page that is not a video page", "",
          "window.__mirel.setCss ('#comments { display: none !important; }'); window.__mirel.setOptions ({ playerOnly: true })",
          [&] {
              // The option is stored, but a results page must not get the player-only class or a
              // resize event. Both are looked for again on the video page below.
              return evaluate ("[document.documentElement.classList.contains ('mirel-player-only'), window.__resizes, "
                               "localStorage.getItem ('mirel.playerOnly')].join (' ')")
                     == "false 0 1";
          } },
        { "a video page reports its song with composed texts, tapped by the script tap", "/watch?v=songA1", "",
          [&] {
              // Overwritten at every try, so at the end it comes from the same report that met the
              // conditions.
              pageId = sent.lastText ("page");
              return stateIs ("path", "/watch") && stateIs ("videoId", "songA1") && stateIs ("title", Site::title ("songA1"))
                     && stateIs ("channel", Site::channel ("songA1")) && stateIs ("ad", false)
                     && stateIs ("tapMethod", "script") && stateIs ("error", "");
          } },
        { "the tapped song sends packets of 1,024 frames with the context's rate", "", "",
          [&] {
              // The count began at 0 when the video page was opened, so these packets belong to
              // the song.
              if (sent.packets < 3)
                  return false;
              std::vector<float> left, right;
              const auto rate = (double) sent.lastPacket.getProperty ("rate", 0);
              // The rate is that of the page's audio context, which depends on the sound output,
              // so both common values are accepted.
              return karaoke::decodePcmPacket (sent.lastPacket.getProperty ("d", {}).toString(), left, right) == 1024
                     && (rate == 44100.0 || rate == 48000.0) && stateIs ("tap", "running");
          } },
        { "the stored style was in place before the first tick, the player-only class and one resize", "", "",
          [&] {
              // Nothing was set on this page: the style and the class come from what was stored on
              // the results page. Exactly one resize is expected, so sending it at each tick would
              // fail.
              return evaluate ("[window.__styleEarly, document.documentElement.classList.contains ('mirel-player-only'), "
                               "window.__resizes, getComputedStyle (document.getElementById ('comments')).display].join (' ')")
                     == "true true 1 none";
          } },
        { "the style comes back when the site rebuilds its head", "",
          "if (document.head.querySelector ('#mirel-css') === null) throw new Error ('not in the head'); window.__fixture.rebuildHead()",
          [&] {
              // The action has already thrown if the style was not in the head beforehand. One
              // copy in one head shows that it was put back and not doubled.
              seen = evaluate ("[document.head.querySelector ('#mirel-css') !== null, document.querySelectorAll ('#mirel-css').length, "
                               "document.querySelectorAll ('head').length].join (' ')").toString();
              return seen == "true 1 1";
          } },
        { "an ad keeps the interrupted song, with ad true", "", "window.__fixture.setAd (true)",
          [&] { return stateIs ("ad", true) && stateIs ("videoId", "songA1") && stateIs ("title", Site::title ("songA1")); } },
        { "after the ad", "", "window.__fixture.setAd (false)", [&] { return stateIs ("ad", false); } },
        { "a replaced video element is tapped once more", "", "window.__fixture.replaceVideo()",
          [&] {
              // Three more reports give the bridge time to tap again by mistake; the count must
              // stay at 2, one for each video element.
              reports (3);
              return evaluate ("window.__taps") == juce::var (2);
          } },
        { "play loads the next song in the same document and keeps its tap", "", "window.__mirel.play ('songB2')",
          [&] {
              if (! stateIs ("videoId", "songB2"))
                  return false;
              reports (3);
              // Same page id and still two taps: the new song came without a page load, and its
              // element was not tapped again.
              return stateIs ("page", pageId) && evaluate ("[window.__taps, location.search].join (' ')") == "2 ?v=songB2";
          } },
        { "a held song is cued again when the site plays another and the cancel button is clicked", "",
          "window.__mirel.holdSong ('songB2'); window.__fixture.showUpNext(); window.__fixture.autoplay ('otherC3')",
          [&] {
              // Joining the list also checks its length, so a second cue of the same song would
              // not match.
              if (evaluate ("window.__fixture.cues.join (' ')") != "songB2")
                  return false;
              reports (3);
              // Looks through the reports since the video page was opened, not just the last. One
              // report of the other song would keep this false until the time runs out.
              for (const auto& s : sent.states)
                  if (s.getProperty ("videoId", {}) == "otherC3")
                      return false;
              return (int) evaluate ("window.__fixture.cancelClicks") > 0 && evaluate ("location.search") == "?v=songB2";
          } },
        { "letting go reports the site's next song", "", "window.__mirel.holdSong (''); window.__fixture.autoplay ('otherC3')",
          [&] { return stateIs ("videoId", "otherC3") && stateIs ("page", pageId); } },
        { "a shout over the player", "", "window.__mirelScore.shout ('perfect', 'Perfect', 'On the note')",
          [&] {
              // The child selectors also check the place: the score layer sits directly in the
              // player and holds a single shout.
              return evaluate ("document.querySelectorAll ('#movie_player > #mirel-score > #mirel-shouts > div').length")
                     == juce::var (1);
          } },
        { "the tapped element loads and plays each 90 s video the site gives it, twenty in a row", "/watch?v=songA1&len=90",
          "window.__loads = { played: 0, failed: [] };"
          "(async () => {"
          "    for (let k = 0; k < 20; ++k) {"
          "        window.__fixture.autoplay ('load' + k);"
          "        const v = document.querySelector ('video'), start = performance.now();"
          "        while (! (v.readyState >= 2 && v.currentTime > 0.2)) {"
          "            if (v.error || performance.now() - start > 8000) {"
          "                window.__loads.failed.push (k + ': ready state ' + v.readyState + ', error ' + (v.error ? v.error.code : 'none'));"
          "                break;"
          "            }"
          "            await new Promise ((r) => setTimeout (r, 20));"
          "        }"
          "        window.__loads.played += v.currentTime > 0.2 ? 1 : 0;"
          "    }"
          "})()",
          [&] {
              // The page's loop runs on its own and notes its progress in window.__loads, which is
              // read here at each try. A stalled video gives up after 8 s and is listed with its
              // state, so the failure message names the loads that failed.
              seen = evaluate ("JSON.stringify (window.__loads)").toString();
              return seen == R"({"played":20,"failed":[]})";
          },
          60000 },
        { "the end of the video is reported", "", "window.__fixture.end()",
          [&] { return stateIs ("ended", true) && stateIs ("playing", false); } },
        { "another document gets another page id", "/watch?v=songD4", "",
          [&] { return stateIs ("videoId", "songD4") && sent.lastText ("page").isNotEmpty() && ! stateIs ("page", pageId); } },
    };
    for (const auto& s : situations)
    {
        if (s.path.isNotEmpty())
        {
            ASSERT_TRUE (open (s.path)) << s.name;
        }
        // Waits for a fresh report before acting, so the bridge is known to be running in the
        // current document.
        reports (1);
        // The trailing null is the script's result. Without it the async action would hand back a
        // promise instead of a plain value.
        if (s.action.isNotEmpty())
            evaluate ("{ " + s.action + "; } null");
        // Cleared so that a failure message cannot show a value read by an earlier row.
        seen.clear();
        // A failed row does not end the test; the rows after it still run, but on whatever page it
        // left behind.
        EXPECT_TRUE (until (s.holds, s.timeoutMs)) << s.name << "\nseen: " << seen << "\nlast report: " << juce::JSON::toString (sent.last(), true);
    }
}
