// The controller's pure rules: stored look, ground line, frame step, gallery address, the wand's
// string and lure, the bowl's placement and the petting rule.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  DEFAULT, OPTS, LABEL, GALLERY_LOOKS, SEG, readLook, groundLine, frameStep, parseGallery, isPose,
  makeWorld, makeRope, bunchRope, stepRope, trackLure, placeBowl, isPetting,
} from '../../web/src/main.js';
import { COATS, EYES } from '../../web/src/draw.js';
import { COAT } from '../../web/src/sprites.js';

const LOOK_FIELDS = ['coat', 'pattern', 'hair', 'ears', 'legs', 'face', 'eyeL', 'eyeR', 'size', 'mode'];

function withRandom(values, fn) {
  const real = Math.random;
  let i = 0;
  Math.random = () => values[i++];
  try { return fn(); } finally { Math.random = real; }
}

test('importing the controller in node starts nothing', () => {
  assert.equal(typeof document, 'undefined');
  assert.deepEqual(Object.keys(DEFAULT), LOOK_FIELDS);
});

test('editor tables cover every choice field in order, with a label each', () => {
  assert.deepEqual(Object.keys(OPTS), LOOK_FIELDS.slice(0, 8));
  assert.deepEqual(Object.keys(LABEL), LOOK_FIELDS.slice(0, 8));
  for (const [field, choices] of Object.entries(OPTS)) {
    assert.ok(choices.some(([v]) => v === DEFAULT[field]), `${field} offers its default`);
  }
  assert.deepEqual(OPTS.eyeR, OPTS.eyeL);
});

test('every coat and eye colour the editor offers is coloured by both renderers, and no other', () => {
  const values = (field) => OPTS[field].map(([v]) => v);
  assert.deepEqual(Object.keys(COATS), values('coat'), 'shape palettes');
  assert.deepEqual(Object.keys(COAT), values('coat'), 'tint multipliers');
  assert.deepEqual(Object.keys(EYES), values('eyeL'), 'iris colours');
});

test('stored look: anything unreadable or not an object gives the default look', () => {
  for (const text of [null, undefined, '', 'not json', '{"coat":', '[]', '["black"]', 'null', '5', '"black"', 'true']) {
    assert.deepEqual(readLook(text), DEFAULT, JSON.stringify(text));
  }
});

test('stored look: fields lay over the default, odd values stay, wrong types fall back', () => {
  const cases = [
    ['{"coat":"black"}', { coat: 'black' }],
    ['{"coat":"purple","eyeL":"violet"}', { coat: 'purple', eyeL: 'violet' }],
    ['{"size":300}', { size: 300 }],
    ['{"size":60.5,"mode":"free"}', { size: 60.5, mode: 'free' }],
    ['{"coat":5,"hair":null,"ears":{},"legs":["short"],"face":true}', {}],
    ['{"size":"150"}', {}],
    ['{"size":0}', {}],
    ['{"size":-40}', {}],
    ['{"size":1e999}', {}],
    ['{"size":null,"mode":7}', {}],
  ];
  for (const [text, diff] of cases) {
    assert.deepEqual(readLook(text), { ...DEFAULT, ...diff }, text);
  }
});

test('stored look: unknown fields survive and are stored after the look fields', () => {
  const look = readLook('{"zzz":[1,2],"coat":"gray","__proto__":{"coat":"black"},"size":90}');
  assert.equal(look.coat, 'gray');
  assert.equal(Object.getPrototypeOf(look), Object.prototype);
  assert.deepEqual(Object.keys(look), [...LOOK_FIELDS, 'zzz', '__proto__']);
  const again = JSON.parse(JSON.stringify(look));
  assert.deepEqual(again.zzz, [1, 2]);
  assert.deepEqual(Object.getOwnPropertyDescriptor(again, '__proto__').value, { coat: 'black' });
  assert.equal(again.size, 90);
});

test('stored look: the record read is a fresh copy, never DEFAULT itself', () => {
  const look = readLook(null);
  look.coat = 'black';
  assert.equal(DEFAULT.coat, 'white');
});

test('ground line: fake taskbar in a browser, window bottom or taskbarTop in the host', () => {
  const world = { ...makeWorld(), height: 700 };
  const cases = [
    [null, 652],
    [{ taskbarTop: null }, 700],
    [{ taskbarTop: undefined }, 700],
    [{}, 700],
    [{ taskbarTop: 0 }, 0],
    [{ taskbarTop: 512 }, 512],
  ];
  for (const [velmo, y] of cases) assert.equal(groundLine(world, velmo), y, JSON.stringify(velmo));
});

test('frame step: seconds since the last frame, at most 0.05, never negative', () => {
  const cases = [[1016, 1000, 0.016], [1050, 1000, 0.05], [6000, 1000, 0.05], [990, 1000, 0], [1000, 1000, 0]];
  for (const [now, prev, dt] of cases) assert.ok(Math.abs(frameStep(now, prev) - dt) < 1e-12, `${now} ${prev}`);
});

