// Where the cat's behaviour takes it: the poses that must sit before idling, the wander's
// too-near rule in page pixels, where a pounce catches the lure, and where the cat jumps when
// the lure vanishes during the wiggle.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Cat } from '../../web/src/cat.js';
import { LOOK, makeWorld, script, pose, run, frame, trace } from './helpers/cat-world.js';

test('idle: a cat left crouching, pouncing or eating sits down before it decides; any other pose decides at once', async () => {
  // start pose, the pose tweens of the first 2 s when the first decision is a wander to the right
  const cases = [
    ['crouch', ['sit 0.75', 'stand 0.75']],
    ['eat', ['sit 0.75', 'stand 0.75']],
    ['pounce', ['sit 0.75', 'stand 0.75']],
    ['stretch', ['stand 0.95']],
    ['sit', ['stand 0.75']],
    ['stand', []],
  ];
  for (const [from, want] of cases) {
    const cat = pose(new Cat(makeWorld(), LOOK), from);
    cat.nextBlink = Infinity; // blinks draw numbers too
    const undo = script([0.1, 0.75, 0.5]); // wander; 0.2 of the width to the right; walk
    let seen;
    try {
      cat.start('idle');
      seen = await trace(cat, 2);
    } finally { undo(); }
    assert.deepEqual(seen.map(([name, dur]) => `${name} ${+dur.toFixed(4)}`), want, from);
    assert.ok(cat.gait.target, `${from}: walking by now`);
  }
});

test('wander: "too near" and the fallback step are page pixels at every size', async () => {
  // size, first target's offset from the cat (px), the fallback's side draw, target
  const cases = [
    [110, 100, null, 700], // under 80·S but not under 80 px: kept
    [220, 100, null, 700],
    [220, 79, 0.3, 800], // under 80 px: 200 px to the right, not 200·S
    [60, 79, 0.7, 400],
    [220, -79, 0.7, 400],
  ];
  for (const [size, off, side, target] of cases) {
    const cat = pose(new Cat(makeWorld(), { ...LOOK, size }), 'stand');
    const u = (off / (0.4 * 1200) + 1) / 2; // rand(-1, 1) × 0.4 × width = off
    const undo = script([0.1, u, ...(side === null ? [] : [side]), 0.5]);
    try {
      cat.start('idle');
      await run(cat, 0.3); // a turn may come first
    } finally { undo(); }
    assert.ok(cat.gait.target, `size ${size} offset ${off}`);
    assert.ok(Math.abs(cat.gait.target() - target) < 1e-6, `size ${size} offset ${off}: ${cat.gait.target()}`);
  }
});

// A standing cat at 600 with a lure dx cat units away along the screen, h above the ground,
// that has just moved; the cat faces the lure.
function player(dx, h) {
  const world = makeWorld({ now: 10, toyMoved: 10 });
  const cat = pose(new Cat(world, LOOK), 'stand');
  cat.facing = cat.flip = Math.sign(dx);
  cat.nextBlink = Infinity;
  world.toy = { x: 600 + dx * cat.S, y: world.groundY - h * cat.S };
  return cat;
}

// Starts play on a lure 50 units ahead, waits through the crouch and the 0.5 s wiggle (during
// which `during` may move the lure) and stops at the launch.
async function wiggleAndLaunch(dir, during = () => {}) {
  const cat = player(50 * dir, 10);
  const undo = script([0]);
  try {
    cat.start('play');
    await run(cat, 0.4, 1 / 64, () => { cat.world.toyMoved = cat.world.now; });
    assert.equal(cat.st.wiggle, 1);
    during(cat);
    await run(cat, 0.6, 1 / 64, () => cat.air === 0);
  } finally { undo(); }
  assert.ok(cat.air > 0, 'launched');
  return cat;
}

test('pounce: the lure is caught in front of the cat, by its mouth, not under its middle', async () => {
  // facing, lure after landing: units ahead of the cat's x, height; caught
  const cases = [
    [1, 30, 10, true],
    [1, 1, 10, true],
    [1, 59, 10, true],
    [1, -1, 10, false], // just behind the middle
    [1, 61, 10, false],
    [1, 30, 29, true],
    [1, 30, 31, false],
    [-1, 30, 10, true],
    [-1, 1, 10, true],
    [-1, -1, 10, false],
    [-1, -30, 10, false],
  ];
  for (const [facing, ahead, h, caught] of cases) {
    const cat = await wiggleAndLaunch(facing);
    const world = cat.world;
    while (cat.air > 0) { world.toyMoved = world.now; await frame(cat); }
    assert.equal(cat.facing, facing);
    world.toy = { x: cat.x + facing * ahead * cat.S, y: world.groundY - h * cat.S };
    await run(cat, 0.4);
    assert.equal(world.caught !== null, caught, `facing ${facing}, ${ahead} ahead, ${h} high`);
  }
});

test('pounce: a lure that vanishes during the wiggle is jumped at where it was seen', async () => {
  for (const dir of [1, -1]) {
    const cat = await wiggleAndLaunch(dir, (c) => { c.world.toy = null; });
    const S = cat.S;
    // aimed at the lure's last place, less 22 units for the reach, over half a second
    assert.ok(Math.abs(cat.vx - dir * (50 - 22) * S / 0.5) < 1e-9, `dir ${dir}: vx ${cat.vx}`);
    while (cat.air > 0) await frame(cat);
    assert.ok(dir * (cat.x - 600) > 28 * S, `dir ${dir}: landed at ${cat.x}`);
  }
});
