import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  COAT, WHITE_TINT, CREAM_PATCH, MAXPX, PARTS, COMMON,
  coatAt, stripeAt, blob, mix, roundHalfEven, tintPixels, visibleBox, trimSize,
  trim, tint, loadParts, sharp,
} from '../../web/src/sprites.js';
import { pixelImage, fakeDocument } from './helpers/pixel-canvas.js';

const image = pixelImage;

const saved = { document: globalThis.document, Image: globalThis.Image, fetch: globalThis.fetch };
const fakeBrowser = fakeDocument;
afterEach(() => Object.assign(globalThis, saved));

const look = (coat, pattern) => ({ coat, pattern });

// ---- coat rules ----

test('coatAt: each pattern rule, and later rules overriding earlier ones', () => {
  const g = COAT.gray;
  const pale = mix(g.base, WHITE_TINT, 0.55);
  const cases = [
    // [part, u, v, coat, pattern, want, why]
    ['body', 0.5, 0.5, 'gray', 'solid', g.base, 'solid is the base everywhere'],
    ['tail', 0.01, 0.5, 'gray', 'spotted', g.base, 'an unknown pattern counts as solid'],
    ['body', 0.5, 0.5, 'purple', 'solid', COAT.white.base, 'an unknown coat tints as white'],
    ['body', 0.01, 0.1, 'gray', 'tabby', g.stripe, 'tabby back stripe'],
    ['body', 0.1, 0.1, 'gray', 'tabby', g.base, 'between two back stripes'],
    ['body', 0.01, 0.71, 'gray', 'tabby', g.base, 'no stripe from v 0.7 on'],
    ['body', 0.5, 0.8, 'gray', 'tabby', pale, 'pale belly'],
    ['tail', 0.05, 0.5, 'gray', 'tabby', g.stripe, 'tail ring'],
    ['haunch', 0.01, 0.59, 'gray', 'tabby', g.base, 'slanted: 0.01 + 0.3 * 0.59 falls between stripes'],
    ['haunch', 0.01, 0.01, 'gray', 'tabby', g.stripe, 'haunch stripe'],
    ['leg-hind-lower', 0.5, 0.05, 'gray', 'tabby', g.stripe, 'leg band'],
    ['leg-hind-lower', 0.5, 0.8, 'gray', 'tabby', g.base, 'no band from v 0.8 on'],
    ['head-flat', 0.45, 0.1, 'gray', 'tabby', g.stripe, 'forehead stripe'],
    ['head-flat', 0.4, 0.1, 'gray', 'tabby', g.base, 'between forehead stripes'],
    ['head-flat', 0.3, 0.1, 'gray', 'tabby', g.base, 'left of the forehead stripes'],
    ['head-normal', 0.6, 0.7, 'gray', 'tabby', pale, 'pale muzzle'],
    ['ear-up', 0.01, 0.01, 'gray', 'tabby', g.base, 'ears stay plain'],
    ['body', 0.95, 0.75, 'black', 'tuxedo', WHITE_TINT, 'white chest'],
    ['body', 0.3, 0.83, 'black', 'tuxedo', WHITE_TINT, 'white belly band'],
    ['body', 0.3, 0.3, 'black', 'tuxedo', COAT.black.base, 'dark back'],
    ['leg-front-lower', 0.5, 0.5, 'black', 'tuxedo', WHITE_TINT, 'sock'],
    ['leg-front-upper', 0.5, 0.5, 'black', 'tuxedo', COAT.black.base, 'upper leg keeps the coat'],
    ['paw-tucked', 0.5, 0.5, 'black', 'tuxedo', WHITE_TINT, 'tucked paw sock'],
    ['head-normal', 0.8, 0.3, 'black', 'tuxedo', WHITE_TINT, 'blaze'],
    ['ruff', 0.5, 0.3, 'black', 'tuxedo', WHITE_TINT, 'bib'],
    ['ruff', 0.5, 0.2, 'black', 'tuxedo', COAT.black.base, 'above the bib'],
    ['body', 0.3, 0.18, 'gray', 'patches', g.base, 'back patch'],
    ['body', 0.12, 0.35, 'gray', 'patches', CREAM_PATCH, 'the cream spot overrides the patch it sits in'],
    ['body', 0.5, 0.9, 'gray', 'patches', WHITE_TINT, 'white belly'],
    ['tail', 0.5, 0.5, 'gray', 'patches', g.base, 'whole tail coloured'],
    ['haunch', 0.5, 0.5, 'gray', 'patches', WHITE_TINT, 'lower haunch white'],
    ['head-normal', 0.55, 0.1, 'gray', 'patches', CREAM_PATCH, 'cream spot on the head wins over the patch'],
    ['ear-fold', 0.9, 0.9, 'gray', 'patches', g.base, 'ears coloured'],
    ['leg-front-upper', 0.5, 0.1, 'gray', 'patches', WHITE_TINT, 'legs stay white'],
  ];
  for (const [part, u, v, coat, pattern, want, why] of cases) {
    assert.deepEqual(coatAt(part, u, v, look(coat, pattern)), want, why);
  }
});

