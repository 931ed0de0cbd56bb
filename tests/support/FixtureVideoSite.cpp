#include "FixtureVideoSite.h"
#include "services/JsonWriter.h"

#include <map>

namespace mireltest
{
namespace
{
std::map<std::string, std::string> queryValues (const std::string& query)
{
    std::map<std::string, std::string> values;
    for (const auto& part : juce::StringArray::fromTokens (juce::String (query), "&", {}))
    {
        const auto key = part.upToFirstOccurrenceOf ("=", false, false);
        const auto value = part.fromFirstOccurrenceOf ("=", false, false).replace ("+", " ");
        values[juce::URL::removeEscapeChars (key).toStdString()] = juce::URL::removeEscapeChars (value).toStdString();
    }
    return values;
}

TestWebServer::Reply html (const std::string& body)
{
    TestWebServer::Reply r (200, body, "text/html; charset=utf-8");
    r.headers.push_back ({ "Cache-Control", "no-store" });
    return r;
}

// The page's own script: the player, the tone and the hooks. ID and LEN are put in by the server.
const char* const watchScript = R"JS(
(function () {
    const toneHz = (id) => { let h = 0; for (const c of id) h = (h * 31 + c.charCodeAt (0)) >>> 0; return 300 + (h % 50) * 20; };
    const titleOf = (id) => 'Ba\u0300i ha\u0301t ' + id;
    const channelOf = (id) => 'Ke\u0302nh ' + id;
    function wavUrl (hz, seconds) {
        const rate = 48000, frames = Math.round (rate * seconds);
        const buffer = new ArrayBuffer (44 + frames * 2), v = new DataView (buffer);
        const text = (at, s) => { for (let i = 0; i < s.length; ++i) v.setUint8 (at + i, s.charCodeAt (i)); };
        text (0, 'RIFF'); v.setUint32 (4, 36 + frames * 2, true); text (8, 'WAVEfmt ');
        v.setUint32 (16, 16, true); v.setUint16 (20, 1, true); v.setUint16 (22, 1, true);
        v.setUint32 (24, rate, true); v.setUint32 (28, rate * 2, true); v.setUint16 (32, 2, true); v.setUint16 (34, 16, true);
        text (36, 'data'); v.setUint32 (40, frames * 2, true);
        for (let i = 0; i < frames; ++i)
            v.setInt16 (44 + i * 2, Math.round (16383 * Math.sin (2 * Math.PI * hz * i / rate)), true);
        return URL.createObjectURL (new Blob ([buffer], { type: 'audio/wav' }));
    }
    const player = document.getElementById ('movie_player');
    const container = player.querySelector ('.html5-video-container');
    const channelLink = document.querySelector ('ytd-channel-name a');
    let current = '';
    const video = () => document.querySelector ('video');
    function show (id, play) {
        current = id;
        document.title = '(3) ' + titleOf (id) + ' - YouTube';
        channelLink.textContent = '  ' + channelOf (id) + '  ';
        const v = video();
        v.src = wavUrl (toneHz (id), LEN);
        if (play) v.play().catch (() => {});
    }
    player.getVideoData = () => ({ video_id: current, title: titleOf (current), author: channelOf (current) });
    player.loadVideoById = (id) => { window.__fixture.loads.push (id); show (id, true); };
    player.cueVideoById = (id) => { window.__fixture.cues.push (id); show (id, false); };
    window.__fixture = {
        loads: [], cues: [], cancelClicks: 0, toneHz: toneHz,
        setAd (on) { player.classList.toggle ('ad-showing', !! on); },
        replaceVideo () {
            const old = video(), fresh = document.createElement ('video');
            fresh.className = 'html5-main-video';
            fresh.src = old.src;
            fresh.currentTime = old.currentTime;
            old.pause();
            container.replaceChild (fresh, old);
            fresh.play().catch (() => {});
        },
        end () { const v = video(); v.currentTime = Math.max (0, v.duration - 0.3); v.play().catch (() => {}); },
        showUpNext () {
            if (document.querySelector ('.ytp-autonav-endscreen-upnext-cancel-button')) return;
            const b = document.createElement ('button');
            b.className = 'ytp-autonav-endscreen-upnext-cancel-button';
            b.onclick = () => { window.__fixture.cancelClicks++; };
            player.appendChild (b);
        },
        autoplay (id) { show (id, true); },
        stall (ms) { const until = performance.now() + ms; while (performance.now() < until) {} },
        rebuildHead () {
            const head = document.createElement ('head');
            head.innerHTML = '<meta charset="utf-8"><title>' + document.title + '</title>';
            document.documentElement.replaceChild (head, document.head);
        },
    };
    show (ID, true);
}) ();
)JS";

std::string watchPage (const std::string& id, double seconds, bool frame)
{
    const auto idLiteral = writeJson (juce::var (juce::String (id)), JsonLayout::compact).toStdString();
    std::string script = juce::String (watchScript)
                             .replace ("LEN", juce::String (seconds))
                             .replace ("show (ID, true)", "show (" + juce::String (idLiteral) + ", true)")
                             .toStdString();
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>YouTube</title></head><body>"
           "<div id=\"masthead-container\"><ytd-masthead>Header</ytd-masthead></div>"
           "<div id=\"player-ads\">Ad slot</div>"
           "<ytd-app><ytd-watch-flexy flexy><div id=\"primary\" class=\"ytd-watch-flexy\">"
           "<div id=\"movie_player\" style=\"position:relative;width:640px;height:360px\">"
           "<div class=\"html5-video-container\"><video class=\"html5-main-video\"></video></div></div>"
           "<ytd-watch-metadata><ytd-channel-name><a href=\"/@channel\"></a></ytd-channel-name></ytd-watch-metadata>"
           "<div id=\"below\"><div id=\"comments\"><ytd-comments>Comments</ytd-comments></div></div>"
           "</div><div id=\"secondary\">Suggestions</div></ytd-watch-flexy></ytd-app>"
           + std::string (frame ? "<iframe id=\"inner\" src=\"/\"></iframe>" : "") + "<script>" + script
           + "</script></body></html>";
}

juce::var renderer (const juce::String& id, const juce::String& title, const juce::String& channel, const juce::String& length)
{
    auto* run = new juce::DynamicObject();
    run->setProperty ("text", title);
    auto* titleObject = new juce::DynamicObject();
    titleObject->setProperty ("runs", juce::Array<juce::var> { juce::var (run) });
    auto* owner = new juce::DynamicObject();
    owner->setProperty ("text", channel);
    auto* ownerObject = new juce::DynamicObject();
    ownerObject->setProperty ("runs", juce::Array<juce::var> { juce::var (owner) });
    auto* r = new juce::DynamicObject();
    r->setProperty ("videoId", id);
    r->setProperty ("title", juce::var (titleObject));
    r->setProperty ("ownerText", juce::var (ownerObject));
    if (length != "-") // "-": no length text at all
    {
        auto* l = new juce::DynamicObject();
        l->setProperty ("simpleText", length);
        r->setProperty ("lengthText", juce::var (l));
    }
    auto* item = new juce::DynamicObject();
    item->setProperty ("videoRenderer", juce::var (r));
    return juce::var (item);
}

std::string resultsPage (const std::string& query)
{
    if (query == "nodata")
        return "<!doctype html><html><body><script>var somethingElse = {};</script></body></html>";
    std::string data;
    if (query == "badjson")
        data = "{\"contents\": [oops";
    else
    {
        juce::Array<juce::var> items;
        const juce::String nfdTitle = juce::String::fromUTF8 ("Ba\xcc\x80i ha\xcc\x81t ");
        const juce::String nfdChannel = juce::String::fromUTF8 ("Ke\xcc\x82nh ");
        if (query == "many" || query == "many karaoke")
            for (int i = 0; i < 45; ++i)
            {
                const auto id = "vid" + juce::String (i).paddedLeft ('0', 3);
                items.add (renderer (id, nfdTitle + id, nfdChannel + id, i % 5 == 4 ? "-" : "3:" + juce::String (10 + i)));
                if (i < 6)
                    items.add (renderer (id, "again", "again", "9:99"));
                if (i % 7 == 0)
                    items.add (juce::var (new juce::DynamicObject())); // another kind of entry
            }
        else
        {
            items.add (renderer ("first", nfdTitle + "1", nfdChannel + "1", "4:05"));
            items.add (renderer ("second", nfdTitle + "2", nfdChannel + "2", "1:02:03"));
            items.add (renderer ("third", nfdTitle + "3", nfdChannel + "3", ""));
            items.add (renderer ("fourth", nfdTitle + "4", nfdChannel + "4", "-"));
        }
        auto* section = new juce::DynamicObject();
        section->setProperty ("contents", items);
        auto* itemSection = new juce::DynamicObject();
        itemSection->setProperty ("itemSectionRenderer", juce::var (section));
        auto* root = new juce::DynamicObject();
        root->setProperty ("estimatedResults", "1000");
        root->setProperty ("contents", juce::Array<juce::var> { juce::var (itemSection) });
        data = writeJson (juce::var (root), JsonLayout::compact).toStdString();
    }
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>(12) " + query + " - YouTube</title></head><body><script>var other = 1;</script>"
           "<script>var ytInitialData = " + data + ";</script><script>var after = 2;</script></body></html>";
}
} // namespace

