import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Cat } from '../../web/src/cat.js';
import { LOOK, makeWorld, script, pose, run, frame } from './helpers/cat-world.js';

const S = 110 / 60;

function bowlAt(x, food = 1) {
  return { x, food, done: false, born: 0 };
}

// Notes every new pose tween as [name, length, time set], the clock running from its making.
function tweenLog(cat) {
  const log = { tweens: [], time: 0, last: cat.tw };
  if (cat.tw) log.tweens.push([cat.poseName, cat.tw.dur, 0]);
  log.note = (dt = 1 / 64) => {
    log.time += dt;
    if (cat.tw && cat.tw !== log.last) log.tweens.push([cat.poseName, cat.tw.dur, log.time]);
    log.last = cat.tw;
  };
  return log;
}

// Frames until the cat is back in "idle", recording every change of the bowl's food and its time.
async function eat(cat, bowl, log = tweenLog(cat), limit = 80) {
  const foods = [bowl.food];
  const chewing = [];
  const bites = [];
  for (let i = 0; i < limit * 64 && cat.mode === 'feed'; i++) {
    await frame(cat);
    log.note();
    if (bowl.food !== foods.at(-1)) { foods.push(bowl.food); chewing.push(cat.st.chew); bites.push(log.time); }
  }
  return { foods, chewing, bites };
}

test('feed: walks to the near side of the bowl, eats it empty in 34 bites, cleans up, marks it done, back to idle', async () => {
  const cases = [
    // cat x, bowl x, side the cat eats from, gait
    [600, 900, 1, 'walk'],
    [600, 300, -1, 'walk'],
    [600, 600, 1, 'walk'], // at the cat's own x counts as on its right: it backs off to the left
    [600, 620, 1, 'walk'], // nearer than 31 units: walks away, then turns to the bowl
    [100, 1150, 1, 'trot'],
  ];
  for (const [x, bx, side, kind] of cases) {
    const cat = pose(new Cat(makeWorld(), LOOK), 'loaf');
    cat.x = x;
    const bowl = bowlAt(bx);
    cat.start('feed', bowl);
    const log = tweenLog(cat);
    let gait = null;
    for (let i = 0; i < 64 * 40 && cat.poseName !== 'eat'; i++) {
      await frame(cat);
      log.note();
      if (cat.gait.target) gait = cat.gait.kind;
    }
    assert.equal(gait, kind, `${x} -> ${bx}`);
    assert.ok(Math.abs(cat.x - (bx - side * 31 * S)) <= 3, `${x} -> ${bx}: at ${cat.x}`);
    assert.equal(cat.facing, side);
    const { foods, chewing, bites } = await eat(cat, bowl, log);
    // up quickly, eat, sit, four licks (1.8 s), groom; then idle's own first tween may follow
    const t = log.tweens.slice(0, 6);
    assert.deepEqual(t.map(([name, dur]) => [name, dur]),
      [['sit', 0.75 / 1.3], ['stand', 0.75 / 1.3], ['eat', 0.6], ['sit', 0.75], ['groom', 0.5], ['sit', 0.5]]);
    assert.ok(Math.abs(t[1][2] - 0.75 / 1.3) <= 1 / 64);
    assert.ok(Math.abs(bites[0] - t[2][2] - 0.85) <= 1 / 64, 'first bite 0.25 s after the eating pose');
    bites.slice(1).forEach((b, i) => assert.ok(Math.abs(b - bites[i] - 0.25) <= 1 / 64, 'a bite every 0.25 s'));
    assert.ok(Math.abs(t[4][2] - t[3][2] - 2.55) <= 1 / 32, 'sits, then licks for 1.8 s');
    assert.equal(foods.length, 35, 'one full bowl is 34 bites');
    foods.forEach((f, i) => assert.ok(Math.abs(f - Math.max(0, 1 - 0.03 * i)) < 1e-9));
    assert.equal(foods.at(-1), 0);
    assert.ok(chewing.slice(0, -1).every((c) => c), 'chews until the last bite');
    assert.equal(cat.st.chew, 0);
    assert.equal(bowl.done, true);
    assert.equal(cat.mode, 'idle');
  }
});

test('feed: an empty bowl gets no bite but the licks and grooming; an edge bowl is eaten from nearer', async () => {
  const cat = pose(new Cat(makeWorld(), LOOK), 'stand');
  const bowl = bowlAt(800, 0);
  cat.start('feed', bowl);
  let tongue = 0, was = false, licksBeforeGroom = 0;
  while (cat.mode === 'feed') {
    await frame(cat);
    if (cat.st.tongue && !was) { tongue++; if (cat.poseName === 'sit') licksBeforeGroom++; }
    was = cat.st.tongue;
    assert.equal(cat.st.chew, 0);
  }
  assert.equal(licksBeforeGroom, 4);
  assert.ok(tongue >= 4 + 5);
  assert.equal(bowl.food, 0);
  assert.equal(bowl.done, true);

  const edge = pose(new Cat(makeWorld(), LOOK), 'stand');
  edge.x = 57;
  edge.start('feed', bowlAt(80, 0.03)); // its approach point lies 23 px from the edge
  for (let i = 0; i < 64 * 30 && edge.poseName !== 'eat'; i++) await frame(edge);
  assert.ok(Math.abs(edge.x - 30 * S) <= 3, `held 30·S inside the window: ${edge.x}`);
  assert.equal(edge.facing, 1);
});