test('white patches show only the cream spots', () => {
  const l = look('white', 'patches');
  assert.deepEqual(coatAt('body', 0.3, 0.18, l), WHITE_TINT);
  assert.deepEqual(coatAt('body', 0.12, 0.35, l), CREAM_PATCH);
});

test('stripeAt: truncating remainder, so a negative product is always stripe', () => {
  const cases = [
    [-0.3, 7, undefined, true], // -2.1 % 1 is -0.1
    [-0.09, 7, undefined, true], // -0.63: a floored fraction (0.37) would say no
    [0.1, 7, undefined, false], // 0.7
    [0.04, 7, undefined, true], // 0.28
    [0.05, 6, 0.38, true], // 0.3
    [0.055, 6, undefined, false], // 0.33 against the default 0.32
    [0.055, 6, 0.38, true],
  ];
  for (const [t, n, w, want] of cases) assert.equal(stripeAt(t, n, w), want, `${t} x ${n}`);
});

test('blob is strict at its edge; mix does not round', () => {
  assert.equal(blob(1, 0, 0, 0, 1, 1), false);
  assert.equal(blob(0.999, 0, 0, 0, 1, 1), true);
  assert.equal(blob(0.5, 0.5, 0.5, 1, 1, 0.5), false);
  assert.deepEqual(mix([0, 10, 255], [1, 20, 0], 0.25), [0.25, 12.5, 191.25]);
});

// ---- tinting ----

const one = (r, g, b, a = 255) => new Uint8ClampedArray([r, g, b, a]);

test('feature pixels: strictly above 28 and 18 keep their colour', () => {
  const l = look('black', 'solid');
  const c = COAT.black.base;
  const cases = [
    [[200, 172, 181], false, 'r - g = 28 is tinted'],
    [[200, 171, 182], false, 'r - b = 18 is tinted'],
    [[200, 171, 181], true, 'r - g = 29 and r - b = 19 is a feature'],
  ];
  for (const [[r, g, b], feature, why] of cases) {
    const px = tintPixels(one(r, g, b), 1, 1, 'head-normal', l, false);
    const want = feature ? [r, g, b, 255]
      : [roundHalfEven(r * c[0] / 255), roundHalfEven(g * c[1] / 255), roundHalfEven(b * c[2] / 255), 255];
    assert.deepEqual([...px], want, why);
  }
});

test('far side: features darken by 0.86, coat pixels take 0.86 on top of the coat', () => {
  const l = look('gray', 'solid');
  assert.deepEqual([...tintPixels(one(246, 163, 170), 1, 1, 'ear-up', l, true)], [212, 140, 146, 255]);
  const c = COAT.gray.base;
  const far = tintPixels(one(246, 245, 244), 1, 1, 'leg-hind-upper', l, true);
  assert.deepEqual([...far], [
    roundHalfEven(246 * c[0] / 255 * 0.86), roundHalfEven(245 * c[1] / 255 * 0.86), roundHalfEven(244 * c[2] / 255 * 0.86), 255,
  ]);
  // The documented example: fill times gray is about (172, 176, 184).
  assert.deepEqual([...tintPixels(one(246, 245, 244), 1, 1, 'body', l, false)].slice(0, 3), [172, 176, 184]);
});

