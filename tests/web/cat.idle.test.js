import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Cat } from '../../web/src/cat.js';
import { POSES } from '../../web/src/poses.js';
import { LOOK, makeWorld, script, pose, launch, finish, run, trace } from './helpers/cat-world.js';

// Starts "idle" from a pose with scripted draws and returns the pose tweens it makes.
async function idleFrom(name, draws, seconds, world = makeWorld()) {
  const cat = pose(new Cat(world, LOOK), name);
  const undo = script(draws);
  try {
    cat.start('idle');
    return { cat, seen: await trace(cat, seconds) };
  } finally { undo(); }
}

test('idle: the decision table, from low and from standing poses', async () => {
  const slow = 0.95 / 0.8;
  const cases = [
    // start pose, draws, seconds, expected [pose, tween length, about when]
    ['lie', [0.1, 0], 15.5, [['belly', slow, 0], ['sit', 0.75, slow + 13.92]]], // no draw for "belly": rests 12 s
    ['loaf', [0.1, 0.5, 0], 14, [['belly', slow, 0], ['lie', slow, slow]]],
    ['sleep', [0.5, 0.6, 0], 14, [['belly', slow, 0]]],
    ['belly', [0.2, 0.8, 0], 27, [['sleep', slow, 0]]], // sleeps at least 25 s
    ['belly', [0.2, 0.5, 0], 16, [['lie', slow, 0], ['belly', 0.95, slow + 13.92]]], // 12 s rest, then up
    ['loaf', [0.6, 0.5, 0.75], 6, [['sit', 0.75, 0], ['stand', 0.75, 0.75], ['stretch', 0.9, 1.5], ['stand', 0.8, 3.8]]],
    ['loaf', [0.6, 0.8, 0.75], 3, [['sit', 0.75, 0], ['stand', 0.75, 0.75]]],
    ['stand', [0.4, 0], 4, [['sit', 0.75, 0], ['groom', 0.5, 0.75], ['sit', 0.5, 3.75]]],
    ['stand', [0.6, 0], 5, [['sit', 0.75, 0], ['loaf', 0.75, 4.75]]],
    ['stand', [0.6, 1 - 1e-9], 11, [['sit', 0.75, 0], ['loaf', 0.75, 10.75]]], // sits at most 10 s
    ['stand', [0.8, 0], 3, [['sit', 0.75, 0], ['belly', 0.75, 0.75], ['lie', 0.95, 1.5]]],
    ['stand', [0.8, 0.6], 2, [['sit', 0.75, 0], ['loaf', 0.75, 0.75]]],
    ['pounce', [0.6, 0], 2, [['sit', 0.75, 0], ['sit', 0.75, 0.75]]],
    ['eat', [0.8, 0.3], 2, [['sit', 0.75, 0], ['belly', 0.75, 0.75]]],
  ];
  for (const [from, draws, seconds, want] of cases) {
    const { seen } = await idleFrom(from, draws, seconds);
    const label = `${from} ${draws}: ${JSON.stringify(seen)}`;
    assert.equal(seen.length, want.length, label);
    want.forEach(([name, dur, at], i) => {
      assert.equal(seen[i][0], name, label);
      assert.ok(Math.abs(seen[i][1] - dur) < 1e-9, label);
      assert.ok(Math.abs(seen[i][2] - at) <= 0.1, label); // each wait ends on a frame
    });
  }
});

test('idle: getting up leads into a walk; a standing cat may wander', async () => {
  const { cat } = await idleFrom('loaf', [0.6, 0.8, 0.75, 0.5], 1.6);
  assert.equal(cat.poseName, 'stand');
  assert.ok(cat.gait.target);
  assert.ok(Math.abs(cat.gait.target() - 840) < 1e-9);
});

