// The score overlay server as Debian's chromium meets it (headless, through puppeteer-core): an
// event-source page that receives states and events and reconnects after a stop and start, a
// page opened under another name that resolves here (403), and a page of another origin that
// cannot read the score. Run: MIREL_OVERLAY_HOST=<the host program> node --test ScoreOverlayBrowser.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { freePort, launchChromium, startLineProgram, temporaryHome } from '../../support/browser/Chromium.mjs';

const hostProgram = process.env.MIREL_OVERLAY_HOST;
const home = temporaryHome ('overlay-browser-');
let host, browser, port;

// One command to the host program, and its answer line.
const send = (command) => host.send (command);

async function waitFor (page, condition, arg) {
    await page.waitForFunction (condition, { timeout: 15000, polling: 50 }, arg);
}

before (async () => {
    assert.ok (hostProgram, 'the overlay host program is given');
    const probe = join (home.path, 'config', 'Mirel Studio', 'ScoreThemes', 'probe');
    mkdirSync (probe, { recursive: true });
    writeFileSync (join (probe, 'index.html'), `<!doctype html><meta charset=utf-8><script>
        window.__log = { states: [], events: [], opens: 0, errors: 0 };
        const source = new EventSource ('/api/events');
        source.onopen = () => window.__log.opens++;
        source.onerror = () => window.__log.errors++;
        source.addEventListener ('state', (e) => window.__log.states.push (JSON.parse (e.data)));
        for (const name of ['shout', 'song', 'resultClosed'])
            source.addEventListener (name, (e) => window.__log.events.push ([name, JSON.parse (e.data || '{}')]));
        </script>`);
    host = startLineProgram (hostProgram, { HOME: home.path, XDG_CONFIG_HOME: join (home.path, 'config') });
    const answer = await send ('start ' + await freePort());
    assert.match (answer, /^started \d+$/);
    port = Number (answer.split (' ')[1]);
    browser = await launchChromium (join (home.path, 'chromium'), ['--host-resolver-rules=MAP rebind.test 127.0.0.1']);
});

after (async () => {
    if (browser) await browser.close();
    if (host) await host.quit();
    home.remove();
});

test ('an event-source page receives states and events and reconnects after a stop and start', async () => {
    const page = await browser.newPage();
    const response = await page.goto (`http://127.0.0.1:${port}/score/probe/`);
    assert.equal (response.status(), 200);
    assert.match (response.headers()['content-security-policy'], /^default-src 'self';/);
    await waitFor (page, () => window.__log.states.length >= 1);
    assert.deepEqual (await page.evaluate (() => window.__log.states[0]), {});

    assert.equal (await send ('state {"score": 91, "grade": "S", "title": "Bèo dạt mây trôi"}'), 'ok');
    await waitFor (page, () => window.__log.states.some ((s) => s.score === 91));
    assert.equal (await send ('event shout {"kind": "perfect", "label": "Tuyệt đỉnh", "text": "Xịn sò!", "ms": 4000}'), 'ok');
    assert.equal (await send ('event resultClosed {}'), 'ok');
    await waitFor (page, () => window.__log.events.length >= 2);
    assert.deepEqual (await page.evaluate (() => window.__log.events), [
        ['shout', { kind: 'perfect', label: 'Tuyệt đỉnh', text: 'Xịn sò!', ms: 4000 }], ['resultClosed', {}]]);
    assert.equal ((await page.evaluate (() => window.__log.states)).at (-1).title, 'Bèo dạt mây trôi');

    // Stopped, the page's source reports the loss; a new state set meanwhile arrives after the restart.
    assert.match (await send ('stop'), /^stopped /);
    await waitFor (page, () => window.__log.errors >= 1);
    assert.equal (await send ('state {"score": 95}'), 'ok');
    assert.equal (await send ('start ' + port), 'started ' + port);
    await waitFor (page, () => window.__log.opens >= 2 && window.__log.states.at (-1).score === 95);
    await page.close();
});

test ('a page opened under another name that resolves here is refused', async () => {
    const page = await browser.newPage();
    const response = await page.goto (`http://rebind.test:${port}/`);
    assert.equal (response.status(), 403);
    assert.equal (await page.evaluate (() => document.body.innerText), 'Open this page from 127.0.0.1');
    const score = await page.evaluate (async (p) => (await fetch (`http://rebind.test:${p}/api/score`)).status, port);
    assert.equal (score, 403);
    await page.close();
});

test ('a page of another origin cannot read the score', async () => {
    assert.equal (await send ('state {"secret": 1}'), 'ok');
    const other = createServer ((req, res) => { res.setHeader ('Content-Type', 'text/html'); res.end ('<p>other</p>'); });
    await new Promise ((r) => other.listen (0, '127.0.0.1', r));
    const page = await browser.newPage();
    await page.goto (`http://127.0.0.1:${other.address().port}/`);
    const outcome = await page.evaluate (async (p) => {
        try {
            const reply = await fetch (`http://127.0.0.1:${p}/api/score`);
            return 'read: ' + await reply.text();
        } catch (e) {
            return 'refused';
        }
    }, port);
    assert.equal (outcome, 'refused');
    await page.close();
    other.closeAllConnections();
    await new Promise ((r) => other.close (r));
});