test('rounding halves to even; alpha never changes; transparent pixels are untouched', () => {
  assert.deepEqual([0.5, 1.5, 2.5, 2.4999, 2.5001, 254.5].map(roundHalfEven), [0, 2, 2, 2, 3, 254]);
  // White coat, far side: red 25 gives 25 * 255 / 255 * 0.86 = 21.5 -> 22 and 75 gives 64.5 -> 64.
  const data = new Uint8ClampedArray([25, 0, 0, 128, 75, 0, 0, 3, 9, 9, 9, 0]);
  tintPixels(data, 3, 1, 'body', look('white', 'solid'), true);
  assert.deepEqual([...data], [22, 0, 0, 128, 64, 0, 0, 3, 9, 9, 9, 0]);
});

test('pixel u, v are the top-left corner of the pixel', () => {
  // 4 x 1 tabby tail: stripeAt(u, 6, 0.38) with u = 0, 0.25, 0.5, 0.75.
  const data = new Uint8ClampedArray(16).fill(255);
  tintPixels(data, 4, 1, 'tail', look('gray', 'tabby'), false);
  const got = [0, 4, 8, 12].map((i) => data[i]);
  const g = COAT.gray;
  const want = [0, 0.25, 0.5, 0.75].map((u) => (stripeAt(u, 6, 0.38) ? g.stripe[0] : g.base[0]));
  assert.deepEqual(got, want);
  assert.deepEqual(want, [g.stripe[0], g.base[0], g.stripe[0], g.base[0]]);
});

// ---- trimming ----

test('visible box: alpha 24 is empty, 25 is seen', () => {
  const w = 5;
  const h = 4;
  const data = new Uint8Array(w * h * 4);
  data[(1 * w + 1) * 4 + 3] = 24;
  data[(2 * w + 3) * 4 + 3] = 25;
  assert.deepEqual(visibleBox(data, w, h), { x: 3, y: 2, w: 1, h: 1 });
  data[(1 * w + 1) * 4 + 3] = 25;
  assert.deepEqual(visibleBox(data, w, h), { x: 1, y: 1, w: 3, h: 2 });
  assert.equal(visibleBox(new Uint8Array(16), 2, 2), null);
});

test('trim size: only scaled down, longer side to MAXPX, halves up', () => {
  assert.deepEqual(trimSize({ w: 100, h: 40 }), { w: 100, h: 40 });
  assert.deepEqual(trimSize({ w: 430, h: 209 }), { w: 320, h: 156 });
  assert.deepEqual(trimSize({ w: 640, h: 3 }), { w: MAXPX, h: 2 }); // 1.5 -> 2
});

test('trim crops to the visible box on a read-back surface', () => {
  fakeBrowser();
  const img = image(6, 5, (x, y) => (x >= 2 && x <= 4 && y >= 1 && y <= 2 ? [246, 245, 244, 200] : [0, 0, 0, x === 0 ? 24 : 0]));
  const out = trim(img);
  assert.equal(out.width, 3);
  assert.equal(out.height, 2);
  assert.deepEqual([...out.px.slice(0, 4)], [246, 245, 244, 200]);
  assert.equal(out.opts?.willReadFrequently, true);
});

// ---- the tint cache ----

function fakeSet() {
  fakeBrowser();
  return { hair: 'long', imgs: { body: trim(image(2, 2, () => [246, 245, 244, 255])) }, anchors: {}, tinted: new Map() };
}

test('tint: one copy per part, coat, pattern and side', () => {
  const set = fakeSet();
  const l = look('gray', 'solid');
  const a = tint(set, 'body', l, false);
  assert.equal(tint(set, 'body', { ...l }, false), a, 'same key, same image');
  const far = tint(set, 'body', l, true);
  assert.notEqual(far, a, 'near and far are distinct');
  assert.deepEqual([...set.tinted.keys()], ['body|gray|solid|0', 'body|gray|solid|1']);
  assert.deepEqual([...a.px.slice(0, 4)], [172, 176, 184, 255]);
  assert.ok(far.px[0] < a.px[0]);
  assert.deepEqual([...set.imgs.body.px.slice(0, 4)], [246, 245, 244, 255], 'the white original is kept');
});