test('wander: targets within the margins, the ±200 fallback, trot or walk, and the sit afterwards', async () => {
  const cases = [
    // cat x, window width, draws after r, target, gait
    [600, 1200, [0.75, 0.05], 840, 'trot'],
    [600, 1200, [0, 0.5], 600 - 480, 'walk'],
    [600, 1200, [0.5, 0.3, 0.5], 800, 'walk'], // too near: +200
    [600, 1200, [0.5, 0.7, 0.5], 400, 'walk'], // too near: -200
    [600, 1200, [(70 / 480 + 1) / 2, 0.3, 0.5], 800, 'walk'], // 70 px is too near as well
    [1050, 1200, [0.5, 0.3, 0.5], 1200 - 60 * 110 / 60, 'walk'], // +200 held by the margin, 40 px away
    [75, 150, [0.9, 0.5], 110, 'walk'], // a window narrower than 120·S: every target is 60·S
  ];
  for (const [x, width, draws, target, kind] of cases) {
    const cat = pose(new Cat(makeWorld({ width }), LOOK), 'stand');
    cat.x = x;
    const undo = script([0.1, ...draws]);
    try {
      cat.start('idle');
      await run(cat, 0.3); // a turn comes first
    } finally { undo(); }
    assert.ok(cat.gait.target, `${x} ${draws}`);
    assert.ok(Math.abs(cat.gait.target() - target) < 1e-9, `${x} ${draws}: ${cat.gait.target()}`);
    assert.equal(cat.gait.kind, kind);
  }
  // after arriving: with p 0.5 sits ("sit" 0.75 s, then 2 to 6 s), else done at once
  for (const [sit, u, after] of [[0.4, 0, 2.75], [0.4, 0.5, 4.75], [0.6, 0, 0]]) {
    const cat = pose(new Cat(makeWorld(), LOOK), 'stand');
    cat.nextBlink = Infinity; // blinks draw numbers too
    const undo = script([0.75, 0.5, sit, u]);
    try {
      const out = launch(cat, (tok) => cat.wander(tok));
      const n = await finish(cat, out);
      assert.ok(Math.abs(cat.x - 840) <= 4);
      assert.equal(cat.poseName, after ? 'sit' : 'stand');
      const walk = (840 - 600) / (24 * 110 / 60); // at full weight
      assert.ok(Math.abs(n / 64 - walk - after) < 0.3, `${n / 64}`);
    } finally { undo(); }
  }
});

test('rest: at least its length, less than 7 s over, plus 1.9 s per yawn', async () => {
  const cases = [
    // seconds, draws (d, yawn?) ..., expected length
    [5, [0, 0.5, 0, 0.5], 6],
    [5, [0, 0.1, 0, 0.5], 7.9],
    [6, [0.75, 0.5], 6],
    [3.5, [1 - 1e-9, 0.5], 7],
  ];
  for (const [sec, draws, length] of cases) {
    const cat = pose(new Cat(makeWorld(), LOOK), 'loaf');
    cat.nextBlink = Infinity; // blinks draw numbers too
    const undo = script(draws);
    try {
      const out = launch(cat, (tok) => cat.rest(tok, sec));
      const n = await finish(cat, out);
      assert.ok(Math.abs(n / 64 - length) <= 1 / 32, `${sec} ${draws}: ${n / 64}`);
      assert.equal(cat.poseName, 'loaf');
    } finally { undo(); }
  }
});

test('yawn: opens the mouth and lifts the head without changing poseName, then back to a fresh pose', async () => {
  const cat = pose(new Cat(makeWorld(), LOOK), 'sleep');
  const sleep = POSES.sleep(cat.m);
  const out = launch(cat, (tok) => cat.yawn(tok));
  assert.equal(cat.poseName, 'sleep');
  await run(cat, 1);
  assert.equal(cat.poseName, 'sleep');
  assert.equal(cat.P.mouth, 1);
  assert.equal(cat.P.eye, 0);
  assert.ok(Math.abs(cat.P.neck - (sleep.neck + 0.25)) < 1e-12);
  const n = await finish(cat, out);
  assert.ok(Math.abs(1 + n / 64 - 1.9) <= 1 / 32);
  assert.deepEqual(cat.P, sleep);
  assert.equal(cat.tw, null);
});

test('groom: 5 to 9 licks, from sit back to sit', async () => {
  for (const [u, licks] of [[0, 5], [0.5, 7], [0.999, 9]]) {
    const cat = pose(new Cat(makeWorld(), LOOK), 'sit');
    const undo = script([u]);
    let outs = 0, was = false;
    try {
      const out = launch(cat, (tok) => cat.groom(tok));
      while (!out.done) {
        await run(cat, 1 / 64);
        if (cat.st.tongue && !was) outs++;
        was = cat.st.tongue;
      }
    } finally { undo(); }
    assert.equal(outs, licks);
    assert.equal(cat.poseName, 'sit');
  }
});

test('groom: a stop while the tongue is out puts it away', async () => {
  const cat = pose(new Cat(makeWorld(), LOOK), 'sit');
  launch(cat, (tok) => cat.groom(tok));
  await run(cat, 5, 1 / 64, (c) => !c.st.tongue);
  assert.equal(cat.st.tongue, true);
  cat.start('idle');
  assert.equal(cat.st.tongue, false);
});
