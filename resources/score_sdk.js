/*
 * Mirel Score: the script every score theme page includes with
 *     <script src="/mirel/score-sdk.js"></script>
 * It connects the page to the program's event stream, keeps the latest state and calls the
 * page's handlers. One global: MirelScore.
 *
 *   MirelScore.params         URLSearchParams of the page address
 *   MirelScore.state          the last state object, null before the first (read-only)
 *   MirelScore.on(type, fn)   adds a handler; returns MirelScore so calls chain. An 'update'
 *                             handler added after a state arrived is called at once with it.
 *   MirelScore.gradeColors    { SSS, SS, S, A, B, C }: { light, deep, text } as "#rrggbb"
 *   MirelScore.shoutColors    { perfect, good, ok, miss, combo, high, challenge }: { bg, text }
 *   MirelScore.drawTrail(canvas, state, { on, off, lane, width })
 *                             paints the pitch trail; on = segment on a note of the key
 *                             (#5eead4), off (#fbbf24), lane (rgba(255,255,255,.10)), width (3)
 *
 * Events (on(type, handler)):
 *   update        the state object, on every change (about 15 times a second at most)
 *   shout         { kind, label, text, ms }; kind perfect, good, ok, miss, combo, high, challenge
 *   challenge     { label, text, best, holder }
 *   result        { total, grade, gradeIndex, remark, combo, autotune, newBest, song, singer,
 *                   metrics { pitch, stability, expression, coverage, timing, melody } };
 *                   timing and melody are -1 when not measured
 *   resultClosed  {}
 *   song          { title }
 *   flash         { text }
 *   connect       the event stream opened
 *   disconnect    the event stream was lost (it reconnects by itself)
 *
 * State fields: active, song, singer, score (null before the first phrase), grade, gradeIndex,
 *   combo, phrases, key, trail (pitches oldest first, 0 for silence), lanes (the key's notes),
 *   last (the last shout), record ({ best, holder } or null), t and dur (seconds).
 *
 * Page options (address parameters):
 *   bg=green | blue | a hex colour of 3 to 8 digits, with or without "#" (write it without:
 *          "#" starts a fragment); anything else is ignored
 *   scale=N  zooms the page, for 0.2 < N < 4
 *   demo=1   plays a demo instead of connecting
 */
