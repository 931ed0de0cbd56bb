// The karaoke page's bridge script in Debian's chromium (headless, through puppeteer-core) on the
// stand-in video site, with a stub of the native backend that records what the page sends.
// Run: MIREL_FIXTURE_SITE=<the fixture site program> node --test BridgeBrowser.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchChromium, startLineProgram, temporaryHome } from '../../support/browser/Chromium.mjs';

const siteProgram = process.env.MIREL_FIXTURE_SITE;
const home = temporaryHome ('bridge-browser-');
let site, browser, root, bridge;

const waitFor = (page, condition, arg) => page.waitForFunction (condition, { timeout: 15000, polling: 50 }, arg);

before (async () => {
    assert.ok (siteProgram, 'the fixture site program is given');
    site = startLineProgram (siteProgram);
    const answer = await site.send ('start');
    assert.match (answer, /^started \d+$/);
    root = `http://127.0.0.1:${answer.split (' ')[1]}`;
    const file = join (home.path, 'bridge.js');
    assert.equal (await site.send ('bridge ' + file), 'ok');
    bridge = readFileSync (file, 'utf8');
    browser = await launchChromium (join (home.path, 'chromium'), ['--autoplay-policy=no-user-gesture-required']);
});

after (async () => {
    if (browser) await browser.close();
    if (site) await site.quit();
    home.remove();
});

// The native backend as the web view gives it, recording events; and counters of the taps made
// and of the synthetic resize events. Runs in every frame before the bridge.
function recorder () {
    window.__events = { states: [], pcm: [], pcmCount: 0, searches: [], styleAtFirstState: null, resizes: 0 };
    window.__taps = 0;
    const make = AudioContext.prototype.createMediaElementSource;
    AudioContext.prototype.createMediaElementSource = function (...args) { window.__taps++; return make.apply (this, args); };
    window.addEventListener ('resize', (e) => { if (! e.isTrusted) window.__events.resizes++; });
    window.__JUCE__ = { backend: { emitEvent (name, payload) {
        const e = window.__events;
        if (name === 'mirelState') {
            if (e.styleAtFirstState === null)
                e.styleAtFirstState = !! document.getElementById ('mirel-css');
            e.states.push (payload);
        } else if (name === 'mirelPcm') {
            e.pcmCount++;
            e.pcm.push (payload);
            if (e.pcm.length > 8) e.pcm.shift();
        } else if (name === 'mirelSearch') {
            e.searches.push (payload);
        }
    } } };
}

async function openPage (path, { before: extra } = {}) {
    const page = await browser.newPage();
    const errors = [];
    page.on ('pageerror', (e) => errors.push (String (e)));
    await page.evaluateOnNewDocument (recorder);
    if (extra)
        await page.evaluateOnNewDocument (extra);
    await page.evaluateOnNewDocument (bridge);
    await page.goto (root + path);
    return { page, errors };
}

const lastState = (page) => page.evaluate (() => window.__events.states.at (-1));
const stateCount = (page) => page.evaluate (() => window.__events.states.length);
async function nextState (page) {
    const n = await stateCount (page);
    await waitFor (page, (k) => window.__events.states.length > k, n);
    return lastState (page);
}

// Interleaved 16-bit samples of a packet.
function samplesOf (packet) {
    const bytes = Buffer.from (packet.d, 'base64');
    const left = [], right = [];
    for (let i = 0; i + 3 < bytes.length; i += 4) {
        left.push (bytes.readInt16LE (i));
        right.push (bytes.readInt16LE (i + 2));
    }
    return { bytes, left, right };
}

// The tone's frequency from the zero crossings of consecutive packets.
function frequencyOf (packets) {
    const s = packets.flatMap ((p) => samplesOf (p).left);
    let crossings = 0;
    for (let i = 1; i < s.length; ++i)
        if ((s[i - 1] < 0) !== (s[i] < 0)) crossings++;
    return crossings / 2 / (s.length / packets[0].rate);
}

const toneOf = (id) => { let h = 0; for (const c of id) h = (h * 31 + c.charCodeAt (0)) >>> 0; return 300 + (h % 50) * 20; };

