// The built-in score theme pages in Debian's chromium (headless, through puppeteer-core), served by
// the real overlay server and driven through its states and events, with no network beyond
// 127.0.0.1. Screenshots of each page go to MIREL_SHOTS (default score-theme-shots/ here).
// Run: MIREL_OVERLAY_HOST=<the host program> node --test ScoreThemesBrowser.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { launchChromium, startOverlayHost, temporaryHome } from '../../support/browser/Chromium.mjs';

const hostProgram = process.env.MIREL_OVERLAY_HOST;
const shots = process.env.MIREL_SHOTS || join (process.cwd(), 'score-theme-shots');
const home = temporaryHome ('score-themes-browser-');
let host, browser, port;

// Page id -> what differs between the pages: the title and how many metric columns a result of four has.
const pages = {
    'neon-arcade': { title: 'Mirel Score: Neon Arcade', columns: 4 },
    mirel: { title: 'Mirel Score: Mirel Studio', columns: 2 },
    kawaii: { title: 'Mirel Score: Kawaii Pastel', columns: 1 },
    'toi-gian': { title: 'Mirel Score: Tối giản', columns: 1 },
};

const lanes = [57, 59, 60, 62, 64, 65, 67, 69, 71, 72, 74, 76];
const trail = Array.from ({ length: 80 }, (_, i) => (i % 27 > 23 ? 0 : 64 + [0, 2, 4, 5, 7][Math.floor (i / 6) % 5]
                                                     + (i % 9 === 4 ? 0.6 : 0.05)));
const live = { active: true, song: 'Bèo dạt mây trôi', singer: 'Tomo', score: 86, grade: 'S', gradeIndex: 3, combo: 7,
               phrases: 12, key: 'A Minor', trail, lanes, record: { best: 92, holder: 'Kiri' }, t: 61, dur: 225,
               last: { kind: 'good', label: 'Hay', text: 'Ổn áp!', ms: 4000 } };
const shout = (n, kind = 'perfect') => ({ kind, label: 'Tuyệt đỉnh', text: 'Đỉnh nóc kịch trần! ' + n, ms: 4000 });
const challenge = { label: 'Kỷ lục 92', text: 'Kiri đang giữ kỷ lục 92 điểm, ai dám lên lấy lại?', best: 92, holder: 'Kiri' };
const result = { total: 87.6, grade: 'S', gradeIndex: 3, combo: 9, autotune: 8, newBest: true, song: live.song,
                 singer: 'Tomo', remark: 'Hát hay đấy, nhưng vài nốt đang chơi trò trốn tìm. Nốt ngân dài 4.6 giây.',
                 metrics: { pitch: 84, stability: 88, expression: 92, coverage: 100, timing: -1, melody: -1 } };

const send = async (command) => assert.equal (await host.send (command), 'ok', command);
const setState = (s) => send ('state ' + JSON.stringify (s));
const pushEvent = (name, d) => send (`event ${name} ${JSON.stringify (d)}`);
const waitFor = (page, condition, arg) => page.waitForFunction (condition, { timeout: 15000, polling: 50 }, arg);
const sleep = (ms) => new Promise ((r) => setTimeout (r, ms));

before (async () => {
    assert.ok (hostProgram, 'the overlay host program is given');
    mkdirSync (shots, { recursive: true });
    ({ host, port } = await startOverlayHost (hostProgram, home.path));
    browser = await launchChromium (join (home.path, 'chromium'), ['--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1']);
});

after (async () => {
    if (browser) await browser.close();
    if (host) await host.quit();
    home.remove();
});

async function open (id, query = '', holdFrames = false) {
    const page = await browser.newPage();
    const errors = [];
    page.on ('pageerror', (e) => errors.push (String (e)));
    await page.setViewport ({ width: 1280, height: 720 });
    if (holdFrames)
        await page.evaluateOnNewDocument (() => { window.requestAnimationFrame = () => 0; });
    const response = await page.goto (`http://127.0.0.1:${port}/score/${id}/${query}`);
    assert.equal (response.status(), 200);
    assert.equal (await page.title(), pages[id].title);
    await waitFor (page, () => window.MirelScore && MirelScore.state !== null);
    return { page, errors };
}

const opacity = (page, id) => page.evaluate ((id) => Number (getComputedStyle (document.getElementById (id)).opacity), id);
const text = (page, id) => page.evaluate ((id) => document.getElementById (id).textContent, id);

// The colour of a screenshot's pixel, read back in a page of its own.
async function pixel (png, x, y) {
    const reader = await browser.newPage();
    const rgba = await reader.evaluate (async (src, x, y) => {
        const image = new Image();
        image.src = src;
        await image.decode();
        const c = document.createElement ('canvas');
        c.width = image.width;
        c.height = image.height;
        const g = c.getContext ('2d');
        g.drawImage (image, 0, 0);
        return Array.from (g.getImageData (x, y, 1, 1).data);
    }, 'data:image/png;base64,' + png.toString ('base64'), x, y);
    await reader.close();
    return rgba;
}

