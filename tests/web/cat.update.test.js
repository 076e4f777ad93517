import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Cat } from '../../web/src/cat.js';
import { POSES } from '../../web/src/poses.js';
import { LOOK, makeWorld, script, freeze } from './helpers/cat-world.js';

const LEGS = ['fn', 'ff', 'hn', 'hf'];
const near = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps;
const SF = { walk: 0.62, trot: 0.45 };
const OFF = { walk: { fn: 0.25, ff: 0.75, hn: 0, hf: 0.5 }, trot: { fn: 0.5, ff: 0.04, hn: 0, hf: 0.54 } };

function standing(over = {}, look = {}) {
  return freeze(new Cat(makeWorld(over), { ...LOOK, ...look }), 'stand');
}

test('gait: at full weight every stance foot keeps its place on the ground while the body moves', () => {
  for (const kind of ['walk', 'trot']) {
    for (const legs of ['normal', 'short']) {
      for (const dir of [1, -1]) {
        const cat = standing({ width: 6000 }, { legs });
        cat.x = 3000;
        cat.facing = cat.flip = dir;
        Object.assign(cat.gait, { kind, target: () => 3000 + dir * 2500, stopDist: 4 });
        const dt = 1 / 60;
        for (let i = 0; i < 30; i++) cat.update(dt); // weight reaches 1 in 0.25 s
        assert.equal(cat.gait.w, 1);
        const at = (leg) => ({ x: cat.x + cat.drawP[leg + 'x'] * cat.S * cat.facing, y: cat.drawP[leg + 'y'] });
        const inStance = (leg) => (cat.gait.phase + OFF[kind][leg]) % 1 < SF[kind];
        let checked = 0;
        const lift = { fn: 0, ff: 0, hn: 0, hf: 0 };
        let before = Object.fromEntries(LEGS.map((l) => [l, inStance(l) && at(l)]));
        const x0 = cat.x;
        for (let i = 0; i < 240; i++) {
          cat.update(dt);
          for (const leg of LEGS) {
            lift[leg] = Math.max(lift[leg], -cat.drawP[leg + 'y']);
            const now = inStance(leg) && at(leg);
            if (now) assert.equal(now.y, 0, `${kind} ${legs} ${leg} on the ground`);
            if (now && before[leg]) {
              assert.ok(Math.abs(now.x - before[leg].x) < 0.01, `${kind} ${legs} dir ${dir} ${leg} slid ${now.x - before[leg].x}`);
              checked++;
            }
            before[leg] = now;
          }
        }
        assert.ok(checked > 400);
        const L = cat.m.L;
        for (const leg of LEGS) {
          const want = (leg[0] === 'f' ? 0.26 : 0.2) * L; // the swing's highest lift
          assert.ok(lift[leg] <= want + 1e-9 && lift[leg] > want * 0.97, `${kind} ${legs} ${leg} lift ${lift[leg]}`);
        }
        assert.ok(dir * (cat.x - x0) > 100, 'the body moved');
      }
    }
  }
});

test('gait: turn rule, backwards approach within 30·S, clamped target and arrival', () => {
  const cases = [
    // target offset in units of S, expected facing after one frame
    [-20, 1],
    [-30, 1],
    [-31, -1],
    [40, 1],
  ];
  for (const [off, facing] of cases) {
    const cat = standing();
    cat.gait.target = () => 600 + off * cat.S;
    cat.gait.stopDist = 4;
    cat.update(0.1);
    assert.equal(cat.facing, facing, `target ${off}·S`);
    // the first step uses the weight from before it rises, so only the creep of 0.001 px
    assert.ok(near(cat.x, 600 + Math.sign(off) * 0.001), `target ${off}·S: x ${cat.x}`);
    assert.ok(near(cat.gait.w, 0.4));
  }
  // a target exactly the stop distance away is reached where the cat stands
  const there = standing();
  Object.assign(there.gait, { target: () => 604, stopDist: 4 });
  there.update(1 / 60);
  assert.deepEqual([there.gait.target, there.x], [null, 600]);
  // a target past the window's edge is held 30·S inside it; arrival drops it in that frame
  const cat = standing({ width: 800 });
  Object.assign(cat.gait, { target: () => 5000, stopDist: 4, kind: 'trot' });
  let frames = 0;
  while (cat.gait.target && frames < 2000) { cat.update(1 / 60); frames++; }
  assert.equal(cat.gait.target, null);
  assert.ok(Math.abs(cat.x - (800 - 30 * cat.S)) <= 4);
  // the weight runs down in 0.2 s while the phase still turns
  const phase = cat.gait.phase;
  cat.update(0.1);
  assert.ok(cat.gait.w > 0 && cat.gait.phase !== phase);
  cat.update(0.1);
  assert.equal(cat.gait.w, 0);
});