test('gallery address: rows, columns and the size of the cats', () => {
  const g = (q) => parseGallery(new URLSearchParams(q));
  const all = g('gallery');
  assert.deepEqual(all.looks, GALLERY_LOOKS.map((over) => ({ ...DEFAULT, ...over, size: 70 })));
  assert.deepEqual(all.poses, ['stand', 'sit', 'loaf', 'belly', 'lie', 'sleep', 'crouch', 'stretch', 'eat', 'groom']);
  assert.deepEqual(all.looks[2], { ...DEFAULT, coat: 'black', pattern: 'tuxedo', hair: 'short', ears: 'up', eyeL: 'green', eyeR: 'green', size: 70 });
  assert.equal(all.looks[4].eyeL, 'blue');
  assert.equal(all.looks[4].eyeR, 'yellow');

  const picked = g('gallery&looks=2,9&poses=sit');
  assert.deepEqual(picked.looks.map((l) => l.coat), ['black', 'white']);
  assert.deepEqual(picked.looks[1], { ...DEFAULT, size: 70 });
  assert.deepEqual(picked.poses, ['sit']);

  // not a number, a fraction, out of range: the default look; empty counts as 0
  const odd = g('looks=x,1.5,-1,5,,3&poses=');
  assert.deepEqual(odd.looks.map((l) => l.coat), ['white', 'white', 'white', 'white', 'white', 'cheese']);
  assert.equal(odd.poses.length, 10);

  assert.equal(g('gs=').looks[0].size, 70);
  assert.equal(g('gs=120').looks[0].size, 120);
  assert.equal(g('gs=0').looks[0].size, 0);
  assert.ok(Number.isNaN(g('gs=big').looks[0].size));
  assert.deepEqual(g('poses=sit,nope,,stand').poses, ['sit', 'nope', '', 'stand']);
});

test('gallery poses: only the dictionary\'s own names count', () => {
  assert.equal(isPose('sit'), true);
  for (const name of ['nope', '', 'constructor', '__proto__', 'toString', 'hasOwnProperty']) {
    assert.equal(isPose(name), false, name);
  }
});

function ropeScene(groundY = 600) {
  const world = { ...makeWorld(), width: 1000, height: groundY + 48, groundY };
  const cat = { x: 500, S: 2, facing: 1, mode: 'idle', headWorld: () => ({ x: 520, y: 560 }), started: [] };
  cat.start = (mode) => { cat.started.push(mode); cat.mode = mode; };
  return { world, cat, rope: makeRope() };
}

const segLengths = (rope) => rope.slice(1).map((p, i) => Math.hypot(p.x - rope[i].x, p.y - rope[i].y));

test('string: fourteen points at the corner; bunching puts them all at rest at the tip', () => {
  const rope = makeRope();
  assert.equal(rope.length, 14);
  assert.ok(rope.every((p) => p.x === 0 && p.y === 0 && p.px === 0 && p.py === 0));
  bunchRope(rope, { x: 300, y: 200 });
  assert.ok(rope.every((p) => p.x === 230 && p.y === 140 && p.px === 230 && p.py === 140));
});

test('string: a bunched string unrolls downwards under gravity and hangs at its rest length', () => {
  const { world, cat, rope } = ropeScene(2000);
  const hand = { x: 300, y: 200 };
  bunchRope(rope, hand);
  stepRope(hand, 1 / 60, rope, world, cat);
  assert.equal(rope[0].x, 230);
  assert.equal(rope[0].y, 140);
  assert.ok(rope.every((p) => Number.isFinite(p.x) && Number.isFinite(p.y)));
  assert.ok(rope[13].y > 140, 'the lure starts to fall');
  // a hand that moves a little, as a real one does, then holds still
  for (let i = 0; i < 600; i++) {
    if (i < 10) hand.x += 2;
    stepRope(hand, 1 / 60, rope, world, cat);
  }
  const lens = segLengths(rope);
  assert.ok(lens.every((d) => Math.abs(d - SEG) < 0.5), lens.join(' '));
  assert.ok(Math.abs(rope[13].x - 250) < 1, 'hangs straight below the tip');
  assert.ok(rope[13].y > 140 + 13 * SEG - 1);
});

test('string: the floor holds it 2 px above the ground line, and friction slows it there', () => {
  const { world, cat, rope } = ropeScene(300);
  const hand = { x: 500, y: 300 }; // tip at 240: 60 px above the floor, the string is 117 px long
  bunchRope(rope, hand);
  for (let i = 0; i < 600; i++) {
    if (i < 10) hand.x += 2;
    stepRope(hand, 1 / 60, rope, world, cat);
  }
  const floor = world.groundY - 2;
  assert.ok(rope.every((p) => p.y <= floor + 0.5), rope.map((p) => p.y.toFixed(1)).join(' '));
  assert.ok(Math.abs(rope[13].y - floor) < 0.5, 'the lure lies on the floor');
  const speed = Math.hypot(rope[13].x - rope[13].px, rope[13].y - rope[13].py);
  assert.ok(speed < 0.05, `comes to rest (${speed})`);
});