test ('a video page: its report, the tapped tone, ads, a replaced element and a song started by play', async () => {
    const { page, errors } = await openPage ('/watch?v=songA1');
    await waitFor (page, () => window.__events.pcmCount > 12);
    const state = await lastState (page);
    assert.equal (state.path, '/watch');
    assert.equal (state.videoId, 'songA1');
    assert.equal (state.title, 'B\u00e0i h\u00e1t songA1');
    assert.equal (state.channel, 'K\u00eanh songA1');
    assert.equal (state.playing, true);
    assert.equal (state.ended, false);
    assert.equal (state.ad, false);
    assert.equal (state.tap, 'running');
    assert.equal (state.tapMethod, 'stream');
    assert.equal (state.error, '');
    assert.ok (state.t > 0 && state.dur === 20, `${state.t} of ${state.dur}`);
    const pageId = state.page;

    // The packets carry the id's tone; each is 4,096 bytes of 1024 frames.
    let packets = await page.evaluate (() => window.__events.pcm.slice (-6));
    for (const p of packets) {
        assert.equal (samplesOf (p).bytes.length, 4096);
        assert.equal (p.d.length, 5464);
        assert.ok ([44100, 48000].includes (p.rate), String (p.rate));
    }
    assert.ok (Math.abs (frequencyOf (packets) - toneOf ('songA1')) < 25, `${frequencyOf (packets)} Hz`);

    // An ad: silent packets with the same rate, the song kept with "ad" true.
    await page.evaluate (() => window.__fixture.setAd (true));
    await waitFor (page, () => window.__events.states.at (-1).ad === true);
    const count = await page.evaluate (() => window.__events.pcmCount);
    await waitFor (page, (k) => window.__events.pcmCount > k + 4, count);
    packets = await page.evaluate (() => window.__events.pcm.slice (-3));
    for (const p of packets)
        assert.ok (samplesOf (p).bytes.every ((b) => b === 0) && p.rate === packets[0].rate);
    const during = await lastState (page);
    assert.deepEqual ([during.videoId, during.title, during.channel, during.ad],
                      ['songA1', 'B\u00e0i h\u00e1t songA1', 'K\u00eanh songA1', true]);
    await page.evaluate (() => window.__fixture.setAd (false));

    // The site replaces its video element: tapped once more on the next tick.
    assert.equal (await page.evaluate (() => window.__taps), 1);
    await page.evaluate (() => window.__fixture.replaceVideo());
    await waitFor (page, () => window.__taps === 2);
    await nextState (page);
    await nextState (page);
    assert.equal (await page.evaluate (() => window.__taps), 2);

    // play loads the next song in the same document and keeps the tap.
    assert.equal (await page.evaluate (() => window.__mirel.play ('songB2')), true);
    await waitFor (page, () => window.__events.states.at (-1).videoId === 'songB2');
    const next = await lastState (page);
    assert.equal (next.page, pageId);
    assert.equal (await page.evaluate (() => location.pathname + location.search), '/watch?v=songB2');
    assert.deepEqual (await page.evaluate (() => window.__fixture.loads), ['songB2']);
    await waitFor (page, () => window.__events.pcmCount > 0);
    const n = await page.evaluate (() => window.__events.pcmCount);
    await waitFor (page, (k) => window.__events.pcmCount > k + 8, n);
    packets = await page.evaluate (() => window.__events.pcm.slice (-6));
    assert.ok (Math.abs (frequencyOf (packets) - toneOf ('songB2')) < 25, `${frequencyOf (packets)} Hz`);
    assert.equal (await page.evaluate (() => window.__taps), 2);

    // The end of the video.
    await page.evaluate (() => window.__fixture.end());
    await waitFor (page, () => window.__events.states.at (-1).ended === true);
    assert.equal ((await lastState (page)).playing, false);
    assert.deepEqual (errors, []);
    await page.close();
});

test ('a held song is cued again when the site autoplays another, without a report that tick', async () => {
    const { page } = await openPage ('/watch?v=heldOne');
    await waitFor (page, () => window.__events.states.length > 1);
    await page.evaluate (() => { window.__mirel.holdSong ('heldOne'); window.__fixture.showUpNext(); });
    await waitFor (page, () => window.__fixture.cancelClicks > 1);
    await page.evaluate (() => window.__fixture.autoplay ('otherTwo'));
    await waitFor (page, () => window.__fixture.cues.length > 0);
    assert.deepEqual (await page.evaluate (() => window.__fixture.cues), ['heldOne']);
    assert.equal (await page.evaluate (() => location.search), '?v=heldOne');
    await nextState (page);
    const ids = await page.evaluate (() => window.__events.states.map ((s) => s.videoId));
    assert.ok (! ids.includes ('otherTwo'), ids.join (' '));
    // Let go: the site's next video is reported again.
    await page.evaluate (() => { window.__mirel.holdSong (''); window.__fixture.autoplay ('otherTwo'); });
    await waitFor (page, () => window.__events.states.at (-1).videoId === 'otherTwo');
    await page.close();
});

