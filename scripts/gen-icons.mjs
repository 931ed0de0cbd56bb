#!/usr/bin/env node
// Writes Source/ui/IconTable.cpp, the outline table of StudioIcons, from the
// lucide-static icon set (ISC; see licenses/icons-LICENSE.txt) plus a few
// hand-drawn rows. Run after ./scripts/npm-assets from the repository root:
//     node scripts/gen-icons.mjs
// The generated file is committed, so the build itself never needs npm.

import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const lucideDir = join(root, 'node_modules', 'lucide-static');
const lucideVersion = JSON.parse(readFileSync(join(lucideDir, 'package.json'), 'utf8')).version;

// ---------------------------------------------------------------- pieces
const svg = (d) => ({ kind: 'svg', d });
const ellipse = (x, y, w, h) => ({ kind: 'ellipse', box: [x, y, w, h] });
const rrect = (x, y, w, h, c) => ({ kind: 'roundedRect', box: [x, y, w, h, c] });
const square = rrect(3, 3, 18, 18, 2);

// Each row: a lucide icon name, a list of pieces, or { alias: n }.
const rows = [
  /*   0 */ 'mic-vocal',
  /*   1 */ [{ lucide: 'sparkle' }, svg('M20 2v4'), svg('M22 4h-4')],
  /*   2 */ 'folder-open',
  /*   3 */ 'settings',
  /*   4 */ 'circle-question-mark',
  /*   5 */ 'minus',
  /*   6 */ 'plus',
  /*   7 */ 'x',
  /*   8 */ 'chevron-down',
  /*   9 */ 'chevron-up',
  /*  10 */ 'audio-waveform',
  /*  11 */ 'music',
  /*  12 */ [svg('M12 2a3 3 0 0 0-3 3v7a3 3 0 0 0 6 0V5a3 3 0 0 0-3-3Z'), svg('M19 10v2a7 7 0 0 1-14 0v-2 M12 19v3')],
  /*  13 */ 'mic-off',
  /*  14 */ 'wand-sparkles',
  /*  15 */ 'waves',
  /*  16 */ 'layers',
  /*  17 */ [svg('M11 5L6 9H2v6h4l5 4V5z'), svg('M15.54 8.46a5 5 0 0 1 0 7.07 M19.07 4.93a10 10 0 0 1 0 14.14')],
  /*  18 */ 'hand',
  /*  19 */ 'megaphone',
  /*  20 */ 'laugh',
  /*  21 */ 'wind',
  /*  22 */ 'drum',
  /*  23 */ 'disc',
  /*  24 */ 'bell-ring',
  /*  25 */ [ellipse(2, 2, 20, 20), svg('M15 9l-6 6 M9 9l6 6')],
  /*  26 */ 'circle-plus',
  /*  27 */ 'sun',
  /*  28 */ 'flame',
  /*  29 */ 'droplets',
  /*  30 */ 'leaf',
  /*  31 */ 'zap',
  /*  32 */ 'landmark',
  /*  33 */ 'radio',
  /*  34 */ [ellipse(2, 2, 20, 20), ellipse(8, 8, 8, 8)],
  /*  35 */ 'sliders-vertical',
  /*  36 */ 'sliders-horizontal',
  /*  37 */ 'activity',
  /*  38 */ 'headphones',
  /*  39 */ 'share-2',
  /*  40 */ 'cassette-tape',
  /*  41 */ { alias: 17 },
  /*  42 */ { alias: 33 },
  /*  43 */ 'hash',
  /*  44 */ 'users',
  /*  45 */ 'list',
  /*  46 */ 'check',
  /*  47 */ 'heart',
  /*  48 */ 'badge-check',
  /*  49 */ 'crown',
  /*  50 */ 'gem',
  /*  51 */ 'refresh-cw',
  /*  52 */ 'qr-code',
  /*  53 */ 'shield-check',
  /*  54 */ 'gift',
  /*  55 */ 'copy',
  /*  56 */ 'triangle-alert',
  /*  57 */ 'info',
  /*  58 */ 'heart-pulse',
  /*  59 */ 'chart-no-axes-column-increasing',
  /*  60 */ 'lock',
  /*  61 */ 'download',
  /*  62 */ [svg('M21 12a9 9 0 1 1-6.219-8.56')],
  /*  63 */ 'circle-check',
  /*  64 */ [svg('M6 3l14 9-14 9V3z')],
  /*  65 */ [rrect(6, 4, 4, 16, 1), rrect(14, 4, 4, 16, 1)],
  /*  66 */ 'pencil',
  /*  67 */ 'clock',
  /*  68 */ 'trash-2',
  /*  69 */ 'baby',
  /*  70 */ 'cat',
  /*  71 */ 'briefcase',
  /*  72 */ 'skull',
  /*  73 */ 'bot',
  /*  74 */ 'arrow-left',
  /*  75 */ 'arrow-right',
  /*  76 */ 'infinity',
  /*  77 */ 'mail',
  /*  78 */ 'monitor',
  /*  79 */ 'badge-percent',
  /*  80 */ 'calendar-clock',
  /*  81 */ 'key',
  /*  82 */ 'globe',
  /*  83 */ 'moon',
  /*  84 */ 'palette',
  /*  85 */ 'app-window',
  /*  86 */ 'circle-arrow-up',
  /*  87 */ 'smile',
  /*  88 */ 'repeat',
  /*  89 */ 'pin',
  /*  90 */ 'search',
  /*  91 */ 'monitor-play',
  /*  92 */ [square, svg('M15 3v18')],
  /*  93 */ [square, svg('M3 15h18')],
  /*  94 */ 'image',
  /*  95 */ 'layout-list',
  /*  96 */ 'bookmark',
  /*  97 */ 'maximize',
  /*  98 */ 'minimize',
  /*  99 */ 'video',
  /* 100 */ 'save',
  /* 101 */ 'chevron-right',
  /* 102 */ 'user',
  /* 103 */ 'trophy',
  /* 104 */ 'camera',
  /* 105 */ 'external-link',
  /* 106 */ 'volume-x',
  /* 107 */ 'undo',
  /* 108 */ 'redo',
  /* 109 */ 'zoom-in',
  /* 110 */ 'zoom-out',
  /* 111 */ 'scan',
  /* 112 */ 'eye',
  /* 113 */ 'eye-off',
  /* 114 */ 'pipette',
  /* 115 */ 'upload',
  /* 116 */ 'smartphone',
  /* 117 */ 'gauge',
  /* 118 */ 'mountain',
  /* 119 */ 'sticker',
  /* 120 */ 'crosshair',
  /* 121 */ 'mouse-pointer',
  /* 122 */ [square, svg('M8 12h8 M12 8v8')],
  /* 123 */ [square, svg('M8 12h8')],
  /* 124 */ 'book-open',
  /* 125 */ [square, svg('M12 3v18')],
  /* 126 */ 'webcam',
  /* 127 */ 'theater',
  /* 128 */ 'tv',
  /* 129 */ 'coffee',
  /* 130 */ 'tent',
  /* 131 */ 'lightbulb',
  /* 132 */ 'move-horizontal',
  /* 133 */ 'scissors',
  /* 134 */ 'rocket',
  /* 135 */ 'eraser',
  /* 136 */ 'cloud-rain',
  /* 137 */ 'snowflake',
  /* 138 */ 'flower',
  /* 139 */ 'circle-dot',
  /* 140 */ 'sparkle',
  /* 141 */ { alias: 47 },
  /* 142 */ 'bell',
  /* 143 */ 'check-check',
  /* 144 */ 'a-large-small',
  /* 145 */ 'contrast',
  /* 146 */ 'chevron-left',
  /* 147 */ 'send',
  /* 148 */ 'star',
  /* 149 */ 'cloud',
  /* 150 */ 'log-out',
  /* 151 */ [square, svg('M15 3v18'), svg('m8 9 3 3-3 3')],
  /* 152 */ 'picture-in-picture-2',
  /* 153 */ 'circle-play',
  /* 154 */ 'message-circle-more',
  /* 155 */ 'list-music',
  /* 156 */ 'life-buoy',
  /* 157 */ [square],
  /* 158 */ [square, svg('m9 12 2 2 4-4')],
  /* 159 */ [square, svg('M8 8h8v8'), svg('m8 16 8-8')],
];

