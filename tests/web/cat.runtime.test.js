import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Cat, ease, clamp, rand, pick } from '../../web/src/cat.js';
import { POSES } from '../../web/src/poses.js';
import { metrics } from '../../web/src/rig.js';
import { fakeCtx } from './helpers/fake-ctx.js';
import { LOOK, makeWorld, settle, frame, run, script, pose, launch, finish, trace } from './helpers/cat-world.js';

const near = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps;

test('small functions', () => {
  assert.deepEqual([0, 0.25, 0.5, 0.75, 1].map(ease), [0, 0.125, 0.5, 0.875, 1]);
  assert.deepEqual([clamp(-1, 0, 2), clamp(3, 0, 2), clamp(5, 10, 2)], [0, 2, 10]);
  const undo = script([0, 0.5, 0.999]);
  try {
    assert.equal(rand(2, 6), 2);
    assert.equal(rand(2, 6), 4);
    assert.equal(pick(['a', 'b', 'c']), 'c');
  } finally { undo(); }
});

test('a new cat is in "loaf", already tweening towards its first choice', () => {
  const world = makeWorld();
  const undo = script([0.9]); // low pose, r >= 0.55: gets up
  try {
    const cat = new Cat(world, LOOK);
    assert.equal(cat.x, 600);
    assert.equal(cat.S, 110 / 60);
    assert.equal(cat.mode, 'idle');
    assert.equal(cat.poseName, 'sit');
    assert.deepEqual(cat.tw.from, POSES.loaf(cat.m));
    assert.equal(cat.tw.dur, 0.75);
    assert.equal(cat.timers.length, 1);
    assert.deepEqual(cat.headWorld(), { x: 600, y: 652 });
  } finally { undo(); }
});

test('setLook snaps to the current pose in the new measures; size 0 or not a number counts as 110', async () => {
  const cat = new Cat(makeWorld(), LOOK);
  await frame(cat);
  assert.ok(cat.tw);
  const name = cat.poseName;
  const waits = cat.timers.length;
  cat.setLook({ ...LOOK, legs: 'short', size: 0 });
  assert.equal(cat.tw, null);
  assert.equal(cat.poseName, name);
  assert.deepEqual(cat.P, POSES[name](metrics({ legs: 'short' })));
  assert.equal(cat.S, 110 / 60);
  assert.equal(cat.timers.length, waits, 'the routine waits on');
  for (const [size, S] of [[60, 1], [220, 220 / 60], ['big', 110 / 60], [NaN, 110 / 60]]) {
    cat.setLook({ ...LOOK, size });
    assert.equal(cat.S, S);
  }
});

test('start: the old routine stops at its wait and lowers its flag; the new one has made its first tween and wait', async () => {
  const cat = pose(new Cat(makeWorld(), LOOK), 'sit');
  const undo = script([0]); // five licks
  const old = launch(cat, (tok) => cat.groom(tok));
  undo();
  await run(cat, 0.6); // tongue out during the first lick
  assert.equal(cat.st.tongue, true);
  assert.equal(cat.poseName, 'groom');

  const undo2 = script([0.6]); // from "groom": sit, then a pause
  try { cat.start('idle'); } finally { undo2(); }
  assert.ok(old.error && !(old.error instanceof Error), 'cancelled inside start');
  assert.equal(cat.st.tongue, false);
  assert.equal(cat.poseName, 'sit');
  assert.equal(cat.tw.dur, 0.75);
  assert.equal(cat.tw.t, 0);
  assert.deepEqual(cat.timers.map((w) => w.t), [0.75]);
  // the old routine's last step (back to "sit" over 0.5 s) never runs
  const seen = await trace(cat, 3);
  assert.ok(seen.every(([, dur]) => dur !== 0.5), JSON.stringify(seen));
});