const situations = [
    ['active false hides the panel, true brings it back', async (page) => {
        await setState ({ ...live, active: false });
        await waitFor (page, () => Number (getComputedStyle (document.getElementById ('live')).opacity) === 0);
        await setState (live);
        await waitFor (page, () => Number (getComputedStyle (document.getElementById ('live')).opacity) === 1);
    }],
    ['a null score shows "--" and the neutral grade chip', async (page) => {
        await setState ({ ...live, score: null, grade: 'A' });
        await waitFor (page, () => document.getElementById ('score').textContent === '--');
        assert.notEqual (await text (page, 'grade'), 'A');
        await setState (live);
        await waitFor (page, () => document.getElementById ('score').textContent === '86');
        assert.equal (await text (page, 'grade'), 'S');
    }],
    ['three quick shouts leave the last two', async (page) => {
        for (const n of [1, 2, 3]) await pushEvent ('shout', shout (n));
        await waitFor (page, () => document.getElementById ('shouts').textContent.includes ('3'));
        const shown = await page.evaluate (() => Array.from (document.getElementById ('shouts').children, (e) => e.textContent));
        assert.deepEqual (shown.map ((t) => t.slice (-1)), ['2', '3']);
    }],
    ['a result without timing and melody shows four metrics in order; resultClosed hides it', async (page, id) => {
        await pushEvent ('result', result);
        await waitFor (page, () => Number (getComputedStyle (document.getElementById ('result')).opacity) === 1);
        const rows = await page.evaluate (() => Array.from (document.getElementById ('metrics').children, (e) => e.textContent.replace (/\s+/g, '')));
        assert.deepEqual (rows, ['Caođộ84', 'Giữnốt88', 'Biểucảm92', 'Độphủ100']);
        const columns = await page.evaluate (() => getComputedStyle (document.getElementById ('metrics')).gridTemplateColumns.split (' ').length);
        assert.equal (columns, pages[id].columns);
        await waitFor (page, () => document.getElementById ('rscore').textContent === '88');
        await pushEvent ('resultClosed', {});
        await waitFor (page, () => Number (getComputedStyle (document.getElementById ('result')).opacity) === 0);
    }],
];

for (const id of Object.keys (pages)) {
    test (`${id}: situations driven through states and events`, async () => {
        await setState (live);
        const { page, errors } = await open (id);
        for (const [name, run] of situations) {
            await test (name, () => run (page, id));
        }
        assert.deepEqual (errors, []);
        await page.close();
    });

    test (`${id}: with animation frames held back the result ends on the final score`, async () => {
        await setState (live);
        const { page } = await open (id, '', true);
        await pushEvent ('result', result);
        await waitFor (page, () => document.getElementById ('result').classList.length > 0);
        await sleep (1450);
        assert.equal (await text (page, 'rscore'), '88');
        await pushEvent ('resultClosed', {});
        await page.close();
    });

    test (`${id}: chroma green with ?bg=green, transparent without, and the pictures`, async () => {
        await setState (live);
        const green = await open (id, '?bg=green');
        assert.deepEqual (await pixel (await green.page.screenshot(), 2, 2), [0, 255, 0, 255]);
        await green.page.close();

        const { page } = await open (id);
        await sleep (700);
        const plain = await page.screenshot ({ omitBackground: true, path: join (shots, `${id}-live.png`) });
        assert.equal ((await pixel (plain, 2, 2))[3], 0);
        assert.equal ((await pixel (plain, 640, 360))[3], 0);
        await pushEvent ('shout', shout (1));
        await sleep (900);
        await page.screenshot ({ omitBackground: true, path: join (shots, `${id}-shout.png`) });
        await pushEvent ('challenge', challenge);
        await sleep (1000);
        await page.screenshot ({ omitBackground: true, path: join (shots, `${id}-challenge.png`) });
        await pushEvent ('result', { ...result, metrics: { ...result.metrics, timing: 81, melody: 77 } });
        await sleep (1600);
        await page.screenshot ({ omitBackground: true, path: join (shots, `${id}-result.png`) });
        await pushEvent ('resultClosed', {});
        await page.close();
    });
}

test ('toi-gian: a challenge before any state changes nothing; after one it takes the last shout\'s place', async () => {
    await setState (live);
    const page = await browser.newPage();
    await page.setViewport ({ width: 1280, height: 720 });
    // The challenge reaches the page's event source before the server's first state does.
    await page.evaluateOnNewDocument ((c) => {
        const Real = window.EventSource;
        window.EventSource = class extends Real {
            constructor (...args) {
                super (...args);
                this.dispatchEvent (new MessageEvent ('challenge', { data: JSON.stringify (c) }));
            }
        };
    }, challenge);
    await page.goto (`http://127.0.0.1:${port}/score/toi-gian/`);
    await waitFor (page, () => window.MirelScore && MirelScore.state !== null);
    assert.equal (await text (page, 'last'), live.last.text);
    await pushEvent ('challenge', challenge);
    await waitFor (page, (t) => document.getElementById ('last').textContent === t, challenge.text);
    await setState ({ ...live, combo: 8 });
    await waitFor (page, () => document.getElementById ('combo').textContent === 'x8');
    assert.equal (await text (page, 'last'), challenge.text, 'a state with the same last shout keeps it');
    await setState ({ ...live, last: shout (4) });
    await waitFor (page, () => document.getElementById ('last').textContent.endsWith ('4'));
    await page.close();
});
