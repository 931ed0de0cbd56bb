// The score script as a theme page meets it in Debian's chromium (headless, through puppeteer-core),
// served by the real overlay server: page options, dispatch, broken messages, the demo and the trail
// painter. Run: MIREL_OVERLAY_HOST=<the host program> node --test ScoreSdkBrowser.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchChromium, startOverlayHost, temporaryHome } from '../../support/browser/Chromium.mjs';

const hostProgram = process.env.MIREL_OVERLAY_HOST;
const home = temporaryHome ('score-sdk-browser-');
let host, browser, port;

const send = (command) => host.send (command);
const waitFor = (page, condition, arg) => page.waitForFunction (condition, { timeout: 15000, polling: 50 }, arg);

before (async () => {
    assert.ok (hostProgram, 'the overlay host program is given');
    const probe = join (home.path, 'config', 'Mirel Studio', 'ScoreThemes', 'sdkprobe');
    mkdirSync (probe, { recursive: true });
    writeFileSync (join (probe, 'index.html'), `<!doctype html><meta charset=utf-8>
        <canvas id=c style="width:100px;height:60px;display:block"></canvas>
        <script src="/mirel/score-sdk.js"></script><script>
        window.__log = [];
        for (const type of ['shout', 'challenge', 'result', 'resultClosed', 'connect'])
            MirelScore.on (type, (d) => window.__log.push ([type, d]));
        </script>`);
    ({ host, port } = await startOverlayHost (hostProgram, home.path));
    browser = await launchChromium (join (home.path, 'chromium'));
});

after (async () => {
    if (browser) await browser.close();
    if (host) await host.quit();
    home.remove();
});

// A probe page with the given address query; its event sources are kept in window.__sources.
async function openProbe (query = '') {
    const page = await browser.newPage();
    const errors = [];
    page.on ('pageerror', (e) => errors.push (String (e)));
    const requests = [];
    page.on ('request', (r) => requests.push (new URL (r.url()).pathname));
    await page.evaluateOnNewDocument (() => {
        const Real = window.EventSource;
        window.__sources = [];
        window.EventSource = class extends Real {
            constructor (...args) { super (...args); window.__sources.push (this); }
        };
    });
    const response = await page.goto (`http://127.0.0.1:${port}/score/sdkprobe/${query}`);
    assert.equal (response.status(), 200);
    return { page, errors, requests };
}

test ('page options: the background colour and the zoom, and values that are ignored', async () => {
    const clear = 'rgba(0, 0, 0, 0)';
    const cases = [
        ['?bg=0b1020', 'rgb(11, 16, 32)', ''],
        ['?bg=%230b1020', 'rgb(11, 16, 32)', ''],
        ['?bg=fff', 'rgb(255, 255, 255)', ''],
        ['?bg=green', 'rgb(0, 255, 0)', ''],
        ['?bg=blue', 'rgb(0, 0, 255)', ''],
        ['?bg=red', clear, ''],
        ['?bg=' + encodeURIComponent ('0b1020;}body{x'), clear, ''],
        ['?bg=123456789', clear, ''],
        ['?scale=1.25', clear, '1.25'],
        ['?scale=4', clear, ''],
        ['?scale=0.2', clear, ''],
        ['?scale=abc', clear, ''],
    ];
    for (const [query, background, zoom] of cases) {
        const { page } = await openProbe (query);
        const seen = await page.evaluate (() => ({
            html: getComputedStyle (document.documentElement).backgroundColor,
            body: getComputedStyle (document.body).backgroundColor,
            zoom: document.body.style.zoom,
        }));
        assert.deepEqual (seen, { html: background, body: background, zoom }, query);
        await page.close();
    }
});

test ('dispatch: a late update handler, a throwing handler, empty and broken message data', async () => {
    assert.equal (await send ('state {"active": true, "score": 77}'), 'ok');
    const { page, errors } = await openProbe();
    await waitFor (page, () => MirelScore.state && MirelScore.state.score === 77);
    // Registered after the state arrived: called at once, before on() returns.
    assert.equal (await page.evaluate (() => {
        let got = null;
        MirelScore.on ('update', (s) => { got = s.score; });
        return got;
    }), 77);
    assert.equal (await page.evaluate (() => { MirelScore.state = null; return MirelScore.state.score; }), 77);

    await page.evaluate (() => {
        window.__second = [];
        MirelScore.on ('flash', () => { throw new Error ('first handler'); })
                  .on ('flash', (d) => window.__second.push (d.text));
        const source = window.__sources[0];
        source.dispatchEvent (new MessageEvent ('resultClosed', { data: '' }));
        source.dispatchEvent (new MessageEvent ('shout', { data: '{"kind": "perfect", broken' }));
        source.dispatchEvent (new MessageEvent ('state', { data: 'not json' }));
    });
    assert.equal (await send ('event flash {"text": "Hú hồn"}'), 'ok');
    assert.equal (await send ('event shout {"kind": "good", "label": "Hay", "text": "Mượt!", "ms": 4000}'), 'ok');
    await waitFor (page, () => window.__log.some ((e) => e[0] === 'shout'));
    await waitFor (page, () => window.__second.length === 1);
    const log = await page.evaluate (() => window.__log.filter ((e) => e[0] !== 'connect'));
    assert.deepEqual (log, [['resultClosed', {}], ['shout', { kind: 'good', label: 'Hay', text: 'Mượt!', ms: 4000 }]]);
    assert.equal (await page.evaluate (() => MirelScore.state.score), 77, 'a broken state keeps the last one');
    assert.deepEqual (await page.evaluate (() => window.__second), ['Hú hồn']);
    assert.deepEqual (errors, []);
    await page.close();
});