test('feed: a new bowl mid-meal takes the cat to it; the old one is never marked done', async () => {
  const cat = pose(new Cat(makeWorld(), LOOK), 'stand');
  const first = bowlAt(700);
  cat.start('feed', first);
  while (first.food > 0.5) await frame(cat);
  assert.equal(cat.st.chew, 1);
  const second = bowlAt(300);
  cat.start('feed', second);
  assert.equal(cat.st.chew, 0, 'the old routine lowered its flag');
  const left = first.food;
  const { foods } = await eat(cat, second);
  assert.equal(first.food, left);
  assert.equal(first.done, false);
  assert.equal(foods.length, 35);
  assert.equal(second.done, true);
});

// A cat standing at 600 facing right, with a lure dx and h cat units away.
// size 60 makes S 1, so a lure lies exactly on a threshold.
function player(dx, h, { facing = 1, name = 'stand', now = 10, moved = now, size = LOOK.size } = {}) {
  const world = makeWorld({ now, toyMoved: moved });
  const cat = pose(new Cat(world, { ...LOOK, size }), name);
  cat.facing = cat.flip = facing;
  world.toy = { x: 600 + dx * cat.S, y: world.groundY - h * cat.S };
  return cat;
}

test('play: each pass approaches, pounces, swats or watches by the lure\'s distance and height', async () => {
  const cases = [
    // dx, h, facing, what the first pass does
    [100, 10, 1, 'walk'],
    [-200, 10, -1, 'trot'],
    [50, 10, 1, 'crouch 0.35'],
    [21, 39.9, 1, 'crouch 0.35'],
    [20, 10, 1, 'sit 0.35'],
    [30, 60, 1, 'sit 0.35'],
    [-10, 10, -1, 'sit 0.35'],
    [60, 60, 1, 'sit 0.4'],
    [10, 100, 1, 'sit 0.4'],
    [0, 200, -1, 'sit 0.4'], // straight above: keeps its facing
    [50, 10, -1, 'turn'],
    [60, 60, 1, 'wait 0.3', 'sit'], // already sitting: watches without a new tween
    // exactly on the thresholds (S 1)
    [75, 10, 1, 'crouch 0.35', 'stand', 60], // 75 away is not yet an approach
    [20, 10, 1, 'sit 0.35', 'stand', 60], // within 20: swats, not a pounce
    [45, 40, 1, 'sit 0.4', 'stand', 60], // 40 high and 45 away: watching
    [44, 95, 1, 'sit 0.4', 'stand', 60], // 95 high: watching, not swatting
  ];
  for (const [dx, h, facing, want, name, size] of cases) {
    const cat = player(dx, h, { facing, name, size });
    cat.start('play');
    const label = `${dx} ${h} ${facing}`;
    assert.equal(cat.mode, 'play', label);
    assert.equal(cat.P.pupil, 1, label);
    if (want === 'walk' || want === 'trot') {
      assert.equal(cat.gait.kind, want, label);
      assert.equal(cat.gait.stopDist, 12 * cat.S);
      const lure = cat.world.toy.x;
      assert.ok(Math.abs(cat.gait.target() - (lure - Math.sign(dx) * 45 * cat.S)) < 1e-9, label);
      cat.world.toy = { x: lure + 100, y: cat.world.toy.y };
      assert.ok(Math.abs(cat.gait.target() - (lure + 100 - Math.sign(dx) * 45 * cat.S)) < 1e-9, 'follows the lure');
      cat.world.toy = null;
      assert.equal(cat.gait.target(), cat.x, 'a vanished lure ends the walk');
    } else if (want === 'turn') {
      assert.equal(cat.facing, 1, label);
      assert.deepEqual(cat.timers.map((w) => w.t), [0.28]);
    } else if (want === 'wait 0.3') {
      assert.equal(cat.tw, null, label);
      assert.deepEqual(cat.timers.map((w) => w.t), [0.3], label);
    } else {
      assert.equal(`${cat.poseName} ${cat.tw.dur}`, want, label);
      assert.equal(cat.facing, facing, label);
    }
  }
});

test('play: from a low pose it stands up quickly first', async () => {
  const cat = player(50, 10, { name: 'loaf' });
  cat.start('play');
  assert.equal(cat.P.pupil, 1);
  assert.equal(cat.poseName, 'sit');
  assert.equal(cat.tw.dur, 0.75 / 1.6);
});

test('play: ends with idle when the lure is gone or still for more than 5 s', () => {
  for (const [moved, toy, mode] of [[5, true, 'play'], [4.99, true, 'idle'], [10, false, 'idle']]) {
    const cat = player(60, 60, { now: 10, moved });
    if (!toy) cat.world.toy = null;
    const undo = script([0.6]); // idle: sit and pause
    try { cat.start('play'); } finally { undo(); }
    assert.equal(cat.mode, mode, `moved at ${moved}, lure ${toy}`);
  }
});