FixtureVideoSite::FixtureVideoSite()
{
    server.handle ("/watch", [] (const TestWebServer::Recorded& r) {
        auto values = queryValues (r.query);
        const double seconds = values.count ("len") ? juce::String (values["len"]).getDoubleValue() : 20.0;
        return html (watchPage (values["v"], juce::jlimit (1.0, 600.0, seconds), values["frame"] == "1"));
    });
    server.handle ("/results", [] (const TestWebServer::Recorded& r) {
        return html (resultsPage (queryValues (r.query)["search_query"]));
    });
    server.reply ("/", html ("<!doctype html><html><head><meta charset=\"utf-8\"><title>YouTube</title></head>"
                             "<body><div id=\"masthead-container\">Header</div><p>Home</p></body></html>"));
}

int FixtureVideoSite::toneHz (const juce::String& id)
{
    juce::uint32 h = 0;
    for (auto c : id)
        h = h * 31u + (juce::uint32) c;
    return 300 + (int) (h % 50u) * 20;
}

juce::String FixtureVideoSite::title (const juce::String& id) { return juce::String::fromUTF8 ("B\xc3\xa0i h\xc3\xa1t ") + id; }

juce::String FixtureVideoSite::channel (const juce::String& id) { return juce::String::fromUTF8 ("K\xc3\xaanh ") + id; }
} // namespace mireltest