test('a routine that must walk first sets its walk inside start, with no frame lost', () => {
  const cat = pose(new Cat(makeWorld(), LOOK), 'stand');
  const undo = script([0.1, 1, 0.5]); // wander to the right, walking
  try { cat.start('idle'); } finally { undo(); }
  assert.ok(cat.gait.target);
  assert.ok(Math.abs(cat.gait.target() - (600 + 0.4 * 1200)) < 1e-9);
  assert.equal(cat.timers.length, 1);
});

test('a failing routine goes to the console and the cat runs nothing until the next start', async (t) => {
  const errors = [];
  t.mock.method(console, 'error', (e) => errors.push(e));
  const cat = new Cat(makeWorld(), LOOK);
  cat.start('feed'); // no bowl
  assert.equal(errors.length, 1);
  assert.ok(errors[0] instanceof Error);
  assert.equal(cat.mode, 'feed');
  assert.equal(cat.timers.length, 0);
  await run(cat, 1);
  assert.equal(cat.timers.length, 0);
  launch(cat, function* (tok) { yield* cat.wait(0.1, tok); cat.setPose('nowhere', 1); });
  await run(cat, 0.2);
  assert.equal(errors.length, 2);
  assert.match(String(errors[1].message), /nowhere/);
  cat.start('idle');
  assert.equal(cat.timers.length, 1);
  cat.start('idle'); // a cancellation is never reported
  await settle();
  assert.equal(errors.length, 2);
});

test('a released routine continues after the frame, and counts its next wait from the next frame', async () => {
  const cat = new Cat(makeWorld(), LOOK);
  const log = [];
  launch(cat, function* (tok) {
    yield* cat.wait(0.05, tok); log.push('a1');
    yield* cat.wait(0.5, tok); log.push('a2');
  });
  cat.update(0.05);
  assert.deepEqual(log, [], 'nothing runs inside update');
  assert.equal(cat.timers.length, 0);
  await settle();
  assert.deepEqual(log, ['a1']);
  assert.deepEqual(cat.timers.map((w) => w.t), [0.5]);
  cat.update(0.375); await settle();
  assert.deepEqual(log, ['a1']);
  cat.update(0.125); await settle();
  assert.deepEqual(log, ['a1', 'a2']);
});

test('waits: exactly 0 left is due; 0 s goes with the next update even at dt 0; same-frame releases keep their order', async () => {
  const cat = new Cat(makeWorld(), LOOK);
  const log = [];
  launch(cat, function* (tok) {
    yield* cat.wait(0, tok); log.push('zero');
    yield* cat.wait(0.5, tok); log.push('half');
  });
  cat.update(0);
  assert.deepEqual(log, []);
  await settle();
  assert.deepEqual(log, ['zero']);
  cat.update(0.25); await settle();
  cat.update(0.25); await settle();
  assert.deepEqual(log, ['zero', 'half']);
  // two waits released by one update continue in the order they were made
  const order = [];
  cat.timers.push({ t: 0.1, res: () => queueMicrotask(() => order.push(1)) });
  cat.timers.push({ t: 0.05, res: () => queueMicrotask(() => order.push(2)) });
  cat.update(0.1); await settle();
  assert.deepEqual(order, [1, 2]);
});

test('until: polls every 0.05 s and gives up after the cap; a true condition returns at once', async () => {
  for (const [cap, polls] of [[undefined, 1201], [40, 801], [3, 61]]) {
    const cat = new Cat(makeWorld(), LOOK);
    let asked = 0;
    const out = launch(cat, (tok) => cat.until(() => { asked++; return false; }, tok, cap));
    assert.equal(await finish(cat, out, 0.05), polls, `cap ${cap}`);
    assert.equal(asked, polls, 'the last poll gives up without asking');
  }
  const cat = new Cat(makeWorld(), LOOK);
  const out = launch(cat, (tok) => cat.until(() => true, tok));
  assert.equal(out.done, true);
  assert.equal(cat.timers.length, 0);
});