test('string: a caught lure is pulled to the mouth, and only until the catch ends', () => {
  const pulled = (caught) => {
    const { world, cat, rope } = ropeScene(2000);
    cat.facing = -1;
    world.now = 5;
    world.caught = caught;
    const hand = { x: 600, y: 540 }; // tip (530, 480); the mouth lies at (504, 572), in reach
    bunchRope(rope, hand);
    for (let i = 0; i < 120; i++) stepRope(hand, 1 / 60, rope, world, cat);
    return Math.hypot(rope[13].x - 504, rope[13].y - 572);
  };
  const free = pulled(null);
  assert.ok(pulled({ until: 6 }) < 3, 'held near the mouth');
  assert.ok(free > 10);
  assert.equal(pulled({ until: 5 }), free, 'a catch that has ended changes nothing');
});

test('lure: moves count from the second frame; play starts unless playing or eating', () => {
  const { world, cat, rope } = ropeScene();
  world.now = 1;
  rope[13].x = 100; rope[13].y = 100;
  trackLure(world, rope, cat);
  assert.deepEqual(world.toy, { x: 100, y: 100 });
  assert.equal(world.toyMoved, -99, 'the first frame only records the lure');
  assert.deepEqual(cat.started, []);

  world.now = 1.02;
  rope[13].x = 101; rope[13].y = 101; // 1.41 px: not a move
  trackLure(world, rope, cat);
  assert.equal(world.toyMoved, -99);

  world.now = 1.04;
  rope[13].y = 103;
  trackLure(world, rope, cat);
  assert.equal(world.toyMoved, 1.04);
  assert.deepEqual(cat.started, ['play']);
  assert.notEqual(world.toy, rope[13], 'the toy is a copy');

  world.now = 1.06;
  rope[13].y = 110;
  trackLure(world, rope, cat);
  assert.deepEqual(cat.started, ['play'], 'a playing cat is not started again');

  cat.mode = 'feed';
  world.now = 1.08;
  rope[13].y = 120;
  trackLure(world, rope, cat);
  assert.deepEqual(cat.started, ['play'], 'an eating cat eats on');

  cat.mode = 'idle';
  world.now = 1.6;
  trackLure(world, rope, cat); // still lure, last move 0.52 s ago
  assert.deepEqual(cat.started, ['play']);
});

test('lure: a wand taken out again within 0.5 s of the last move starts play on its first frame', () => {
  const { world, cat, rope } = ropeScene();
  world.toyMoved = 3;
  world.now = 3.4;
  world.toy = null;
  trackLure(world, rope, cat);
  assert.deepEqual(cat.started, ['play']);
});

test('bowl: 150 to 400 px to a random side, kept 80 px from the edges', () => {
  const cases = [
    // cat x, width, [side draw, distance draw], bowl x
    [500, 1000, [0.2, 0], 350],
    [500, 1000, [0.7, 0], 650],
    [500, 1000, [0.7, 0.999], 899.75],
    [100, 1000, [0.1, 0], 80],
    [100, 1000, [0.1, 0.9], 80],
    [100, 1000, [0.6, 0], 250],
    [100, 1000, [0.6, 0.6], 400],
    [900, 1000, [0.9, 0.5], 920],
    [70, 100, [0.9, 0.5], 80], // narrower than the two margins
    [70, 150, [0.1, 0.5], 80],
  ];
  for (const [catX, width, draws, x] of cases) {
    const bowl = withRandom(draws, () => placeBowl(catX, width, 7.5));
    assert.ok(Math.abs(bowl.x - x) < 1e-9, `${catX} ${width} ${draws}: ${bowl.x}`);
    assert.deepEqual({ ...bowl, x: 0 }, { x: 0, food: 1, done: false, born: 7.5 });
  }
});

test('petting: needs a previous position, no wand, and the pointer within 22 S of the head', () => {
  const cat = { S: 2, headWorld: () => ({ x: 100, y: 50 }) };
  const prev = { x: 0, y: 0 };
  const cases = [
    [{ x: 110, y: 60 }, prev, false, true],
    [{ x: 110, y: 60 }, null, false, false],
    [{ x: 110, y: 60 }, prev, true, false],
    [{ x: 144, y: 50 }, prev, false, false],
    [{ x: 143.9, y: 50 }, prev, false, true],
    [{ x: 100, y: 5 }, prev, false, false],
  ];
  for (const [p, before, wand, pets] of cases) assert.equal(isPetting(p, before, wand, cat), pets, JSON.stringify(p));
});
