/*
 * Answers a test web server's requests with pages that imitate a video site: a watch page that
 * synthesises and plays its own tone, a search page with its results embedded as JSON, and a plain
 * home page. The constructor registers the routes; the watch and search handlers split the query
 * into values, build the page text from them and wrap it as an HTML reply. Those handlers keep
 * nothing between requests, so the query alone decides the page, and what changes afterwards lives
 * in the page's script. The pitch, title and channel functions at the end work out in C++ what the
 * script works out for the same id, so the two sides must be changed together.
 */
#include "FixtureVideoSite.h"
#include "services/JsonWriter.h"

#include <map>

namespace mireltest
{
namespace
{
// Splits into pairs before any escapes are decoded, so an escaped separator stays inside its
// value: "v=a%26b&len=5" gives v = "a&b" and len = "5". A part without "=" becomes a key with an
// empty value, and when a key occurs twice the later value replaces the earlier.
std::map<std::string, std::string> queryValues (const std::string& query)
{
    std::map<std::string, std::string> values;
    for (const auto& part : juce::StringArray::fromTokens (juce::String (query), "&", {}))
    {
        const auto key = part.upToFirstOccurrenceOf ("=", false, false);
        // Plus signs become spaces before the percent escapes are decoded; in the other order an
        // escaped plus (%2B) would be lost as a space too.
        const auto value = part.fromFirstOccurrenceOf ("=", false, false).replace ("+", " ");
        values[juce::URL::removeEscapeChars (key).toStdString()] = juce::URL::removeEscapeChars (value).toStdString();
    }
    return values;
}

TestWebServer::Reply html (const std::string& body)
{
    TestWebServer::Reply r (200, body, "text/html; charset=utf-8");
    // Keeps the browser from storing the page, so loading the same address again asks the server
    // again.
    r.headers.push_back ({ "Cache-Control", "no-store" });
    return r;
}

// The page's own script: the player, the tone and the hooks. ID, LEN and CLICKS are put in by the server.
const char* const watchScript = R"JS(
(function () {
    const toneHz = (id) => { let h = 0; for (const c of id) h = (h * 31 + c.charCodeAt (0)) >>> 0; return 300 + (h % 50) * 20; };
    const titleOf = (id) => 'Ba\u0300i ha\u0301t ' + id;
    const channelOf = (id) => 'Ke\u0302nh ' + id;
    // The tone as fragmented MP4 (an init segment, then one fragment) of FLAC frames with verbatim
    // subframes: 16-bit mono at 48 kHz, 4096 samples a frame, the same samples as a WAV file.
    // With clicks asked for, the samples are silence but for one-sample clicks at media 0.02 s and at every
    // quarter second from 0.25 s.
    const sampleAt = (hz, k) => CLICKS ? ((k === 960 || (k > 0 && k % 12000 === 0)) ? 16383 : 0)
                                       : Math.round (16383 * Math.sin (2 * Math.PI * hz * k / 48000));
    function toneMp4 (hz, seconds) {
        const rate = 48000, total = Math.round (rate * seconds), block = 4096, frames = Math.ceil (total / block);
        const be = (n, bytes) => { const a = []; for (let i = bytes - 1; i >= 0; --i) a.push (Math.floor (n / 2 ** (8 * i)) & 0xff); return a; };
        const zeros = (n) => new Array (n).fill (0);
        const text = (t) => Array.from (t, (c) => c.charCodeAt (0));
        const box = (type, ...parts) => { const body = [].concat (...parts); return be (8 + body.length, 4).concat (text (type), body); };
        const full = (type, version, flags, ...parts) => box (type, [version], be (flags, 3), ...parts);
        const frameLength = (n) => Math.min (block, total - n * block);
        const streamInfo = [].concat (be (block, 2), be (block, 2), zeros (6), be (rate >> 4, 2),
                                      [((rate & 0xf) << 4) | (15 >> 4), ((15 & 0xf) << 4) | Math.floor (total / 2 ** 32)], be (total, 4), zeros (16));
        const matrix = [].concat (be (0x10000, 4), zeros (12), be (0x10000, 4), zeros (12), be (0x40000000, 4));
        const init = [].concat (
            box ('ftyp', text ('isom'), be (0, 4), text ('isomiso6mp41')),
            box ('moov',
                 full ('mvhd', 0, 0, zeros (8), be (rate, 4), be (0, 4), be (0x10000, 4), be (0x100, 2), zeros (10), matrix, zeros (24), be (2, 4)),
                 box ('trak',
                      full ('tkhd', 0, 3, zeros (8), be (1, 4), zeros (16), zeros (4), be (0x100, 2), zeros (2), matrix, zeros (8)),
                      box ('mdia',
                           full ('mdhd', 0, 0, zeros (8), be (rate, 4), be (0, 4), be (0x55c4, 2), zeros (2)),
                           full ('hdlr', 0, 0, zeros (4), text ('soun'), zeros (12), text ('Tone'), [0]),
                           box ('minf',
                                full ('smhd', 0, 0, zeros (4)),
                                box ('dinf', full ('dref', 0, 0, be (1, 4), full ('url ', 0, 1))),
                                box ('stbl',
                                     full ('stsd', 0, 0, be (1, 4),
                                           box ('fLaC', zeros (6), be (1, 2), zeros (8), be (1, 2), be (16, 2), zeros (4), be (rate * 65536, 4),
                                                full ('dfLa', 0, 0, [0x80], be (34, 3), streamInfo))),
                                     full ('stts', 0, 0, be (0, 4)), full ('stsc', 0, 0, be (0, 4)), full ('stsz', 0, 0, zeros (8)),
                                     full ('stco', 0, 0, be (0, 4)))))),
                 box ('mvex', full ('trex', 0, 0, be (1, 4), be (1, 4), zeros (12)))));

        // A frame: header (sync, 4096 or an explicit size, 48 kHz, mono, 16 bits, the frame number
        // coded as UTF-8), CRC-8, a verbatim subframe, CRC-16.
        const numberLength = (n) => (n < 0x80 ? 1 : n < 0x800 ? 2 : 3);
        const sizes = [];
        for (let n = 0; n < frames; ++n)
            sizes.push (4 + numberLength (n) + (frameLength (n) === block ? 0 : 2) + 2 + 2 * frameLength (n) + 2);
        const mdatLength = 8 + sizes.reduce ((a, b) => a + b, 0);
        const trunLength = 20 + frames * 8, moofLength = 8 + 16 + 8 + 16 + 20 + trunLength;
        const samples = [];
        for (let n = 0; n < frames; ++n)
            samples.push (...be (frameLength (n), 4), ...be (sizes[n], 4));
        const moof = box ('moof', full ('mfhd', 0, 0, be (1, 4)),
                          box ('traf', full ('tfhd', 0, 0x20000, be (1, 4)), full ('tfdt', 1, 0, zeros (8)),
                               full ('trun', 0, 0x301, be (frames, 4), be (moofLength + 8, 4), samples)));
        const out = new Uint8Array (init.length + moof.length + mdatLength);
        out.set (init, 0);
        out.set (moof, init.length);
        let at = init.length + moof.length;
        const put = (b) => { out[at++] = b & 0xff; };
        be (mdatLength, 4).concat (text ('mdat')).forEach (put);
        const crc16Table = new Uint16Array (256);
        for (let i = 0; i < 256; ++i) {
            let c = i << 8;
            for (let k = 0; k < 8; ++k) c = (c & 0x8000) ? ((c << 1) ^ 0x8005) & 0xffff : (c << 1) & 0xffff;
            crc16Table[i] = c;
        }
        for (let n = 0; n < frames; ++n) {
            const start = at, length = frameLength (n);
            put (0xff); put (0xf8); put (((length === block ? 0xc : 0x7) << 4) | 0xa); put (4 << 1);
            if (n < 0x80) put (n);
            else if (n < 0x800) { put (0xc0 | (n >> 6)); put (0x80 | (n & 0x3f)); }
            else { put (0xe0 | (n >> 12)); put (0x80 | ((n >> 6) & 0x3f)); put (0x80 | (n & 0x3f)); }
            if (length !== block) { put ((length - 1) >> 8); put (length - 1); }
            let crc8 = 0;
            for (let i = start; i < at; ++i) {
                crc8 ^= out[i];
                for (let k = 0; k < 8; ++k) crc8 = (crc8 & 0x80) ? ((crc8 << 1) ^ 0x07) & 0xff : (crc8 << 1) & 0xff;
            }
            put (crc8);
            put (0x02);
            for (let i = 0; i < length; ++i) {
                const v = sampleAt (hz, n * block + i);
                put (v >> 8); put (v);
            }
            let crc16 = 0;
            for (let i = start; i < at; ++i) crc16 = ((crc16 << 8) & 0xffff) ^ crc16Table[(crc16 >> 8) ^ out[i]];
            put (crc16 >> 8); put (crc16);
        }
        return out;
    }
    // The element is fed through Media Source Extensions, as the real site feeds its player. (A
    // blob: WAV took WebKit's progressive path, which now and then hands the parser the file from
    // a wrong offset while it looks for the type, and the element never loads.)
    function toneUrl (hz, seconds) {
        const source = new MediaSource(), url = URL.createObjectURL (source);
        source.addEventListener ('sourceopen', () => {
            URL.revokeObjectURL (url);
            const buffer = source.addSourceBuffer ('audio/mp4; codecs="flac"');
            buffer.addEventListener ('updateend', () => { try { source.endOfStream(); } catch (e) {} }, { once: true });
            buffer.appendBuffer (toneMp4 (hz, seconds));
        }, { once: true });
        return url;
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
        v.src = toneUrl (toneHz (id), LEN);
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
            fresh.src = toneUrl (toneHz (current), LEN);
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

// Fills the script's placeholders by plain text replacement, then sets the script behind the
// markup it works on. The seconds and the two flags arrive already checked and decoded from the
// /watch handler.
std::string watchPage (const std::string& id, double seconds, bool frame, bool clicks)
{
    // The JSON form brings its own quotes and escapes, so the script receives a complete string
    // literal, and a quote or backslash in the id does not end it early.
    const auto idLiteral = writeJson (juce::var (juce::String (id)), JsonLayout::compact).toStdString();
    // The replacements match case and hit every occurrence, so a new name in the script that
    // contains LEN or CLICKS in capitals would be changed as well. The id goes in last; put in
    // earlier, an id containing one of those words would be altered by the later replacements. It
    // is matched through the whole call, which leaves the autoplay hook's lower-case show (id,
    // true) alone.
    std::string script = juce::String (watchScript)
                             .replace ("LEN", juce::String (seconds))
                             .replace ("CLICKS", clicks ? "true" : "false")
                             .replace ("show (ID, true)", "show (" + juce::String (idLiteral) + ", true)")
                             .toStdString();
    // The script runs as soon as it is parsed and looks up movie_player, its video container, the
    // video and the channel link at once, so these must stand before it under the names it uses.
    // The optional inner frame loads "/", the home page, which has no player of its own.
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

// Builds one search entry in the nested shape the results page embeds: title and channel are lists
// of text runs, here with one run each, while the length is a single simpleText.
juce::var renderer (const juce::String& id, const juce::String& title, const juce::String& channel, const juce::String& length)
{
    // These objects are reference counted, and the var wrapped around each one shares its
    // ownership, so nothing is deleted by hand here.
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
    // An empty length still passes this test and gives a lengthText whose simpleText is empty,
    // which is a different case for a reader than a missing lengthText.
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

// The query text picks the case by exact match: no data, broken data, a long list, or four entries
// for anything else, an empty query included.
std::string resultsPage (const std::string& query)
{
    // A well-formed page with a script, but without the ytInitialData variable.
    if (query == "nodata")
        return "<!doctype html><html><body><script>var somethingElse = {};</script></body></html>";
    std::string data;
    // Here the variable is present but its value stops in the middle of an array, so finding it
    // works and parsing it fails.
    if (query == "badjson")
        data = "{\"contents\": [oops";
    else
    {
        juce::Array<juce::var> items;
        // Letter and accent are separate code points here (a, then U+0300), as in the watch page's
        // script, whereas title() and channel() return the composed letters. Text from the page
        // equals theirs only after it has been composed.
        const juce::String nfdTitle = juce::String::fromUTF8 ("Ba\xcc\x80i ha\xcc\x81t ");
        const juce::String nfdChannel = juce::String::fromUTF8 ("Ke\xcc\x82nh ");
        // Gives 58 entries in all: 45 different videos, 6 repeats and 7 empty objects.
        if (query == "many" || query == "many karaoke")
            for (int i = 0; i < 45; ++i)
            {
                const auto id = "vid" + juce::String (i).paddedLeft ('0', 3);
                // Every fifth video has no length: i = 4 gives "-", while i = 7 gives vid007 with
                // "3:17".
                items.add (renderer (id, nfdTitle + id, nfdChannel + id, i % 5 == 4 ? "-" : "3:" + juce::String (10 + i)));
                // The repeat comes straight after its original with the same id but other texts,
                // so "again" in a reader's list shows that it kept the repeat.
                if (i < 6)
                    items.add (renderer (id, "again", "again", "9:99"));
                if (i % 7 == 0)
                    items.add (juce::var (new juce::DynamicObject())); // another kind of entry
            }
        else
        {
            // The four lengths cover minutes and seconds (245 s), hours as well (3723 s), an empty
            // text and no length at all. The titles end in the number, not the id, so "first" goes
            // with title ("1").
            items.add (renderer ("first", nfdTitle + "1", nfdChannel + "1", "4:05"));
            items.add (renderer ("second", nfdTitle + "2", nfdChannel + "2", "1:02:03"));
            items.add (renderer ("third", nfdTitle + "3", nfdChannel + "3", ""));
            items.add (renderer ("fourth", nfdTitle + "4", nfdChannel + "4", "-"));
        }
        // The entries end up at contents[0].itemSectionRenderer.contents[i] of the embedded
        // object.
        auto* section = new juce::DynamicObject();
        section->setProperty ("contents", items);
        auto* itemSection = new juce::DynamicObject();
        itemSection->setProperty ("itemSectionRenderer", juce::var (section));
        auto* root = new juce::DynamicObject();
        root->setProperty ("estimatedResults", "1000");
        root->setProperty ("contents", juce::Array<juce::var> { juce::var (itemSection) });
        data = writeJson (juce::var (root), JsonLayout::compact).toStdString();
    }
    // Broken data takes this way out too. The variable sits between two other scripts, so a reader
    // has to find both where its value starts and where it ends.
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>(12) " + query + " - YouTube</title></head><body><script>var other = 1;</script>"
           "<script>var ytInitialData = " + data + ";</script><script>var after = 2;</script></body></html>";
}
} // namespace

// The handlers capture nothing, so they do not depend on this object's members; the home page's
// reply is built once, here.
FixtureVideoSite::FixtureVideoSite()
{
    server.handle ("/watch", [] (const TestWebServer::Recorded& r) {
        // Not const, because the lookups with [] below add an empty string for a missing key:
        // without v the id is empty, and without frame or clicks the flag is false.
        auto values = queryValues (r.query);
        // A len that is not a number reads as 0 and is then raised to the lower limit, so the 20 s
        // apply only when len is absent.
        const double seconds = values.count ("len") ? juce::String (values["len"]).getDoubleValue() : 20.0;
        // The script builds the whole sound in memory at two bytes a sample, so the upper limit of
        // 600 s means 28.8 million samples, about 58 MB. It also keeps the count at 7032 frames,
        // well within the three bytes the script can use for a frame number.
        return html (watchPage (values["v"], juce::jlimit (1.0, 600.0, seconds), values["frame"] == "1",
                                values["clicks"] == "1"));
    });
    // A missing search_query gives an empty text and so the four default entries. The temporary
    // map lives until the whole return expression is done, so the reference into it stays valid
    // while the page is built.
    server.handle ("/results", [] (const TestWebServer::Recorded& r) {
        return html (resultsPage (queryValues (r.query)["search_query"]));
    });
    server.reply ("/", html ("<!doctype html><html><head><meta charset=\"utf-8\"><title>YouTube</title></head>"
                             "<body><div id=\"masthead-container\">Header</div><p>Home</p></body></html>"));
}

// The same hash as toneHz in the watch page's script: unsigned 32-bit wrap-around here matches >>>
// 0 there, for characters up to U+FFFF. The result runs from 300 to 1280 Hz in steps of 20, so
// different ids can share a pitch. For "ab", h is 97, then 97 * 31 + 98 = 3105; 3105 % 50 = 5
// gives 400 Hz.
int FixtureVideoSite::toneHz (const juce::String& id)
{
    juce::uint32 h = 0;
    for (auto c : id)
        h = h * 31u + (juce::uint32) c;
    return 300 + (int) (h % 50u) * 20;
}

// Composed letters (U+00E0, U+00E1), unlike the separate accents the pages send.
juce::String FixtureVideoSite::title (const juce::String& id) { return juce::String::fromUTF8 ("B\xc3\xa0i h\xc3\xa1t ") + id; }

// Also composed, and without the two spaces the watch page puts on either side of the name in its
// channel link, so text read from that link must be trimmed as well before it can match.
juce::String FixtureVideoSite::channel (const juce::String& id) { return juce::String::fromUTF8 ("K\xc3\xaanh ") + id; }
} // namespace mireltest
