// Karaoke page bridge: taps the video's sound into PCM packets, reports the player ten times a
// second, searches, styles the page, holds a finished song and draws score remarks.
(function () {
    'use strict';
    if (window.top !== window || window.__mirelBridge)
        return;
    window.__mirelBridge = true;

    const PAGE_ID = Math.random().toString (36).slice (2);
    const PACKET = 1024;
    const SEARCH_LIMIT = 40;
    let style = null;
    let playerOnly = false;
    let ctx = null;
    let tapped = null;
    let tapNodes = null;
    let tapError = '';
    let tapMethod = '';
    let song = null;
    let holdId = '';
    let fitted = false, fitW = 0, fitH = 0;

    // Vietnamese marks arrive decomposed on some pages; the program draws precomposed text only.
    const nfc = (s) => {
        s = (s === undefined || s === null) ? '' : String (s);
        try { return s.normalize ('NFC'); } catch (e) { return s; }
    };

    function emit (name, payload) {
        const backend = window.__JUCE__ && window.__JUCE__.backend;
        if (! backend || typeof backend.emitEvent !== 'function')
            return;
        try { backend.emitEvent (name, payload); } catch (e) {}
    }

    // ---------------------------------------------------------------- style
    function applyCss (text) {
        if (! style) {
            style = document.getElementById ('mirel-css') || document.createElement ('style');
            style.id = 'mirel-css';
        }
        style.textContent = text;
        attachStyle();
    }

    // In the head once there is one (a style put in early sits in the root element until then).
    function attachStyle () {
        const parent = document.head || document.documentElement;
        if (style && parent && style.parentNode !== parent)
            parent.appendChild (style);
    }

    try {
        playerOnly = localStorage.getItem ('mirel.playerOnly') === '1';
        const css = localStorage.getItem ('mirel.css');
        if (css)
            applyCss (css);
    } catch (e) {}
    // At document start there may be no element yet: the style goes in with the first one.
    if (style && ! style.isConnected) {
        const early = new MutationObserver (() => {
            attachStyle();
            updatePlayerOnly();
            if (style.isConnected)
                early.disconnect();
        });
        early.observe (document, { childList: true, subtree: true });
    }

    // ---------------------------------------------------------------- audio tap
    function resume () {
        try {
            if (ctx && ctx.state !== 'running')
                ctx.resume().catch (() => {});
        } catch (e) {}
    }
    window.addEventListener ('pointerdown', resume, true);
    window.addEventListener ('keydown', resume, true);

    const adShowing = () => !! document.querySelector ('#movie_player.ad-showing');

    const accLeft = new Float32Array (PACKET), accRight = new Float32Array (PACKET);
    let accFill = 0;
    const bytes = new Uint8Array (PACKET * 4);
    const view = new DataView (bytes.buffer);

    function toInt16 (v) {
        v = v > 1 ? 1 : (v < -1 ? -1 : (v === v ? v : 0));
        return Math.trunc (v * 32767);
    }

    function pack (left, right) {
        if (adShowing()) {
            bytes.fill (0);
        } else {
            for (let i = 0; i < PACKET; ++i) {
                view.setInt16 (i * 4, toInt16 (left[i]), true);
                view.setInt16 (i * 4 + 2, toInt16 (right[i]), true);
            }
        }
        let binary = '';
        for (let i = 0; i < bytes.length; i += 32768)
            binary += String.fromCharCode.apply (null, bytes.subarray (i, Math.min (i + 32768, bytes.length)));
        return btoa (binary);
    }

    function sendPcm (left, right, rate) {
        emit ('mirelPcm', { rate: rate, d: pack (left, right) });
    }

    // Adds a block of samples to the packet being filled; each full packet goes with the block's rate.
    function accumulate (left, right, count, rate) {
        let at = 0;
        while (at < count) {
            const n = Math.min (PACKET - accFill, count - at);
            accLeft.set (left.subarray (at, at + n), accFill);
            accRight.set (right.subarray (at, at + n), accFill);
            accFill += n;
            at += n;
            if (accFill === PACKET) {
                sendPcm (accLeft, accRight, rate);
                accFill = 0;
            }
        }
    }

    function streamTap (source) {
        const destination = ctx.createMediaStreamDestination();
        source.connect (destination);
        const track = destination.stream.getAudioTracks()[0];
        const processor = new MediaStreamTrackProcessor ({ track: track, maxBufferSize: 200 });
        const reader = processor.readable.getReader();
        let stopped = false;
        let left = new Float32Array (0), right = new Float32Array (0);
        accFill = 0;
        (async () => {
            try {
                for (;;) {
                    const { value: frame, done } = await reader.read();
                    if (done || stopped) {
                        if (frame) frame.close();
                        break;
                    }
                    const count = frame.numberOfFrames, rate = frame.sampleRate;
                    if (left.length < count) {
                        left = new Float32Array (count);
                        right = new Float32Array (count);
                    }
                    const l = left.subarray (0, count), r = right.subarray (0, count);
                    frame.copyTo (l, { planeIndex: 0, format: 'f32-planar' });
                    if (frame.numberOfChannels > 1)
                        frame.copyTo (r, { planeIndex: 1, format: 'f32-planar' });
                    else
                        r.set (l);
                    frame.close();
                    accumulate (l, r, count, rate);
                }
            } catch (e) {
                tapError = String (e);
            }
        })();
        return {
            source: source,
            stop: () => {
                stopped = true;
                try { reader.cancel().catch (() => {}); } catch (e) {}
                try { track.stop(); } catch (e) {}
                try { destination.disconnect(); } catch (e) {}
            },
        };
    }

    function scriptTap (source) {
        const node = ctx.createScriptProcessor (PACKET, 2, 2);
        node.onaudioprocess = (event) => {
            const input = event.inputBuffer, output = event.outputBuffer;
            const left = input.getChannelData (0);
            const right = input.numberOfChannels > 1 ? input.getChannelData (1) : left;
            sendPcm (left, right, ctx.sampleRate);
            for (let c = 0; c < output.numberOfChannels; ++c)
                output.getChannelData (c).fill (0);
        };
        source.connect (node);
        node.connect (ctx.destination);
        return {
            source: source,
            stop: () => {
                node.onaudioprocess = null;
                try { node.disconnect(); } catch (e) {}
            },
        };
    }

    function attachTap (video) {
        if (! video || video === tapped)
            return;
        try {
            if (! ctx)
                ctx = new (window.AudioContext || window.webkitAudioContext) ({ latencyHint: 'interactive' });
            if (tapNodes) {
                try { tapNodes.stop(); } catch (e) {}
                try { tapNodes.source.disconnect(); } catch (e) {}
                tapNodes = null;
            }
            const source = ctx.createMediaElementSource (video);
            if (typeof window.MediaStreamTrackProcessor === 'function') {
                tapNodes = streamTap (source);
                tapMethod = 'stream';
            } else {
                tapNodes = scriptTap (source);
                tapMethod = 'script';
            }
            tapped = video;
            tapError = '';
        } catch (e) {
            tapError = String (e);
        }
    }

    // ---------------------------------------------------------------- player-only fit
    function updatePlayerOnly () {
        const inForce = playerOnly && location.pathname === '/watch';
        const root = document.documentElement;
        if (root)
            root.classList.toggle ('mirel-player-only', inForce);
        const w = window.innerWidth, h = window.innerHeight;
        if (inForce !== fitted || (inForce && (w !== fitW || h !== fitH))) {
            fitted = inForce;
            fitW = w;
            fitH = h;
            try { window.dispatchEvent (new Event ('resize')); } catch (e) {}
        }
    }

    // ---------------------------------------------------------------- state
    function cleanTitle (text) {
        return String (text || '').replace (/^\(\d+\)\s*/, '').replace (/\s*-\s*YouTube\s*$/, '');
    }

    function addressId () {
        try { return new URL (location.href).searchParams.get ('v') || ''; } catch (e) { return ''; }
    }

    function channelText () {
        const link = document.querySelector ('ytd-watch-metadata ytd-channel-name a, #owner #channel-name a');
        return link ? (link.textContent || '').trim() : '';
    }

    function tick () {
        const video = document.querySelector ('video');
        if (typeof MIREL_PAGE_TAP === 'undefined' || MIREL_PAGE_TAP)
            attachTap (video);
        resume();
        attachStyle();
        updatePlayerOnly();

        const ad = adShowing();
        const player = document.getElementById ('movie_player');
        let data = null;
        try {
            if (player && typeof player.getVideoData === 'function')
                data = player.getVideoData();
        } catch (e) {}
        const path = location.pathname;
        const vParam = addressId();

        if (holdId) {
            const cancel = document.querySelector ('.ytp-autonav-endscreen-upnext-cancel-button');
            if (cancel) {
                try { cancel.click(); } catch (e) {}
            }
            if (path === '/watch' && data && data.video_id && data.video_id !== holdId
                && typeof player.cueVideoById === 'function') {
                try {
                    player.cueVideoById (holdId);
                    history.replaceState (history.state, '', '/watch?v=' + encodeURIComponent (holdId));
                } catch (e) {}
                return;
            }
        }

        if (path === '/watch') {
            if (data && data.video_id && ! ad)
                song = { videoId: String (data.video_id), title: nfc (data.title), channel: nfc (data.author) };
        } else {
            song = null;
        }

        const duration = video ? video.duration : 0;
        emit ('mirelState', {
            page: PAGE_ID,
            path: path,
            videoId: song && song.videoId ? song.videoId : vParam,
            title: (song && song.title) ? song.title : nfc (cleanTitle (document.title)),
            t: video ? (video.currentTime || 0) : 0,
            dur: isFinite (duration) ? duration : 0,
            playing: !! video && ! video.paused && ! video.ended,
            ended: !! video && video.ended,
            channel: (song && song.channel) ? song.channel : nfc (channelText()),
            ad: ad,
            tap: (tapped && ctx) ? ctx.state : 'none',
            tapMethod: tapMethod,
            error: tapError,
        });
    }

    // ---------------------------------------------------------------- search
    function toSeconds (text) {
        if (! text)
            return 0;
        let total = 0;
        for (const part of String (text).split (':')) {
            const n = parseInt (part, 10);
            total = total * 60 + (isNaN (n) ? 0 : n);
        }
        return total;
    }

    const firstRun = (o) => (o && Array.isArray (o.runs) && o.runs.length > 0 && o.runs[0].text) ? String (o.runs[0].text) : '';

    function collect (data) {
        const items = [], seen = new Set();
        const walk = (node) => {
            if (items.length >= SEARCH_LIMIT || node === null || typeof node !== 'object')
                return;
            const r = node.videoRenderer;
            if (r && typeof r === 'object' && r.videoId && ! seen.has (String (r.videoId))) {
                seen.add (String (r.videoId));
                items.push ({
                    videoId: String (r.videoId),
                    title: nfc (firstRun (r.title)),
                    channel: nfc (firstRun (r.ownerText)),
                    dur: toSeconds (r.lengthText && r.lengthText.simpleText),
                });
            }
            for (const key of Object.keys (node)) {
                if (items.length >= SEARCH_LIMIT)
                    return;
                walk (node[key]);
            }
        };
        walk (data);
        return items;
    }

    async function search (query, reqId) {
        let items = [];
        try {
            const response = await fetch ('/results?search_query=' + encodeURIComponent (String (query)),
                                          { credentials: 'include' });
            const body = await response.text();
            const marker = 'var ytInitialData = ';
            const start = body.indexOf (marker);
            const end = start < 0 ? -1 : body.indexOf (';</script>', start + marker.length);
            if (start < 0 || end < 0)
                throw new Error ('no ytInitialData');
            items = collect (JSON.parse (body.substring (start + marker.length, end)));
            emit ('mirelSearch', { reqId: reqId, items: items });
        } catch (e) {
            emit ('mirelSearch', { reqId: reqId, items: items, error: (e && e.message) ? e.message : String (e) });
        }
    }

    // ---------------------------------------------------------------- score layer
    const SHOUT_COLOURS = {
        perfect: ['#FBBF24', '#1F1300'],
        good: ['#34D399', '#022C1C'],
        ok: ['#38BDF8', '#04223A'],
        miss: ['#F43F5E', '#FFFFFF'],
        combo: ['#FB923C', '#2A1000'],
        high: ['#A78BFA', '#1B0B3A'],
        challenge: ['#FDE68A', '#2A1700'],
    };

    function scoreLayer () {
        const player = document.getElementById ('movie_player');
        const host = player || document.body || document.documentElement;
        let layer = document.getElementById ('mirel-score');
        if (! layer) {
            layer = document.createElement ('div');
            layer.id = 'mirel-score';
            const shouts = document.createElement ('div');
            shouts.id = 'mirel-shouts';
            layer.appendChild (shouts);
        }
        if (layer.parentNode !== host)
            host.appendChild (layer);
        layer.style.cssText = 'position:' + (player ? 'absolute' : 'fixed') + ';inset:0;pointer-events:none;'
            + 'z-index:2147483001;overflow:hidden;'
            + 'font-family:"Be Vietnam Pro",system-ui,-apple-system,"Segoe UI",sans-serif;';
        const shouts = layer.querySelector ('#mirel-shouts');
        shouts.style.cssText = 'position:absolute;top:20%;left:50%;transform:translateX(-50%);display:flex;'
            + 'flex-direction:column;align-items:center;gap:8px;width:max-content;max-width:80%;text-align:center;';
        return { layer: layer, shouts: shouts, host: host };
    }

    function bubbleSize (host) {
        const w = (host && host.clientWidth) || window.innerWidth;
        return Math.max (13, Math.min (24, w / 40));
    }

    const hostWidth = (host) => (host && host.clientWidth) || window.innerWidth;

    window.__mirelScore = {
        shout (kind, label, text, ms) {
            const { shouts, host } = scoreLayer();
            const colours = SHOUT_COLOURS[kind] || SHOUT_COLOURS.ok;
            const bubble = document.createElement ('div');
            bubble.className = 'mirel-shout';
            bubble.style.cssText = 'font-size:' + bubbleSize (host) + 'px;font-weight:800;color:#fff;padding:7px 14px;'
                + 'border-radius:12px;background:rgba(10,14,22,.7);border:1px solid rgba(255,255,255,.18);'
                + 'display:flex;flex-direction:row;gap:10px;align-items:center;box-shadow:0 6px 18px rgba(0,0,0,.35);';
            const pill = document.createElement ('span');
            pill.className = 'mirel-shout-label';
            pill.style.cssText = 'font-size:.72em;font-weight:800;letter-spacing:.08em;text-transform:uppercase;'
                + 'padding:2px 7px;border-radius:6px;white-space:nowrap;background:' + colours[0] + ';color:' + colours[1] + ';';
            pill.textContent = nfc (label);
            bubble.appendChild (pill);
            if (hostWidth (host) >= 560 && text) {
                const words = document.createElement ('span');
                words.className = 'mirel-shout-text';
                words.textContent = nfc (text);
                bubble.appendChild (words);
            }
            shouts.appendChild (bubble);
            while (shouts.children.length > 2)
                shouts.removeChild (shouts.firstElementChild);
            try {
                const animation = bubble.animate ([
                    { opacity: 0, transform: 'translateY(10px) scale(0.9)', offset: 0 },
                    { opacity: 1, transform: 'none', offset: 0.07 },
                    { opacity: 1, transform: 'none', offset: 0.85 },
                    { opacity: 0, transform: 'translateY(-8px)', offset: 1 },
                ], { duration: ms > 0 ? ms : 4000, easing: 'ease' });
                animation.onfinish = () => bubble.remove();
            } catch (e) {
                setTimeout (() => bubble.remove(), ms > 0 ? ms : 4000);
            }
        },
        flash (text) {
            const { layer, host } = scoreLayer();
            const white = document.createElement ('div');
            white.style.cssText = 'position:absolute;inset:0;background:#fff;opacity:0;';
            layer.appendChild (white);
            const note = document.createElement ('div');
            note.className = 'mirel-flash-note';
            note.style.cssText = 'position:absolute;left:14px;top:14px;font-size:' + Math.max (11, bubbleSize (host) - 3)
                + 'px;font-weight:700;color:#fff;padding:5px 11px;border-radius:10px;background:rgba(10,14,22,.7);';
            note.textContent = nfc (text);
            layer.appendChild (note);
            try {
                white.animate ([{ opacity: 0.5 }, { opacity: 0 }], { duration: 450, easing: 'ease-out' }).onfinish = () => white.remove();
                note.animate ([
                    { opacity: 0, offset: 0 }, { opacity: 1, offset: 0.1 }, { opacity: 1, offset: 0.8 }, { opacity: 0, offset: 1 },
                ], { duration: 2200 }).onfinish = () => note.remove();
            } catch (e) {
                setTimeout (() => white.remove(), 450);
                setTimeout (() => note.remove(), 2200);
            }
        },
        clear () {
            const layer = document.getElementById ('mirel-score');
            if (layer)
                layer.remove();
        },
    };

    // ---------------------------------------------------------------- page calls
    const firstVideo = () => document.querySelector ('video');

    window.__mirel = {
        search: search,
        setOptions (o) {
            playerOnly = !! (o && o.playerOnly);
            try { localStorage.setItem ('mirel.playerOnly', playerOnly ? '1' : '0'); } catch (e) {}
            updatePlayerOnly();
        },
        play (id) {
            id = String (id);
            const player = document.getElementById ('movie_player');
            if (location.pathname === '/watch' && player && typeof player.loadVideoById === 'function') {
                player.loadVideoById (id);
                try { history.replaceState (history.state, '', '/watch?v=' + encodeURIComponent (id)); } catch (e) {}
                return true;
            }
            location.href = '/watch?v=' + encodeURIComponent (id);
            return false;
        },
        seek (t) {
            const video = firstVideo();
            if (video)
                video.currentTime = Number (t) || 0;
        },
        holdSong (id) {
            holdId = id ? String (id) : '';
        },
        restart () {
            const video = firstVideo();
            if (video) {
                video.currentTime = 0;
                try { const p = video.play(); if (p && p.catch) p.catch (() => {}); } catch (e) {}
            }
        },
        setCss (text) {
            text = String (text);
            applyCss (text);
            try { localStorage.setItem ('mirel.css', text); } catch (e) {}
        },
    };

    setInterval (tick, 100);
}) ();