test('goPose: one tween per route step, 0.75 s into or out of "sit", else 0.95 s, divided by the speed', async () => {
  const cases = [
    ['stand', 'loaf', 1, [['sit', 0.75], ['loaf', 0.75]]],
    ['lie', 'stand', 1, [['belly', 0.95], ['sit', 0.75], ['stand', 0.75]]],
    ['sit', 'sit', 1, [['sit', 0.75]]],
    ['stand', 'stand', 1, [['stand', 0.95]]],
    ['loaf', 'lie', 0.8, [['belly', 0.95 / 0.8], ['lie', 0.95 / 0.8]]],
    ['belly', 'stand', 1.3, [['sit', 0.75 / 1.3], ['stand', 0.75 / 1.3]]],
  ];
  for (const [from, to, speed, want] of cases) {
    const cat = pose(new Cat(makeWorld(), LOOK), from);
    const out = launch(cat, (tok) => cat.goPose(to, tok, speed));
    const seen = [];
    let last = null;
    while (!out.done) {
      if (cat.tw !== last) { seen.push([cat.poseName, cat.tw.dur]); last = cat.tw; }
      await frame(cat);
    }
    assert.deepEqual(seen, want, `${from} -> ${to}`);
    assert.deepEqual(cat.P, POSES[to](cat.m), 'ends exactly in the target pose');
  }
});

test('face: the current direction returns at once; a turn waits 0.28 s while the mirror swings over', async () => {
  const cat = new Cat(makeWorld(), LOOK);
  const same = launch(cat, (tok) => cat.face(1, tok));
  assert.equal(same.done, true);
  const turn = launch(cat, (tok) => cat.face(-1, tok));
  assert.equal(cat.facing, -1);
  assert.deepEqual(cat.timers.map((w) => w.t), [0.28]);
  await frame(cat, 0.05);
  assert.ok(cat.flip < 0 && cat.flip > -1, 'narrows through zero width');
  await frame(cat, 0.25);
  assert.equal(turn.done, true);
});

test('walkTo: stands up first, skips a target within the stop distance, and otherwise walks there', async () => {
  const cat = pose(new Cat(makeWorld(), LOOK), 'loaf');
  const skip = launch(cat, (tok) => cat.walkTo(cat.x - 3.9, tok));
  await finish(cat, skip);
  assert.equal(cat.poseName, 'stand');
  assert.equal(cat.facing, 1, 'no turn');
  assert.equal(cat.gait.target, null);

  const walk = launch(cat, (tok) => cat.walkTo(() => 300, tok, 'trot', 6));
  assert.equal(cat.facing, -1);
  assert.deepEqual(cat.timers.map((w) => w.t), [0.28]);
  await finish(cat, walk);
  assert.equal(cat.gait.target, null);
  assert.equal(cat.gait.kind, 'trot');
  assert.ok(Math.abs(cat.x - 300) <= 6);
});

test('walkTo: after the 40 s cap the routine goes on and the cat keeps walking until a start stops it', async () => {
  const cat = pose(new Cat(makeWorld({ width: 4000 }), LOOK), 'stand');
  cat.x = 100;
  const out = launch(cat, (tok) => cat.walkTo(3900, tok));
  assert.equal(await finish(cat, out, 0.05), 801);
  assert.ok(cat.gait.target, 'still walking');
  const x = cat.x;
  await run(cat, 1, 0.05);
  assert.ok(cat.x > x + 30);
  const undo = script([0.6]); // sit and pause
  try { cat.start('idle'); } finally { undo(); }
  assert.equal(cat.gait.target, null);
});