test('jump: a launch at 95 units/s rises about 17 units, lands after about 43 frames, inside the window', () => {
  for (const [x, vx, lo, hi] of [[600, 0, 600, 600], [60, -400, 20, 20], [1150, 400, 1180, 1180]]) {
    const cat = standing();
    cat.x = x;
    Object.assign(cat, { air: 0.01, vy: 95, vx });
    let top = 0, frames = 0;
    while (cat.air > 0) {
      cat.update(1 / 60);
      top = Math.max(top, cat.st.air);
      frames++;
      assert.ok(cat.x >= 20 && cat.x <= 1180);
    }
    assert.ok(Math.abs(top - 17) < 0.5, `top ${top}`); // 17.36 unstepped
    assert.ok(frames >= 42 && frames <= 44, `frames ${frames}`);
    assert.deepEqual([cat.air, cat.vy, cat.st.air], [0, 0, 0]);
    assert.ok(cat.x >= lo && cat.x <= hi, `x ${cat.x}`);
  }
});

test('blinking: first at 2 s, shut for about 0.12 s, the next after 2.5 to 6 s', () => {
  const cat = standing();
  const dt = 1 / 64;
  const shut = [];
  const undo = script([0, 1 - 1e-12]);
  try {
    for (let i = 1; i <= 64 * 12; i++) {
      cat.update(dt);
      if (cat.st.blink === 0 && (shut.length === 0 || shut.at(-1)[1] !== i - 1)) shut.push([i, i]);
      else if (cat.st.blink === 0) shut.at(-1)[1] = i;
    }
  } finally { undo(); }
  // frames are 1/64 s: shut from just after 2 s for 7 frames (0.109 s), then again 2.5 s later, then 6 s later
  const t = shut.map(([a, b]) => [a / 64, (b - a + 1) / 64]);
  assert.equal(t.length, 3);
  assert.equal(t[0][0], 129 / 64);
  assert.equal(t[0][1], 7 / 64);
  assert.ok(Math.abs(t[1][0] - (136 / 64 + 2.5)) <= 1 / 64);
  assert.ok(Math.abs(t[2][0] - (t[1][0] + t[1][1] + 6)) <= 1 / 64, JSON.stringify(t));
});

test('gaze: turns to a pointer within 600 px, drifts back for one farther off, holds without one', () => {
  const cat = standing();
  cat.update(0);
  const hw = cat.headWorld();
  const at = (dx, dy) => { cat.world.mouse = { x: hw.x + dx, y: hw.y + dy }; for (let i = 0; i < 120; i++) cat.update(1 / 60); };
  at(300, 0);
  assert.ok(Math.abs(cat.st.look.x - 1) < 1e-3 && Math.abs(cat.st.look.y) < 1e-3);
  at(0, -400); // above: eyes up, nose up
  assert.ok(Math.abs(cat.st.look.y + 0.8) < 1e-3);
  assert.ok(Math.abs(cat.drawP.tilt - (POSES.stand(cat.m).tilt + 0.25 * 0.5)) < 1e-9);
  at(0, 400); // below: eyes down, nose down by less
  assert.ok(Math.abs(cat.st.look.y - 0.8) < 1e-3);
  assert.ok(Math.abs(cat.drawP.tilt - (POSES.stand(cat.m).tilt - 0.25 * 0.4)) < 1e-9);
  for (const far of [600, 900]) {
    at(300, 0);
    at(far, 0);
    assert.ok(Math.abs(cat.st.look.x) < 1e-3, `pointer ${far} px away`);
  }
  at(300, 0);
  cat.world.mouse = null;
  for (let i = 0; i < 60; i++) cat.update(1 / 60);
  assert.ok(Math.abs(cat.st.look.x - 1) < 1e-3, 'holds');
  // facing left, a pointer on the left is ahead
  cat.facing = cat.flip = -1;
  cat.update(0);
  at(-300, 0);
  assert.ok(cat.st.look.x > 0.99);
  // in play the lure, not the pointer, is watched
  cat.mode = 'play';
  cat.world.toy = { x: hw.x + 300, y: hw.y };
  at(-300, 0);
  assert.ok(cat.st.look.x < -0.99);
});

