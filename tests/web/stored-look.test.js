// A stored look from an edited or old file: whatever it holds, the cat is drawn (the renderer and
// colours fall back), at a size it can be drawn at, and the user's next choice is stored.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DEFAULT, readLook, storeLook, onceEach } from '../../web/src/main.js';
import { Cat, SIZE_MIN, SIZE_MAX } from '../../web/src/cat.js';
import { COATS, EYES } from '../../web/src/draw.js';
import { PARTS, COMMON, trim } from '../../web/src/sprites.js';
import { makeWorld } from './helpers/cat-world.js';
import { fakeCtx } from './helpers/fake-ctx.js';
import { pixelImage, fakeDocument } from './helpers/pixel-canvas.js';

let undo;
before(() => { undo = fakeDocument(); });
after(() => undo());

function partSet(hair) {
  const names = [...PARTS, ...COMMON, ...(hair === 'long' ? ['ruff'] : [])];
  const imgs = Object.fromEntries(names.map((n) => [n, trim(pixelImage(4, 4, () => [246, 245, 244, 255]))]));
  return { hair, imgs, anchors: {}, tinted: new Map() };
}

// One frame of a cat made from the stored text, drawn into a recording context.
function drawStored(text, world) {
  const cat = new Cat(world, readLook(text));
  cat.update(1 / 60);
  const ctx = fakeCtx();
  cat.draw(ctx);
  const fills = new Set(ctx.draws.map((d) => d.style));
  return { cat, ctx, fills, images: ctx.draws.filter((d) => d.op === 'drawImage').length };
}

const INHERITED = ['constructor', '__proto__', 'toString', 'hasOwnProperty', 'valueOf'];

test('inherited names in a stored look: the own-entry fallback draws, never a prototype\'s member', () => {
  const world = makeWorld({ parts: { long: partSet('long'), short: partSet('short') } });
  // [stored record, hair length drawn from part images (null: the shape renderer draws)]
  const j = JSON.stringify;
  const cases = [
    ...INHERITED.map((name) => [j({ hair: name }), null]),
    ...INHERITED.map((name) => [j({ coat: name, pattern: name, ears: name, legs: name, face: name, eyeL: name, eyeR: name }), 'long']),
    ...INHERITED.map((name) => [j({ hair: 'short', coat: name, eyeL: name, eyeR: name }), 'short']),
    ['{"__proto__":{"hair":"short"},"coat":"black"}', 'long'],
  ];
  for (const [text, drawnFrom] of cases) {
    for (const shapes of [false, true]) {
      const label = `${text} shapes=${shapes}`;
      const { cat, ctx, fills, images } = drawStored(text, { ...world, shapes });
      assert.equal(Object.getPrototypeOf(cat.look), Object.prototype, label);
      assert.equal(images > 0, !shapes && drawnFrom !== null, label);
      assert.equal(cat.m.long, (drawnFrom ?? cat.look.hair) === 'long', label);
      if (!shapes && drawnFrom) assert.equal(world.parts[drawnFrom].tinted.size > 0, true, label);
      if (shapes && !Object.hasOwn(COATS, cat.look.coat)) assert.ok(fills.has(COATS.white.base), `${label}: white coat`);
      if (!Object.hasOwn(EYES, cat.look.eyeL)) assert.ok(fills.has(EYES.amber), `${label}: amber eyes`);
      assert.deepEqual(ctx.bad, [], label);
      assert.equal(ctx.depth, 0, label);
    }
  }
  // no part set is filed under an inherited name
  for (const hair of ['long', 'short']) {
    for (const key of world.parts[hair].tinted.keys()) assert.match(key, /^[a-z-]+\|(white|black)\|solid\|[01]$/);
  }
});

test('stored sizes: the slider\'s range is no bound, sizes the cat cannot be drawn at fall back', () => {
  // [stored size, scale drawn]
  const cases = [
    [300, 5], [60, 1], [220, 220 / 60], [SIZE_MIN, SIZE_MIN / 60], [SIZE_MAX, SIZE_MAX / 60],
    [SIZE_MIN - 0.5, 110 / 60], [SIZE_MAX + 0.5, 110 / 60], [1e308, 110 / 60], [1e-9, 110 / 60],
    [5000, 110 / 60], [1e6, 110 / 60], [0, 110 / 60], [-300, 110 / 60], ['300', 110 / 60], [null, 110 / 60],
  ];
  const world = makeWorld({ shapes: true });
  for (const [size, S] of cases) {
    const { cat, ctx } = drawStored(JSON.stringify({ size }), world);
    assert.equal(cat.S, S, `stored ${size}`);
    assert.equal(cat.look.size, S === 110 / 60 ? 110 : size, `stored ${size} is kept only when drawable`);
    assert.deepEqual(ctx.bad, [], `stored ${size}`);
    // the same rule holds for a look handed over directly (the gallery's size, an edit)
    cat.setLook({ ...DEFAULT, size });
    assert.equal(cat.S, S, `set ${size}`);
  }
});

