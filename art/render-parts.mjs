#!/usr/bin/env node
// Renders art/parts/{common,long,short}/*.svg to web/assets/parts/**.png (8-bit RGBA),
// measures each source's declared anchors against the rendered image's visible box,
// writes web/assets/parts/anchors.json and checks the result against the rendered pixels
// and against the proportions the part-image renderer was tuned for.
// Needs rsvg-convert (librsvg2-bin). Usage: node art/render-parts.mjs
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync, mkdirSync, readdirSync } from 'node:fs';
import { inflateSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { dirname, join } from 'node:path';
import { visibleBox, trimSize } from '../web/src/sprites.js';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..');
const SRC = join(ROOT, 'art/parts');
const OUT = join(ROOT, 'web/assets/parts');
const STORED = 512; // longer side of every stored image, in pixels
const FOLDERS = ['common', 'long', 'short'];

// Trimmed size [w, h] and anchors the renderer's fixed widths and placements were chosen for.
export const TARGET = {
  'common/ear-fold': [320, 192, { attach: [0.5512, 0.9605] }],
  'common/ear-up': [296, 320, { attach: [0.5556, 0.9632] }],
  'common/head-flat': [320, 274, { earFar: [0.7964, 0.1964], earNear: [0.2774, 0.2024], eyeFar: [0.9338, 0.3304], eyeNear: [0.5064, 0.3452], noseTip: [0.7684, 0.506] }],
  'common/head-normal': [320, 260, { earFar: [0.7764, 0.2582], earNear: [0.3029, 0.2671], eyeFar: [0.887, 0.3739], eyeNear: [0.6106, 0.3828], noseTip: [0.8726, 0.6172] }],
  'long/body': [320, 156, { frontHip: [0.9171, 0.6085], hindHip: [0.2314, 0.6085] }],
  'long/haunch': [317, 320, {}],
  'long/leg-front-lower': [170, 320, { sole: [0.7701, 1.0859], upperJoint: [0.4828, 0.1411] }],
  'long/leg-front-upper': [200, 320, { lowerJoint: [0.5778, 0.9724], upperJoint: [0.5556, 0.1448] }],
  'long/leg-hind-lower': [197, 320, { sole: [0.78, 1.0859], upperJoint: [0.49, 0.1411] }],
  'long/leg-hind-upper': [200, 320, { lowerJoint: [0.5196, 0.9693], upperJoint: [0.5588, 0.1411] }],
  'long/paw-tucked': [320, 170, {}],
  'long/ruff': [320, 235, {}],
  'long/tail': [320, 83, {}],
  'short/body': [320, 145, { frontHip: [0.9171, 0.6084], hindHip: [0.2314, 0.6084] }],
  'short/haunch': [320, 291, {}],
  'short/leg-front-lower': [165, 320, { sole: [0.7738, 1.0859], upperJoint: [0.4881, 0.1411] }],
  'short/leg-front-upper': [168, 320, { lowerJoint: [0.5789, 0.9724], upperJoint: [0.5526, 0.1448] }],
  'short/leg-hind-lower': [173, 320, { sole: [0.7727, 1.0859], upperJoint: [0.4886, 0.1411] }],
  'short/leg-hind-upper': [204, 320, { lowerJoint: [0.5192, 0.9693], upperJoint: [0.5577, 0.1411] }],
  'short/paw-tucked': [320, 169, {}],
  'short/tail': [320, 48, {}],
};
const SIZE_TOL = 2;
const ANCHOR_TOL = 0.01;

// ---- PNG (8-bit RGBA, non-interlaced: what rsvg-convert writes) ----

export function decodePng(buf) {
  if (buf.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let pos = 8;
  let w = 0;
  let h = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('latin1', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      w = body.readUInt32BE(0);
      h = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 6 || body[12] !== 0) throw new Error('want 8-bit RGBA, non-interlaced');
    } else if (type === 'IDAT') idat.push(body);
    pos += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = w * 4;
  const data = new Uint8Array(w * h * 4);
  for (let y = 0; y < h; y++) {
    const f = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const o = y * stride;
    for (let x = 0; x < stride; x++) {
      const a = x >= 4 ? data[o + x - 4] : 0;
      const b = y > 0 ? data[o - stride + x] : 0;
      const c = x >= 4 && y > 0 ? data[o - stride + x - 4] : 0;
      let p = line[x];
      if (f === 1) p += a;
      else if (f === 2) p += b;
      else if (f === 3) p += (a + b) >> 1;
      else if (f === 4) {
        const q = a + b - c;
        const pa = Math.abs(q - a);
        const pb = Math.abs(q - b);
        const pc = Math.abs(q - c);
        p += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      data[o + x] = p & 255;
    }
  }
  return { w, h, data };
}

// ---- sources ----

function readSource(file) {
  const text = readFileSync(file, 'utf8');
  const vb = /viewBox="([^"]+)"/.exec(text);
  if (!vb) throw new Error(`${file}: no viewBox`);
  const [x, y, w, h] = vb[1].trim().split(/[\s,]+/).map(Number);
  const anchors = {};
  for (const m of text.matchAll(/<circle\b[^>]*\bdata-anchor="([^"]+)"[^>]*>/g)) {
    const cx = /\bcx="([^"]+)"/.exec(m[0]);
    const cy = /\bcy="([^"]+)"/.exec(m[0]);
    if (!cx || !cy) throw new Error(`${file}: anchor ${m[1]} needs cx and cy`);
    anchors[m[1]] = [Number(cx[1]), Number(cy[1])];
  }
  return { vb: { x, y, w, h }, anchors };
}

const r4 = (n) => Math.round(n * 1e4) / 1e4;