test ('searches: items, duplicates, lengths, the limit and failures', async () => {
    const { page } = await openPage ('/results?search_query=abc');
    const state = await nextState (page);
    assert.deepEqual ([state.path, state.videoId, state.title, state.playing, state.tap, state.channel],
                      ['/results', '', 'abc', false, 'none', '']);
    const cases = [
        ['many', 40, null],
        ['few', 4, null],
        ['nodata', 0, 'no ytInitialData'],
        ['badjson', 0, 'any'],
    ];
    let reqId = 0;
    for (const [query, count, error] of cases) {
        ++reqId;
        await page.evaluate ((q, r) => window.__mirel.search (q, r), query, reqId);
        await waitFor (page, (r) => window.__events.searches.some ((s) => s.reqId === r), reqId);
        const reply = await page.evaluate ((r) => window.__events.searches.find ((s) => s.reqId === r), reqId);
        assert.equal (reply.items.length, count, query);
        assert.equal (new Set (reply.items.map ((i) => i.videoId)).size, count, query);
        if (error === null)
            assert.equal (reply.error, undefined, query);
        else
            assert.ok (error === 'any' ? reply.error.length > 0 : reply.error === error, `${query}: ${reply.error}`);
        if (query === 'many') {
            assert.deepEqual (reply.items[0], { videoId: 'vid000', title: 'B\u00e0i h\u00e1t vid000', channel: 'K\u00eanh vid000', dur: 190 });
            assert.equal (reply.items[4].dur, 0);
            assert.equal (reply.items[39].videoId, 'vid039');
        }
        if (query === 'few')
            assert.deepEqual (reply.items.map ((i) => [i.videoId, i.dur, i.title]),
                              [['first', 245, 'B\u00e0i h\u00e1t 1'], ['second', 3723, 'B\u00e0i h\u00e1t 2'],
                               ['third', 0, 'B\u00e0i h\u00e1t 3'], ['fourth', 0, 'B\u00e0i h\u00e1t 4']]);
    }
    await page.close();
});

test ('style and player-only: restored before the first report, re-attached, only on video pages', async () => {
    const { page } = await openPage ('/');
    await waitFor (page, () => window.__events.states.length > 0);
    assert.equal (await page.evaluate (() => window.__events.styleAtFirstState), false);
    await page.evaluate (() => window.__mirel.setCss ('#masthead-container { display: none !important; }'));
    await page.evaluate (() => window.__mirel.setOptions ({ playerOnly: true }));
    const home = await page.evaluate (() => ({
        cls: document.documentElement.classList.contains ('mirel-player-only'),
        masthead: getComputedStyle (document.getElementById ('masthead-container')).display,
        stored: [localStorage.getItem ('mirel.css') !== null, localStorage.getItem ('mirel.playerOnly')],
        resizes: window.__events.resizes,
    }));
    assert.deepEqual (home, { cls: false, masthead: 'none', stored: [true, '1'], resizes: 0 });

    // A video page of the same site: the style is there before the first report and the player-only
    // class from the first tick, with one resize.
    await page.goto (root + '/watch?v=styled1');
    await waitFor (page, () => window.__events.states.length > 2);
    const watch = await page.evaluate (() => ({
        first: window.__events.styleAtFirstState,
        cls: document.documentElement.classList.contains ('mirel-player-only'),
        resizes: window.__events.resizes,
    }));
    assert.deepEqual (watch, { first: true, cls: true, resizes: 1 });

    // The site rebuilds its head: the style comes back on the next tick.
    assert.ok (await page.evaluate (() => document.head.querySelector ('#mirel-css') !== null));
    // In one evaluation: the bridge's tick cannot run between the rebuild and the look.
    assert.ok (await page.evaluate (() => {
        window.__fixture.rebuildHead();
        return document.getElementById ('mirel-css') === null;
    }));
    await waitFor (page, () => document.head.querySelector ('#mirel-css') !== null);

    // A window change fits again; the same size does not.
    await page.setViewport ({ width: 900, height: 500 });
    await waitFor (page, () => window.__events.resizes === 2);
    await nextState (page);
    await nextState (page);
    assert.equal (await page.evaluate (() => window.__events.resizes), 2);

    await page.evaluate (() => window.__mirel.setOptions ({ playerOnly: false }));
    assert.equal (await page.evaluate (() => document.documentElement.classList.contains ('mirel-player-only')), false);
    assert.equal (await page.evaluate (() => localStorage.getItem ('mirel.playerOnly')), '0');
    await page.close();
});