if (rows.length !== 160)
  throw new Error(`expected 160 rows, have ${rows.length}`);

// ---------------------------------------------------------------- lucide SVG reading
function attributes(text) {
  const out = {};
  for (const m of text.matchAll(/([a-zA-Z][a-zA-Z0-9-]*)="([^"]*)"/g))
    out[m[1]] = m[2];
  return out;
}

function lucidePieces(name) {
  const text = readFileSync(join(lucideDir, 'icons', `${name}.svg`), 'utf8');
  const body = text.replace(/<!--[\s\S]*?-->/g, '').replace(/<svg[\s\S]*?>/, '').replace(/<\/svg>/, '');
  const pieces = [];
  for (const m of body.matchAll(/<(\w+)\s([^>]*?)\/?>/g)) {
    const tag = m[1], a = attributes(m[2]);
    const n = (k, def) => (a[k] === undefined ? def : parseFloat(a[k]));
    switch (tag) {
      case 'path': pieces.push(svg(a.d)); break;
      case 'circle': { const r = n('r'); pieces.push(ellipse(n('cx') - r, n('cy') - r, 2 * r, 2 * r)); break; }
      case 'ellipse': { const rx = n('rx'), ry = n('ry'); pieces.push(ellipse(n('cx') - rx, n('cy') - ry, 2 * rx, 2 * ry)); break; }
      case 'rect': {
        const rx = n('rx', n('ry', 0)), ry = n('ry', rx);
        if (rx !== ry) throw new Error(`${name}: rect with unequal corners`);
        pieces.push(rrect(n('x', 0), n('y', 0), n('width'), n('height'), rx));
        break;
      }
      case 'line': pieces.push(svg(`M${a.x1} ${a.y1}L${a.x2} ${a.y2}`)); break;
      case 'polyline':
      case 'polygon': {
        const p = a.points.trim().split(/[\s,]+/);
        let d = `M${p[0]} ${p[1]}`;
        for (let i = 2; i + 1 < p.length; i += 2) d += `L${p[i]} ${p[i + 1]}`;
        pieces.push(svg(tag === 'polygon' ? d + 'Z' : d));
        break;
      }
      default: throw new Error(`${name}: unsupported element <${tag}>`);
    }
  }
  if (pieces.length === 0) throw new Error(`${name}: no drawing`);
  return pieces;
}