test('purring: petting raises it by 2/s to 1, without it falls by 1/s; above 0.2 it narrows the eyes and tilts the head', () => {
  const cat = standing();
  cat.world.petting = true;
  cat.update(0.25);
  assert.equal(cat.st.purr, 0.5);
  assert.equal(cat.drawP.eye, 0.15 + 0.8 * 0.5);
  cat.update(0.25); cat.update(0.25);
  assert.equal(cat.st.purr, 1);
  assert.equal(cat.drawP.eye, 0.15);
  assert.equal(cat.drawP.ear, 0.1);
  cat.world.petting = false;
  cat.update(0.5);
  assert.equal(cat.st.purr, 0.5);
  cat.update(0.25); cat.update(0.125);
  assert.equal(cat.st.purr, 0.125);
  assert.equal(cat.drawP.eye, POSES.stand(cat.m).eye);
  assert.equal(cat.drawP.tilt, POSES.stand(cat.m).tilt);
  cat.update(0.5);
  assert.equal(cat.st.purr, 0);
});

test('the layers: play mode, chewing, grooming paw, swat reach, and dt 0 that moves nothing', () => {
  const cat = standing();
  cat.update(1 / 60);
  assert.equal(cat.drawP._tailWave, 0.06);
  const lying = freeze(new Cat(makeWorld(), LOOK), 'loaf');
  lying.update(1 / 60);
  assert.equal(lying.drawP._tailWave, 0.025);
  cat.mode = 'play';
  cat.update(1 / 60);
  assert.equal(cat.drawP._tailWave, 0.12);
  assert.equal(cat.drawP.pupil, 0.95);
  assert.equal(cat.P.pupil, 0.3, 'layers never touch P');

  // a swat reaches for the lure, as far as the leg allows
  cat.st.swipe = 1;
  cat.world.toy = { x: cat.x + 30 * cat.S, y: cat.world.groundY - 20 * cat.S };
  cat.update(0);
  const root = cat.rig.B.rootF;
  assert.ok(Math.abs(cat.drawP.fnx - 30) < 1e-9 && Math.abs(cat.drawP.fny + 20) < 1e-9);
  cat.world.toy = { x: cat.x + 300 * cat.S, y: cat.world.groundY - 20 * cat.S };
  cat.update(0);
  const reach = Math.hypot(cat.drawP.fnx - root.x, cat.drawP.fny - root.y);
  assert.ok(Math.abs(reach - 0.98 * 31) < 1e-9);
  cat.st.swipe = 0;

  const sitter = freeze(new Cat(makeWorld(), LOOK), 'groom');
  sitter.st.chew = 1;
  sitter.update(0.1);
  assert.ok(Math.abs(sitter.drawP.fnx - (sitter.rig.head.x + 4)) < 1e-9, 'paw at the mouth');
  assert.ok(sitter.drawP.mouth >= 0.15);

  // gallery: dt 0 keeps clock, blink countdown, purr and weight; the ear twitches at time 0
  const still = freeze(new Cat(makeWorld(), LOOK), 'sit');
  still.st.purr = 0.5;
  still.update(0);
  still.update(0);
  assert.deepEqual([still.st.t, still.nextBlink, still.st.purr, still.gait.w, still.st.earTwitch], [0, 2, 0.5, 0, true]);
});