// A storage area that holds at most `quota` characters under its one key.
function store(quota) {
  const area = { text: null, calls: 0 };
  area.save = (text) => {
    area.calls++;
    if (text.length > quota) throw Object.assign(new Error('quota exceeded'), { name: 'QuotaExceededError' });
    area.text = text;
  };
  return area;
}

test('saving: a record too big to store gives way to the fields the user chose', () => {
  const huge = 'x'.repeat(3e6);
  // [record, quota, stored fields, unknown fields kept in the look, fields stored at their
  //  default, failures reported, warnings]
  const cases = [
    ['fits whole', { ...DEFAULT, pet: 'Momo', mode: 'dock' }, 1e6, [...Object.keys(DEFAULT), 'pet'], ['pet'], [], 0, 0],
    ['too big', { ...DEFAULT, coat: 'black', pet: huge, more: [1] }, 1e6, Object.keys(DEFAULT), [], [], 0, 1],
    ['a huge mode', { ...DEFAULT, coat: 'black', mode: huge }, 1e6, Object.keys(DEFAULT), [], ['mode'], 0, 1],
    ['a huge mode and field', { ...DEFAULT, eyeL: 'blue', mode: huge, pet: huge }, 1e6, Object.keys(DEFAULT), [], ['mode'], 0, 1],
    ['a huge field, a small mode', { ...DEFAULT, mode: 'dock', pet: huge }, 1e6, Object.keys(DEFAULT), [], [], 0, 1],
    ['too big even bare', { ...DEFAULT, pet: huge }, 10, null, [], [], 1, 0],
    ['no unknown fields', { ...DEFAULT }, 10, null, [], [], 1, 0],
  ];
  const warn = console.warn;
  try {
    for (const [label, record, quota, stored, kept, reset, failures, warnings] of cases) {
      const area = store(quota);
      const look = { ...record };
      const reported = [];
      const warned = [];
      console.warn = (...args) => { warned.push(args.join(' ')); };
      storeLook(look, area.save, (...args) => reported.push(args));
      assert.equal(reported.length, failures, label);
      assert.equal(warned.length, warnings, label);
      assert.deepEqual(Object.keys(look).filter((k) => !Object.hasOwn(DEFAULT, k)), kept, label);
      if (stored) {
        const back = JSON.parse(area.text);
        assert.deepEqual(Object.keys(back), stored, label);
        for (const k of Object.keys(DEFAULT)) {
          assert.equal(back[k], reset.includes(k) ? DEFAULT[k] : record[k], `${label}: ${k}`);
        }
        for (const k of reset) assert.match(warned.join(), new RegExp(k), label);
      } else {
        assert.equal(area.text, null, label);
      }
      // the next edit is stored at the first attempt, and quietly
      if (warnings) {
        look.size = 90;
        const before = area.calls;
        storeLook(look, area.save, (...args) => reported.push(args));
        assert.equal(area.calls - before, 1, label);
        assert.equal(JSON.parse(area.text).size, 90, label);
        assert.equal(warned.length, warnings, label);
      }
    }
  } finally {
    console.warn = warn;
  }
});

test('failures are written once each, however often they recur', () => {
  const lines = [];
  const report = onceEach((...args) => lines.push(args), 3);
  const boom = new Error('boom');
  for (let i = 0; i < 60; i++) report('frame', boom);
  assert.equal(lines.length, 1);
  report('frame', new Error('other'));
  report('look', boom);
  report('frame', 'a thrown text');
  report('frame', 'a thrown text');
  assert.deepEqual(lines.map(([tag, err]) => [tag, String(err)]), [
    ['frame', 'Error: boom'], ['frame', 'Error: other'], ['look', 'Error: boom'], ['frame', 'a thrown text'],
  ]);
  // past the limit the memory starts afresh rather than growing
  report('frame', boom);
  assert.equal(lines.length, 5);
});