test('tint: names outside the tables share the fallback\'s copy and cannot forge a key', () => {
  const set = fakeSet();
  const white = tint(set, 'body', look('white', 'solid'), false);
  const tabby = tint(set, 'body', look('white', 'tabby'), false);
  const cases = [
    [look('mauve', 'solid'), white],
    [look('constructor', '__proto__'), white],
    [look('white', 'x|tabby'), white],
    [look('white|x', 'tabby'), tabby],
  ];
  for (const [lk, want] of cases) assert.equal(tint(set, 'body', lk, false), want, `${lk.coat} ${lk.pattern}`);
  assert.deepEqual([...set.tinted.keys()], ['body|white|solid|0', 'body|white|tabby|0']);
});

test('sharp: halved copies, the smallest still at least the drawn size, made once', () => {
  fakeBrowser();
  const img = image(64, 32, () => [246, 245, 244, 255]);
  const small = sharp(img, 10, 5);
  assert.deepEqual([small.width, small.height], [16, 8]);
  assert.equal(sharp(img, 9, 4), small, 'the chain is kept');
  assert.equal(sharp(img, 40, 5), img, 'no copy below the drawn size');
  assert.equal(sharp(img, Infinity, Infinity), img);
  assert.equal(sharp(img, NaN, 1), img);
});

// ---- loading ----

function fakeNet({ failImg = null, anchors = '{}', fetchFails = false } = {}) {
  fakeBrowser();
  const asked = [];
  globalThis.Image = class {
    set src(s) {
      asked.push(s);
      this.width = 4;
      this.height = 4;
      this.px = new Uint8ClampedArray(64).fill(255);
      setTimeout(() => (s === failImg ? this.onerror(new Event('error')) : this.onload()), 0);
    }
  };
  globalThis.fetch = async (url) => {
    asked.push(url);
    if (fetchFails) throw new TypeError('network down');
    return { status: 404, json: async () => JSON.parse(anchors) };
  };
  return asked;
}

test('loadParts: a long set of 13 images and the anchors of its own folders', async () => {
  const table = {
    'common/head-normal': { noseTip: [0.87, 0.62] },
    'long/body': { hindHip: [0.23, 0.6], frontHip: [0.92, 0.6] },
    'short/body': { hindHip: [0.1, 0.1], frontHip: [0.2, 0.1] },
    'other/thing': { x: [0, 0] },
  };
  const asked = fakeNet({ anchors: JSON.stringify(table) });
  const set = await loadParts('assets/parts', 'long');
  assert.equal(set.hair, 'long');
  assert.deepEqual(Object.keys(set.imgs).sort(), [...PARTS, ...COMMON, 'ruff'].sort());
  assert.deepEqual(set.anchors, { 'head-normal': table['common/head-normal'], body: table['long/body'] });
  assert.equal(set.tinted.size, 0);
  assert.ok(asked.includes('assets/parts/long/body.png'));
  assert.ok(asked.includes('assets/parts/common/ear-fold.png'));
  assert.equal(asked.at(-1), 'assets/parts/anchors.json', 'the table comes after every image (a 404 body still counts)');
});

test('loadParts: a short set has no ruff', async () => {
  const asked = fakeNet();
  const set = await loadParts('assets/parts', 'short');
  assert.equal(Object.keys(set.imgs).length, 12);
  assert.ok(!('ruff' in set.imgs));
  assert.ok(asked.includes('assets/parts/short/tail.png'));
});

test('loadParts fails whole, with the failing address as the message', async () => {
  const cases = [
    [{ failImg: 'assets/parts/long/tail.png' }, 'assets/parts/long/tail.png'],
    [{ failImg: 'assets/parts/common/ear-up.png' }, 'assets/parts/common/ear-up.png'],
    [{ anchors: '{"long/body": ' }, 'assets/parts/anchors.json'],
    [{ fetchFails: true }, 'assets/parts/anchors.json'],
    [{ anchors: 'null' }, 'assets/parts/anchors.json'],
  ];
  for (const [net, message] of cases) {
    fakeNet(net);
    await assert.rejects(loadParts('assets/parts', 'long'), { message }, JSON.stringify(net));
  }
});