(function () {
    'use strict';
    var params = new URLSearchParams (location.search);
    var handlers = {};
    var state = null;

    function emit (type, arg) {
        var list = handlers[type] || [];
        for (var i = 0; i < list.length; ++i) {
            try { list[i] (arg); }
            catch (e) { console.error ('MirelScore: ' + type + ' handler failed', e); }
        }
    }

    function setState (s) {
        state = s;
        emit ('update', s);
    }

    var gradeColors = {
        C: { light: '#fecdd3', deep: '#fb7185', text: '#3f0410' },
        B: { light: '#e2e8f0', deep: '#94a3b8', text: '#0f172a' },
        A: { light: '#bae6fd', deep: '#38bdf8', text: '#03253c' },
        S: { light: '#99f6e4', deep: '#14b8a6', text: '#032a25' },
        SS: { light: '#fbcfe8', deep: '#f472b6', text: '#3b0420' },
        SSS: { light: '#fde68a', deep: '#f59e0b', text: '#2a1700' }
    };
    var shoutColors = {
        perfect: { bg: '#fbbf24', text: '#1f1300' },
        good: { bg: '#34d399', text: '#022c1c' },
        ok: { bg: '#38bdf8', text: '#04223a' },
        miss: { bg: '#f43f5e', text: '#ffffff' },
        combo: { bg: '#fb923c', text: '#2a1000' },
        high: { bg: '#a78bfa', text: '#1b0b3a' },
        challenge: { bg: '#fde68a', text: '#2a1700' }
    };

    function drawTrail (canvas, s, options) {
        if (! canvas || ! s) return;
        var o = options || {};
        var cw = canvas.clientWidth, ch = canvas.clientHeight;
        if (! cw || ! ch) return;
        var ratio = window.devicePixelRatio || 1;
        if (canvas.width !== Math.round (cw * ratio)) {
            canvas.width = Math.round (cw * ratio);
            canvas.height = Math.round (ch * ratio);
        }
        var g = canvas.getContext ('2d');
        g.setTransform (ratio, 0, 0, ratio, 0, 0);
        g.clearRect (0, 0, cw, ch);
        var trail = Array.isArray (s.trail) ? s.trail : [];
        var lanes = Array.isArray (s.lanes) ? s.lanes : [];
        var low = Infinity, high = -Infinity;
        for (var i = 0; i < trail.length; ++i)
            if (trail[i] > 0) { low = Math.min (low, trail[i]); high = Math.max (high, trail[i]); }
        if (! (low < high)) { low = 57; high = 69; }
        low = Math.floor (low) - 2;
        high = Math.ceil (high) + 2;
        if (high - low < 12) {
            var mid = (low + high) / 2;
            low = mid - 6;
            high = mid + 6;
        }
        var w = cw, h = ch;
        function y (m) { return h - 3 - (m - low) / (high - low) * (h - 6); }
        g.lineWidth = 1;
        g.strokeStyle = o.lane || 'rgba(255,255,255,.10)';
        for (var l = 0; l < lanes.length; ++l) {
            if (lanes[l] < low || lanes[l] > high) continue;
            g.beginPath ();
            g.moveTo (0, y (lanes[l]));
            g.lineTo (w, y (lanes[l]));
            g.stroke ();
        }
        var step = w / Math.max (1, trail.length - 1);
        g.lineWidth = o.width || 3;
        g.lineCap = 'round';
        for (var p = 1; p < trail.length; ++p) {
            var a = trail[p - 1], b = trail[p];
            if (! (a > 0 && b > 0)) continue;
            var nearest = Math.round (b);
            if (lanes.length) {
                nearest = lanes[0];
                for (var k = 1; k < lanes.length; ++k)
                    if (Math.abs (lanes[k] - b) < Math.abs (nearest - b)) nearest = lanes[k];
            }
            g.strokeStyle = Math.abs (b - nearest) <= 0.3 ? (o.on || '#5eead4') : (o.off || '#fbbf24');
            g.beginPath ();
            g.moveTo ((p - 1) * step, y (a));
            g.lineTo (p * step, y (b));
            g.stroke ();
        }
    }

    function applyOptions () {
        var bg = params.get ('bg');
        var colour = null;
        if (bg === 'green') colour = '#00ff00';
        else if (bg === 'blue') colour = '#0000ff';
        else if (bg !== null && /^#?[0-9a-fA-F]{3,8}$/.test (bg)) colour = '#' + bg.replace ('#', '');
        if (colour) {
            var style = document.createElement ('style');
            style.textContent = 'html,body{background:' + colour + ' !important}';
            (document.head || document.documentElement).appendChild (style);
        }
        var scale = parseFloat (params.get ('scale'));
        if (scale > 0.2 && scale < 4)
            whenLoaded (function () { document.body.style.zoom = String (scale); });
    }

    function whenLoaded (fn) {
        if (document.readyState === 'loading') document.addEventListener ('DOMContentLoaded', fn);
        else fn ();
    }

    function parse (type, data) {
        try { return JSON.parse (data === '' || data == null ? '{}' : data); }
        catch (e) { console.error ('MirelScore: dropped a ' + type + ' message that does not parse', e); }
        return undefined;
    }

    function connect () {
        var source = new EventSource ('/api/events');
        source.onopen = function () { emit ('connect'); };
        source.onerror = function () { emit ('disconnect'); };
        source.addEventListener ('state', function (e) {
            var s = parse ('state', e.data);
            if (s !== undefined) setState (s);
        });
        ['shout', 'challenge', 'result', 'resultClosed', 'song', 'flash'].forEach (function (type) {
            source.addEventListener (type, function (e) {
                var d = parse (type, e.data);
                if (d !== undefined) emit (type, d);
            });
        });
    }

    function gradeFor (score) {
        var names = ['C', 'B', 'A', 'S', 'SS', 'SSS'], bounds = [65, 78, 88, 93, 97];
        var i = 0;
        while (i < bounds.length && score >= bounds[i]) ++i;
        return { grade: names[i], gradeIndex: i };
    }

    function demo () {
        var s = { active: true, song: 'Bèo dạt mây trôi', singer: 'Tomo', score: null, grade: 'A', gradeIndex: 2,
                  combo: 0, phrases: 0, key: 'A Minor', trail: [],
                  lanes: [57, 59, 60, 62, 64, 65, 67, 69, 71, 72, 74, 76], last: null,
                  record: { best: 92, holder: 'Kiri' }, t: 0, dur: 225 };
        var t = 0, sum = 0, shouts = 0;
        var D = [0, 2, 4, 5, 7, 9, 7, 4, 2, 0];
        var lines = [['perfect', 'Tuyệt đỉnh', 'Đỉnh nóc kịch trần!'], ['good', 'Hay', 'Ổn áp!'],
                     ['perfect', 'Tuyệt đỉnh', 'Xịn sò!'], ['ok', 'Ổn', 'Hú hồn!'], ['good', 'Hay', 'Mượt!'],
                     ['miss', 'Hụt', 'Ối dồi ôi!']];
        var points = { perfect: 96, good: 84, ok: 68, miss: 40 };
        setState (s);
        setTimeout (function () {
            emit ('challenge', { label: 'Kỷ lục 92', text: 'Kiri đang giữ kỷ lục 92 điểm, ai dám lên lấy lại?',
                                 best: 92, holder: 'Kiri' });
        }, 800);
        setInterval (function () {
            t += 0.066;
            s.t = t % 225;
            var p = t % 3 > 2.6 ? 0 : 64 + D[Math.floor (2 * t) % 10] + 0.2 * Math.sin (30 * t)
                                          + (Math.random () < 0.05 ? 0.6 : 0);
            s.trail = s.trail.concat ([p]).slice (-80);
            setState (s);
        }, 66);
        setInterval (function () {
            var line = lines[shouts % lines.length];
            ++shouts;
            var kind = line[0];
            s.combo = kind === 'perfect' || kind === 'good' ? s.combo + 1 : 0;
            s.phrases += 1;
            sum += points[kind];
            s.score = Math.round (sum / s.phrases);
            var g = gradeFor (s.score);
            s.grade = g.grade;
            s.gradeIndex = g.gradeIndex;
            var shout = { kind: kind, label: line[1], text: line[2], ms: 4000 };
            if (s.combo > 0 && s.combo % 5 === 0)
                shout = { kind: 'combo', label: 'Combo x' + s.combo, text: s.combo + ' câu liền, đang vào phom!', ms: 4000 };
            s.last = shout;
            emit ('shout', shout);
            if (shouts % 14 === 0) {
                setTimeout (function () {
                    emit ('result', { total: s.score, grade: s.grade, gradeIndex: s.gradeIndex,
                        remark: 'Hát hay đấy, nhưng vài nốt đang chơi trò trốn tìm. Nốt ngân dài 4.6 giây, cả phòng nín thở theo.',
                        combo: 9, autotune: 8, newBest: true, song: s.song, singer: s.singer,
                        metrics: { pitch: 84, stability: 88, expression: 92, coverage: 100, timing: 81, melody: 77 } });
                    setTimeout (function () { emit ('resultClosed', {}); }, 9000);
                }, 1200);
            }
        }, 2800);
    }

    var api = {
        params: params,
        on: function (type, handler) {
            (handlers[type] = handlers[type] || []).push (handler);
            if (type === 'update' && state !== null) {
                try { handler (state); }
                catch (e) { console.error ('MirelScore: update handler failed', e); }
            }
            return api;
        },
        gradeColors: gradeColors,
        shoutColors: shoutColors,
        drawTrail: drawTrail
    };
    Object.defineProperty (api, 'state', { get: function () { return state; }, enumerable: true });
    window.MirelScore = api;

    applyOptions ();
    if (params.get ('demo') === '1') whenLoaded (demo);
    else connect ();
}) ();