test('hit: the box is 90·S wide and 81·S (short legs 67·S) tall above the ground plus the jump, its foot 4 px below at any size; edges miss', async () => {
  for (const [legs, size, tall] of [['normal', 60, 81], ['short', 60, 67], ['normal', 220, 81]]) {
    const cat = new Cat(makeWorld(), { ...LOOK, size, legs });
    await frame(cat);
    const g = 652, S = cat.S, label = `${legs} ${size}`;
    assert.equal(cat.hit(600, g), true, label);
    assert.equal(cat.hit(600 - 45 * S, g), false, label);
    assert.equal(cat.hit(600 + 44.9 * S, g), true, label);
    assert.equal(cat.hit(600, g + 4), false, label);
    assert.equal(cat.hit(600, g + 3.9), true, label);
    assert.equal(cat.hit(600, g - tall * S), false, label);
    assert.equal(cat.hit(600, g - tall * S + 0.1), true, label);
    cat.st.air = 10;
    assert.equal(cat.hit(600, g - (tall + 9.9) * S), true, label);
  }
});

test('headWorld follows the drawn mirror and the jump height', async () => {
  const cat = pose(new Cat(makeWorld(), LOOK), 'stand');
  await frame(cat, 0);
  const h = cat.rig.head;
  const S = cat.S;
  assert.ok(near(cat.headWorld().x, 600 + h.x * S));
  assert.ok(near(cat.headWorld().y, 652 + h.y * S));
  cat.facing = -1;
  cat.air = 0.01; cat.vy = 100;
  await frame(cat, 1 / 14); // flip reaches -1 in one step of 1/14 s
  const hw = cat.headWorld();
  assert.equal(cat.flip, -1);
  assert.ok(cat.st.air > 0);
  assert.ok(near(hw.x, 600 - cat.rig.head.x * S));
  assert.ok(near(hw.y, 652 + (cat.rig.head.y - cat.st.air) * S));
  // mid-turn the head is where the narrowed drawing puts it, whichever way the cat now faces
  for (const [facing, flip] of [[-1, 0.5], [1, -0.5], [1, 0]]) {
    Object.assign(cat, { facing, flip });
    await frame(cat, 0);
    assert.ok(near(cat.headWorld().x, 600 + cat.rig.head.x * S * flip), `facing ${facing}, flip ${flip}`);
  }
});

test('draw: origin at (x, ground line), scaled by (S·flip, S); part images only for a set of the look\'s hair with shapes off', async () => {
  // a part set that notes whether the renderer looked into it
  const touched = new Set();
  const spy = (hair) => new Proxy({ hair, imgs: {}, anchors: {}, tinted: new Map() }, {
    get(target, key) { touched.add(hair); return target[key]; },
  });
  const cases = [
    // hair, shapes, part sets present, renderer
    ['long', false, ['short'], 'shapes'],
    ['long', true, ['long', 'short'], 'shapes'],
    ['long', false, ['long'], 'parts'],
    ['short', false, ['long', 'short'], 'parts'],
  ];
  for (const [hair, shapes, sets, want] of cases) {
    touched.clear();
    const world = makeWorld({ shapes, parts: Object.fromEntries(sets.map((h) => [h, spy(h)])) });
    const cat = new Cat(world, { ...LOOK, hair });
    cat.facing = -1;
    await frame(cat, 0.05);
    const ctx = fakeCtx();
    try { cat.draw(ctx); } catch { /* a bare part set may not be drawable */ }
    const label = `${hair} ${shapes} ${sets}`;
    if (want === 'parts') {
      assert.deepEqual([...touched], [hair], label);
    } else {
      assert.equal(touched.size, 0, label);
      assert.ok(ctx.draws.length > 0, label);
      assert.equal(ctx.depth, 0, 'the canvas state is restored');
      assert.deepEqual(ctx.matrix, [1, 0, 0, 1, 0, 0]);
    }
    const first = ctx.calls.findIndex((c) => c.fn === 'scale');
    assert.deepEqual(ctx.calls.slice(first - 1, first + 1).map((c) => [c.fn, ...c.args]),
      [['translate', 600, 652], ['scale', cat.S * cat.flip, cat.S]], label);
    assert.ok(cat.flip < 0 && cat.flip > -1, 'mid-turn: narrowed');
  }
});