function checkPixels(key, img, anchors, box) {
  const errs = [];
  const { w, data } = img;
  const alphaAt = (u, v) => {
    const px = Math.floor(box.x + u * box.w);
    const py = Math.floor(box.y + v * box.h);
    return data[(py * w + px) * 4 + 3];
  };
  let pink = 0;
  let dark = 0;
  for (let i = 0; i < data.length; i += 4) {
    const [r, g, b, a] = [data[i], data[i + 1], data[i + 2], data[i + 3]];
    if (a > 128 && r - g > 28 && r - b > 18) pink++;
    if (a > 200 && Math.min(r, g, b) < 150) dark++;
  }
  const pinkAllowed = key.includes('/head-') || key.includes('/ear-');
  if (pinkAllowed && pink === 0) errs.push('no pink nose or inner ear');
  if (!pinkAllowed && pink > 0) errs.push(`${pink} pink pixels where none belong`);
  if (dark > 0) errs.push(`${dark} dark pixels (no outline wanted)`);
  for (const [name, [u, v]] of Object.entries(anchors)) {
    if (name === 'sole') {
      if (v <= 1) errs.push('sole should lie below the paw');
      continue;
    }
    if (u < 0 || u >= 1 || v < 0 || v >= 1 || alphaAt(u, v) <= 128) errs.push(`anchor ${name} is not on the picture`);
  }
  if (Math.max(box.w, box.h) < 320) errs.push('visible box smaller than 320 px: would lose detail');
  return errs;
}

function checkTarget(key, size, anchors) {
  const t = TARGET[key];
  if (!t) return [`no target for ${key}`];
  const errs = [];
  if (Math.abs(size.w - t[0]) > SIZE_TOL || Math.abs(size.h - t[1]) > SIZE_TOL) {
    errs.push(`trimmed ${size.w}x${size.h}, want ${t[0]}x${t[1]}`);
  }
  for (const [name, [u, v]] of Object.entries(t[2])) {
    const a = anchors[name];
    if (!a) errs.push(`anchor ${name} missing`);
    else if (Math.abs(a[0] - u) > ANCHOR_TOL || Math.abs(a[1] - v) > ANCHOR_TOL) {
      errs.push(`anchor ${name} [${a}], want [${u}, ${v}]`);
    }
  }
  return errs;
}

function main() {
  const table = {};
  const failures = [];
  const rendered = new Set();
  for (const folder of FOLDERS) {
    mkdirSync(join(OUT, folder), { recursive: true });
    for (const file of readdirSync(join(SRC, folder)).filter((f) => f.endsWith('.svg')).sort()) {
      const name = file.slice(0, -4);
      const key = `${folder}/${name}`;
      rendered.add(key);
      const src = readSource(join(SRC, folder, file));
      const k = STORED / Math.max(src.vb.w, src.vb.h);
      const w = Math.round(src.vb.w * k);
      const h = Math.round(src.vb.h * k);
      const png = join(OUT, folder, `${name}.png`);
      try {
        execFileSync('rsvg-convert', ['-w', String(w), '-h', String(h), '-f', 'png', '-o', png, join(SRC, folder, file)]);
      } catch (err) {
        if (err.code === 'ENOENT') throw new Error('rsvg-convert is missing (Debian package librsvg2-bin)');
        throw err;
      }
      const img = decodePng(readFileSync(png));
      if (img.w !== w || img.h !== h) failures.push(`${key}: rendered ${img.w}x${img.h}, asked ${w}x${h}`);
      const box = visibleBox(img.data, img.w, img.h);
      if (!box) {
        failures.push(`${key}: nothing visible`);
        continue;
      }
      const kx = img.w / src.vb.w;
      const ky = img.h / src.vb.h;
      const anchors = {};
      for (const [an, [ax, ay]] of Object.entries(src.anchors)) {
        anchors[an] = [r4(((ax - src.vb.x) * kx - box.x) / box.w), r4(((ay - src.vb.y) * ky - box.y) / box.h)];
      }
      if (Object.keys(anchors).length) table[key] = anchors;
      const size = trimSize(box);
      const errs = [...checkPixels(key, img, anchors, box), ...checkTarget(key, size, anchors)];
      for (const e of errs) failures.push(`${key}: ${e}`);
      console.log(`${key.padEnd(24)} stored ${w}x${h} box ${box.w}x${box.h} trimmed ${size.w}x${size.h}` +
        (Object.keys(anchors).length ? ` ${JSON.stringify(anchors)}` : '') + (errs.length ? '  <-- CHECK' : ''));
    }
  }
  for (const key of Object.keys(TARGET)) if (!rendered.has(key)) failures.push(`${key}: not rendered`);
  const sorted = Object.fromEntries(Object.keys(table).sort().map((k) => [k, table[k]]));
  const lines = Object.entries(sorted).map(([k, v]) => `  ${JSON.stringify(k)}: ${JSON.stringify(v).replace(/,(?=")/g, ', ')}`);
  writeFileSync(join(OUT, 'anchors.json'), `{\n${lines.join(',\n')}\n}\n`);
  // The shipped table must be exactly what was just measured.
  const back = JSON.parse(readFileSync(join(OUT, 'anchors.json'), 'utf8'));
  if (JSON.stringify(back) !== JSON.stringify(sorted)) failures.push('anchors.json does not read back');
  if (failures.length) {
    console.error(`\n${failures.length} problem(s):\n  ${failures.join('\n  ')}`);
    process.exit(1);
  }
  console.log('\nall parts rendered; anchors.json written and checked');
}

if (process.argv[1] === fileURLToPath(import.meta.url)) main();