test ('shouts: two at most, unknown kinds in the ok colours, the text only on a wide player', async () => {
    const { page } = await openPage ('/watch?v=shouty');
    await waitFor (page, () => window.__events.states.length > 0);
    const cases = [
        [640, 'perfect', 'rgb(251, 191, 36)', true, 1],
        [640, 'nonsense', 'rgb(56, 189, 248)', true, 2],
        [640, 'miss', 'rgb(244, 63, 94)', true, 2],
        [500, 'good', 'rgb(52, 211, 153)', false, 2],
    ];
    for (const [width, kind, background, withText, count] of cases) {
        const seen = await page.evaluate ((w, k) => {
            document.getElementById ('movie_player').style.width = w + 'px';
            window.__mirelScore.shout (k, 'Label ' + k, 'Text ' + k);
            const bubbles = document.querySelectorAll ('#movie_player > #mirel-score > #mirel-shouts > div');
            const last = bubbles[bubbles.length - 1];
            return { count: bubbles.length, background: getComputedStyle (last.firstChild).backgroundColor,
                     parts: last.children.length, label: last.firstChild.textContent };
        }, width, kind);
        assert.deepEqual (seen, { count, background,
                                  parts: withText ? 2 : 1, label: 'Label ' + kind }, kind);
    }
    await page.evaluate (() => window.__mirelScore.clear());
    assert.equal (await page.evaluate (() => document.getElementById ('mirel-score')), null);
    await page.close();
});

test ('an iframe and a second injection do nothing', async () => {
    const { page } = await openPage ('/watch?v=framed&frame=1');
    await waitFor (page, () => window.__events.states.length > 1);
    const frame = page.frames().find ((f) => f !== page.mainFrame());
    assert.ok (frame);
    await frame.waitForFunction (() => document.readyState === 'complete');
    await new Promise ((r) => setTimeout (r, 300));
    assert.deepEqual (await frame.evaluate (() => [typeof window.__mirelBridge, typeof window.__mirel, window.__events.states.length]),
                      ['undefined', 'undefined', 0]);
    // The bridge run again in the same document (the guard): still one report per tick.
    await page.evaluate (bridge.replace ('const MIREL_PAGE_TAP', 'var MIREL_PAGE_TAP_AGAIN'));
    const a = await stateCount (page);
    await new Promise ((r) => setTimeout (r, 1000));
    const b = await stateCount (page);
    assert.ok (b - a >= 7 && b - a <= 12, `${b - a} reports in 1 s`);
    await page.close();
});

// A stand-in MediaStreamTrackProcessor that hands out the frames of window.__frames.
function scriptedFrames () {
    window.__frames = [];
    window.MediaStreamTrackProcessor = class {
        constructor () {
            this.readable = { getReader: () => ({
                read: async () => {
                    while (window.__frames.length === 0)
                        await new Promise ((r) => setTimeout (r, 10));
                    return { value: window.__frames.shift(), done: false };
                },
                cancel: async () => {},
            }) };
        }
    };
    // A frame of n samples from start, mono or stereo (the right channel negated).
    window.__frame = (n, rate, channels, start) => ({
        numberOfFrames: n, sampleRate: rate, numberOfChannels: channels,
        copyTo (dest, { planeIndex }) {
            for (let i = 0; i < n; ++i)
                dest[i] = (planeIndex === 0 ? 1 : -1) * ((start + i) % 1000) / 1000;
        },
        close () {},
    });
}

test ('the stream tap: a packet completes on the third 480-sample frame with its rate; mono fills both', async () => {
    const cases = [
        { frames: [[44100, 2], [44100, 2], [48000, 2]], rate: 48000, mono: false },
        { frames: [[32000, 1], [32000, 1], [22050, 1]], rate: 22050, mono: true },
    ];
    for (const c of cases) {
        const { page } = await openPage ('/watch?v=streamed', { before: scriptedFrames });
        await waitFor (page, () => window.__taps === 1);
        for (let k = 0; k < c.frames.length; ++k) {
            const [rate, channels] = c.frames[k];
            await page.evaluate ((s, r, ch) => window.__frames.push (window.__frame (480, r, ch, s)), k * 480, rate, channels);
            await waitFor (page, () => window.__frames.length === 0);
            await new Promise ((r) => setTimeout (r, 30));
            assert.equal (await page.evaluate (() => window.__events.pcmCount), k === 2 ? 1 : 0, `frame ${k}`);
        }
        const packet = await page.evaluate (() => window.__events.pcm.at (-1));
        assert.equal (packet.rate, c.rate);
        const { left, right } = samplesOf (packet);
        for (const i of [0, 1, 479, 480, 999, 1000, 1023]) {
            const expected = Math.trunc (((i % 1000) / 1000) * 32767);
            assert.equal (left[i], expected, `left ${i}`);
            assert.equal (right[i], (c.mono ? expected : -expected) + 0, `right ${i}`);
        }
        await page.close();
    }
});