// ---------------------------------------------------------------- path normalising
// Rewrites path data into absolute M, L, H, V, C, A and Z commands (quadratic
// curves and smooth forms become cubics) with plain separators.
function normalisePath(d) {
  let i = 0;
  const skip = () => { while (i < d.length && /[\s,]/.test(d[i])) ++i; };
  const number = () => {
    skip();
    const m = /^[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?/.exec(d.slice(i));
    if (!m) throw new Error(`bad number at ${i} in "${d}"`);
    i += m[0].length;
    return parseFloat(m[0]);
  };
  const flag = () => {
    skip();
    const c = d[i++];
    if (c !== '0' && c !== '1') throw new Error(`bad arc flag in "${d}"`);
    return c === '1' ? 1 : 0;
  };
  const fmt = (v) => { const r = Math.round(v * 10000) / 10000; return Object.is(r, -0) ? '0' : String(r); };

  const out = [];
  let cx = 0, cy = 0, sx = 0, sy = 0;
  let lastCubic = null, lastQuad = null;
  let cmd = null;
  while (true) {
    skip();
    if (i >= d.length) break;
    if (/[a-zA-Z]/.test(d[i])) cmd = d[i++];
    else if (cmd === null) throw new Error(`path starts without a command: "${d}"`);
    const rel = cmd === cmd.toLowerCase();
    const ox = rel ? cx : 0, oy = rel ? cy : 0;
    const C = cmd.toUpperCase();
    let cubic = null, quad = null;
    switch (C) {
      case 'M': {
        cx = number() + ox; cy = number() + oy; sx = cx; sy = cy;
        out.push(`M${fmt(cx)} ${fmt(cy)}`);
        cmd = rel ? 'l' : 'L';
        break;
      }
      case 'L': cx = number() + ox; cy = number() + oy; out.push(`L${fmt(cx)} ${fmt(cy)}`); break;
      case 'H': cx = number() + ox; out.push(`H${fmt(cx)}`); break;
      case 'V': cy = number() + oy; out.push(`V${fmt(cy)}`); break;
      case 'C': {
        const x1 = number() + ox, y1 = number() + oy, x2 = number() + ox, y2 = number() + oy;
        cx = number() + ox; cy = number() + oy;
        out.push(`C${fmt(x1)} ${fmt(y1)} ${fmt(x2)} ${fmt(y2)} ${fmt(cx)} ${fmt(cy)}`);
        cubic = [x2, y2];
        break;
      }
      case 'S': {
        const [x1, y1] = lastCubic ? [2 * cx - lastCubic[0], 2 * cy - lastCubic[1]] : [cx, cy];
        const x2 = number() + ox, y2 = number() + oy;
        cx = number() + ox; cy = number() + oy;
        out.push(`C${fmt(x1)} ${fmt(y1)} ${fmt(x2)} ${fmt(y2)} ${fmt(cx)} ${fmt(cy)}`);
        cubic = [x2, y2];
        break;
      }
      case 'Q':
      case 'T': {
        let qx, qy;
        if (C === 'Q') { qx = number() + ox; qy = number() + oy; }
        else [qx, qy] = lastQuad ? [2 * cx - lastQuad[0], 2 * cy - lastQuad[1]] : [cx, cy];
        const x = number() + ox, y = number() + oy;
        const x1 = cx + (2 / 3) * (qx - cx), y1 = cy + (2 / 3) * (qy - cy);
        const x2 = x + (2 / 3) * (qx - x), y2 = y + (2 / 3) * (qy - y);
        out.push(`C${fmt(x1)} ${fmt(y1)} ${fmt(x2)} ${fmt(y2)} ${fmt(x)} ${fmt(y)}`);
        cx = x; cy = y; quad = [qx, qy];
        break;
      }
      case 'A': {
        const rx = number(), ry = number(), rot = number(), large = flag(), sweep = flag();
        cx = number() + ox; cy = number() + oy;
        out.push(`A${fmt(rx)} ${fmt(ry)} ${fmt(rot)} ${large} ${sweep} ${fmt(cx)} ${fmt(cy)}`);
        break;
      }
      case 'Z': cx = sx; cy = sy; out.push('Z'); cmd = null; break;
      default: throw new Error(`unsupported path command ${cmd} in "${d}"`);
    }
    lastCubic = cubic; lastQuad = quad;
  }
  return out.join(' ');
}

// ---------------------------------------------------------------- resolving rows
function resolve(row) {
  if (typeof row === 'string') return { source: row, pieces: lucidePieces(row) };
  if (Array.isArray(row)) {
    const pieces = [], names = [];
    for (const p of row) {
      if (p.lucide) { pieces.push(...lucidePieces(p.lucide)); names.push(p.lucide); }
      else pieces.push(p);
    }
    return { source: names.length ? `${names.join(', ')} + own` : 'own', pieces };
  }
  return null; // alias, filled below
}

const resolved = rows.map(resolve);
rows.forEach((row, n) => {
  if (row && row.alias !== undefined) resolved[n] = { ...resolved[row.alias], source: `same as ${row.alias}` };
});

// ---------------------------------------------------------------- writing
const num = (v) => { const s = String(Math.round(v * 10000) / 10000); return s.includes('.') ? `${s}f` : `${s}.0f`; };
const lines = [];
lines.push('// Generated by scripts/gen-icons.mjs: do not edit by hand.');
lines.push(`// Outlines from lucide-static ${lucideVersion} (ISC, see licenses/icons-LICENSE.txt) and own drawings.`);
lines.push('');
lines.push('#include "ui/IconTable.h"');
lines.push('');
lines.push('namespace StudioIcons::table');
lines.push('{');
lines.push('namespace');
lines.push('{');
lines.push('using K = Piece::Kind;');
lines.push('');
resolved.forEach((r, n) => {
  lines.push(`// ${n}: ${r.source}`);
  lines.push(`const Piece icon${n}[] = {`);
  for (const p of r.pieces) {
    if (p.kind === 'svg') lines.push(`    { K::svg, "${normalisePath(p.d)}", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },`);
    else if (p.kind === 'ellipse') lines.push(`    { K::ellipse, nullptr, ${p.box.map(num).join(', ')}, 0.0f },`);
    else lines.push(`    { K::roundedRect, nullptr, ${p.box.map(num).join(', ')} },`);
  }
  lines.push('};');
});
lines.push('} // namespace');
lines.push('');
lines.push('const Row rows[numRows] = {');
resolved.forEach((r, n) => lines.push(`    { icon${n}, ${r.pieces.length} },`));
lines.push('};');
lines.push('} // namespace StudioIcons::table');
lines.push('');

writeFileSync(join(root, 'Source', 'ui', 'IconTable.cpp'), lines.join('\n'));
console.log(`wrote Source/ui/IconTable.cpp (${resolved.length} icons, lucide-static ${lucideVersion})`);