test ('the demo plays without asking the server for events', async () => {
    const { page, requests } = await openProbe ('?demo=1');
    await waitFor (page, () => window.__log.some ((e) => e[0] === 'challenge'));
    const seen = await page.evaluate (() => ({ sources: window.__sources.length, singer: MirelScore.state.singer,
                                               record: MirelScore.state.record, trail: MirelScore.state.trail.length }));
    assert.equal (seen.sources, 0);
    assert.equal (seen.singer, 'Tomo');
    assert.deepEqual (seen.record, { best: 92, holder: 'Kiri' });
    assert.ok (seen.trail > 0);
    assert.ok (! requests.includes ('/api/events'), requests.join (' '));
    await page.close();
});

test ('the trail painter: range, lanes inside it and segment colours', async () => {
    const { page } = await openProbe ('?demo=0');
    // Canvas 100 × 60: y(m) = 57 - (m - low) / (high - low) * 54. Pixels are read as on (green),
    // off (red), lane (blue) or none.
    const cases = [
        { name: 'no positive values: 55 to 71', trail: [0, 0], lanes: [54.5, 57, 72],
          pixels: [[50, 50, 'lane'], [50, 58, 'none']] },
        { name: 'range from the values, widened to 12 around the middle', trail: [62, 62, 66.5, 66.5], lanes: [],
          pixels: [[15, 41, 'on'], [85, 21, 'off'], [15, 33, 'none']] },
        { name: 'colour by the nearest lane note', trail: [64.2, 64.2, 65.1, 65.1], lanes: [64, 67],
          pixels: [[15, 33, 'on'], [85, 29, 'off'], [50, 21, 'lane'], [50, 26, 'none']] },
        { name: 'no lanes: the nearest whole note', trail: [64.2, 64.2, 65.1, 65.1], lanes: [],
          pixels: [[15, 33, 'on'], [85, 29, 'on']] },
        { name: 'silence breaks the line', trail: [62, 0, 62], lanes: [],
          pixels: [[25, 30, 'none'], [75, 30, 'none']] },
    ];
    for (const c of cases) {
        const seen = await page.evaluate ((c) => {
            const canvas = document.getElementById ('c');
            MirelScore.drawTrail (canvas, { trail: c.trail, lanes: c.lanes },
                                  { on: '#00ff00', off: '#ff0000', lane: '#0000ff', width: 3 });
            const g = canvas.getContext ('2d');
            return c.pixels.map (([x, y]) => {
                const [r, gr, b, a] = g.getImageData (x, y, 1, 1).data;
                if (a < 60) return 'none';
                return r >= gr && r >= b ? 'off' : gr >= b ? 'on' : 'lane';
            });
        }, c);
        assert.deepEqual (seen, c.pixels.map ((p) => p[2]), c.name);
    }
    await page.close();
});

test ('the served script has CR LF line ends and its header documents the interface', async () => {
    const reply = await fetch (`http://127.0.0.1:${port}/mirel/score-sdk.js`);
    assert.equal (reply.status, 200);
    const text = await reply.text();
    assert.equal (text.replace (/\r\n/g, '').includes ('\n'), false, 'every line ends in CR LF');
    const header = text.slice (0, text.indexOf ('*/'));
    const names = ['update', 'shout', 'challenge', 'result', 'resultClosed', 'song', 'flash', 'connect', 'disconnect',
                   'active', 'score', 'grade', 'gradeIndex', 'combo', 'phrases', 'key', 'trail', 'lanes', 'last',
                   'record', 'dur', 'bg=', 'scale=', 'demo=1', 'gradeColors', 'shoutColors', 'drawTrail'];
    for (const name of names)
        assert.ok (header.includes (name), name);
    assert.match (header, /\bt and dur\b/);
});