test('pounce: wiggle, a jump that lands near the lure, the catch that holds it in the mouth, then sit', async () => {
  const cases = [
    // dx, h, where the lure goes while the cat is in the air, caught
    [50, 10, 0, true],
    [50, 35, 0, false], // too high to catch
    [50, 10, 100, false], // snatched away
  ];
  for (const [dx, h, away, caught] of cases) {
    const cat = player(dx, h);
    cat.nextBlink = Infinity;
    const undo = script([0]); // wiggle 0.5 s
    const world = cat.world;
    // every new tween, and the catch record as it is made
    const tweens = [];
    let last = null, catchAt = null;
    const note = () => {
      if (cat.tw && cat.tw !== last) tweens.push(`${cat.poseName} ${cat.tw.dur}`);
      last = cat.tw;
      if (world.caught && !catchAt) catchAt = { now: world.now, until: world.caught.until, purr: cat.st.purr };
    };
    try {
      cat.start('play');
      note();
      await run(cat, 0.4, 1 / 64, () => { world.toyMoved = world.now; note(); });
      assert.equal(cat.st.wiggle, 1);
      const x0 = cat.x;
      await run(cat, 0.5, 1 / 64, () => { world.toyMoved = world.now; note(); return cat.air === 0; });
      assert.equal(cat.st.wiggle, 0);
      assert.deepEqual([cat.air, cat.vy], [0.01, 95], 'launched');
      assert.ok(Math.abs(cat.vx - (world.toy.x - x0 - 22 * S) / 0.5) < 1e-9);
      assert.equal(cat.poseName, 'pounce');
      world.toy = { x: world.toy.x + away * S, y: world.toy.y };
      let top = 0;
      while (cat.air > 0) { await frame(cat); note(); top = Math.max(top, cat.air); world.toyMoved = world.now; }
      assert.ok(top > 15 && top < 18);
      await run(cat, 0.1, 1 / 64, () => { world.toyMoved = world.now; note(); });
      assert.equal(cat.vx, 0);
      assert.equal(cat.poseName, 'crouch');
      await run(cat, 0.15, 1 / 64, () => { world.toyMoved = world.now; note(); });
      if (caught) {
        assert.ok(catchAt, 'caught');
        assert.equal(catchAt.until, catchAt.now + 1.2);
        assert.equal(catchAt.purr, 0.6);
        await run(cat, 1.2, 1 / 64, () => { world.toyMoved = world.now; note(); });
        assert.equal(cat.st.purr, 0);
      } else {
        assert.equal(world.caught, null);
        assert.equal(cat.st.purr, 0);
      }
      assert.equal(cat.poseName, 'sit');
      assert.deepEqual(tweens, ['crouch 0.35', 'pounce 0.15', 'crouch 0.18', 'sit 0.4']);
    } finally { undo(); }
  }
});

test('pounce: a lure that slips behind during the wiggle makes a backward jump; putting the wand down lets it land', async () => {
  const cat = player(50, 10);
  const world = cat.world;
  const undo = script([0.5]);
  try {
    cat.start('play');
    await run(cat, 0.5);
    assert.equal(cat.st.wiggle, 1);
    world.toy = { x: 600 - 60 * S, y: world.toy.y };
    world.toyMoved = world.now;
    await run(cat, 1, 1 / 64, () => cat.air === 0);
  } finally { undo(); }
  assert.ok(cat.air > 0 && cat.vx < 0);
  assert.equal(cat.facing, 1, 'no turn');
  world.toy = null;
  cat.start('idle');
  while (cat.air > 0) await frame(cat);
  assert.ok(cat.x < 600);
  assert.equal(cat.vy, 0);
});

test('swats: 1 to 3, each with the paw out 0.22 s; a stop mid-swat or mid-wiggle lowers the flag', async () => {
  for (const [u, swats] of [[0, 1], [0.5, 2], [0.99, 3]]) {
    const cat = player(10, 10);
    const undo = script([u]);
    let n = 0, was = false, out = 0;
    try {
      cat.start('play');
      const first = cat.tw;
      // one pass: until the next pass sets its own "sit" tween
      await run(cat, 3, 1 / 64, () => {
        if (cat.st.swipe && !was) n++;
        if (cat.st.swipe) out += 1 / 64;
        was = cat.st.swipe;
        return cat.tw === first || cat.tw === null;
      });
    } finally { undo(); }
    assert.equal(n, swats, `u ${u}`);
    assert.ok(Math.abs(out / swats - 0.22) <= 1 / 64);
  }
  // a stop while the paw is out or during the wiggle lowers that flag
  for (const [dx, flag] of [[10, 'swipe'], [50, 'wiggle']]) {
    const cat = player(dx, 10);
    const undo = script([0.5]);
    try {
      cat.start('play');
      await run(cat, 0.4);
    } finally { undo(); }
    assert.equal(cat.st[flag], 1, flag);
    cat.start('idle');
    assert.equal(cat.st[flag], 0, flag);
  }
});
