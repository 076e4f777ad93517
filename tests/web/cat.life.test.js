// The per-frame life laid over the pose: each layer read at chosen moments of the cat's clock,
// against the pose without the layers. Frames of dt 0 (as the gallery runs them) keep the
// clock, the gait and the purr where a case puts them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Cat } from '../../web/src/cat.js';
import { LOOK, makeWorld, freeze } from './helpers/cat-world.js';

const PI = Math.PI;
const near = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps;

function still(name, look = {}) {
  return freeze(new Cat(makeWorld(), { ...LOOK, ...look }), name);
}

// One frame of dt 0 at the cat's time t.
function at(cat, t) {
  cat.st.t = t;
  cat.update(0);
  return cat.drawP;
}

test('wiggle, chewing, breathing and the ear twitch: size and rate of each layer', () => {
  // pose, flags, time, expected: "d.key" is drawP minus P, "key" is drawP, "st.key" is the live state
  const cases = [
    ['crouch', { wiggle: 1 }, PI / 44, { 'd.cx': 0.6, 'd.ba': 0.02 }], // sin 22t at its top
    ['crouch', { wiggle: 1 }, 3 * PI / 44, { 'd.cx': -0.6, 'd.ba': -0.02 }],
    ['crouch', { wiggle: 1 }, PI / 22, { 'd.cx': 0, 'd.ba': 0 }],
    ['crouch', { wiggle: 1 }, PI / 18, { 'd.tailCurl': 0.05 }], // sin 9t at its top
    ['crouch', { wiggle: 1 }, PI / 6, { 'd.tailCurl': -0.05 }],
    ['crouch', {}, PI / 44, { 'd.cx': 0, 'd.ba': 0, 'd.tailCurl': 0 }],
    ['eat', { chew: 1 }, PI / 28, { 'd.tilt': 0.06, mouth: 0.3 }], // sin 14t at its top: mouth widest
    ['eat', { chew: 1 }, 3 * PI / 28, { 'd.tilt': -0.06, mouth: 0.15 }], // never shut while chewing
    ['eat', { chew: 1 }, PI / 14, { 'd.tilt': 0, mouth: 0.15 }],
    ['eat', {}, PI / 28, { 'd.tilt': 0, mouth: 0 }],
    // breathing: 3.6 s asleep, 2.8 s otherwise, 0.035 deep
    ['sleep', {}, 0.9, { 'st.breathe': 0.035 }],
    ['sleep', {}, 2.7, { 'st.breathe': -0.035 }],
    ['sleep', {}, 1.8, { 'st.breathe': 0 }],
    ['loaf', {}, 0.7, { 'st.breathe': 0.035 }],
    ['sit', {}, 2.1, { 'st.breathe': -0.035 }],
    ['sit', {}, 1.4, { 'st.breathe': 0 }],
    // ear twitch: the first 0.18 s of every 7.3 s
    ['sit', {}, 0, { 'st.earTwitch': true }],
    ['sit', {}, 0.17, { 'st.earTwitch': true }],
    ['sit', {}, 0.19, { 'st.earTwitch': false }],
    ['sit', {}, 7.29, { 'st.earTwitch': false }],
    ['sit', {}, 7.31, { 'st.earTwitch': true }],
    ['sit', {}, 7.47, { 'st.earTwitch': true }],
    ['sit', {}, 7.49, { 'st.earTwitch': false }],
    ['sit', {}, 14.7, { 'st.earTwitch': true }],
  ];
  for (const [name, flags, t, want] of cases) {
    const cat = still(name);
    Object.assign(cat.st, flags);
    const p = at(cat, t);
    for (const [key, value] of Object.entries(want)) {
      const [kind, k] = key.includes('.') ? key.split('.') : ['', key];
      const got = kind === 'st' ? cat.st[k] : kind === 'd' ? p[k] - cat.P[k] : p[k];
      const label = `${name} ${JSON.stringify(flags)} t ${t.toFixed(4)}: ${key} ${got}`;
      if (typeof value === 'boolean') assert.equal(got, value, label);
      else assert.ok(near(got, value), label);
    }
  }
});

test('paw swat: the near front paw reaches for the lure ahead whichever way the cat faces, and up and forward without one', () => {
  // facing, lure (cat units from the cat along the screen, height) or none, paw in the cat's frame
  const S = 110 / 60;
  const cases = [
    [1, [30, 20], { x: 30, y: -20 }],
    [-1, [-30, 20], { x: 30, y: -20 }], // a cat facing left swats to its left
    [-1, [-15, 35], { x: 15, y: -35 }],
    [1, null, 'up and forward'],
    [-1, null, 'up and forward'],
  ];
  for (const [facing, lure, want] of cases) {
    const cat = still('sit');
    cat.facing = cat.flip = facing;
    const W = cat.world;
    W.toy = lure && { x: cat.x + lure[0] * S, y: W.groundY - lure[1] * S };
    cat.st.swipe = 1;
    const p = at(cat, 0);
    const root = cat.rig.B.rootF;
    const paw = want === 'up and forward' ? { x: root.x + 20, y: root.y - 12 } : want;
    const label = `facing ${facing}, lure ${lure}: paw (${p.fnx}, ${p.fny})`;
    assert.ok(near(p.fnx, paw.x) && near(p.fny, paw.y), label);
    cat.st.swipe = 0;
    const rest = at(cat, 0);
    assert.deepEqual([rest.fnx, rest.fny], [cat.P.fnx, cat.P.fny], 'no swat, no reach');
  }
});

test('grooming paw: at the mouth, rubbing 1.5 up and down, only in "groom" and only once no tween runs', () => {
  // pose, tween towards it running, time, paw minus head (or "pose": the pose's own paw)
  const cases = [
    ['groom', false, PI / 18, { x: 4, y: 10.5 }],
    ['groom', false, PI / 6, { x: 4, y: 7.5 }],
    ['groom', false, PI / 9, { x: 4, y: 9 }],
    ['groom', true, PI / 18, 'pose'],
    ['sit', false, PI / 18, 'pose'],
  ];
  for (const [name, tweening, t, want] of cases) {
    const cat = still(tweening ? 'sit' : name);
    if (tweening) {
      cat.setPose(name, 0.5);
      cat.st.t = t - 0.1;
      cat.update(0.1);
    } else {
      at(cat, t);
    }
    const p = cat.drawP, head = cat.rig.head;
    const label = `${name} tween ${tweening} t ${t.toFixed(3)}: paw (${p.fnx}, ${p.fny})`;
    if (want === 'pose') {
      assert.deepEqual([p.fnx, p.fny], [cat.P.fnx, cat.P.fny], label);
    } else {
      assert.ok(near(p.fnx - head.x, want.x) && near(p.fny - head.y, want.y), label);
    }
  }
});

test('the head follows the gaze only while the cat is nearly still, its eyes open and the target near', () => {
  // gait weight, pose eye, pointer offset from the head (page pixels), tilt added
  const cases = [
    [0, 1, [0, -200], 0.125], // straight above: nose up by 0.25 × 0.5
    [0, 1, [0, 200], -0.1], // straight below: nose down by 0.25 × 0.4
    [0.19, 1, [0, -200], 0.125],
    [0.2, 1, [0, -200], 0],
    [0, 0.31, [0, -200], 0.125],
    [0, 0.3, [0, -200], 0],
    [0, 1, [0, -599], 0.125],
    [0, 1, [0, -600], 0],
  ];
  for (const [w, eye, [dx, dy], tilt] of cases) {
    const cat = still('stand');
    cat.P.eye = eye;
    cat.gait.w = w;
    at(cat, 1);
    const hw = cat.headWorld();
    cat.world.mouse = { x: hw.x + dx, y: hw.y + dy };
    const p = at(cat, 1);
    assert.ok(near(p.tilt - cat.P.tilt, tilt), `w ${w} eye ${eye} at ${dy}: tilt ${p.tilt - cat.P.tilt}`);
  }
});

test('purring shows only above 0.2: narrowed eyes, raised ears and a trembling head tilt', () => {
  // purr level, time, expected eye, ear and added tilt (the stand pose: eye 1, ear 0)
  const cases = [
    [0.2, PI / 80, 1, 0, 0],
    [0.21, 0, 0.15 + 0.8 * 0.79, 0.1, 0.12 * 0.21],
    [1, PI / 80, 0.15, 0.1, 0.12 + 0.008], // sin 40t at its top
    [1, 3 * PI / 80, 0.15, 0.1, 0.12 - 0.008],
  ];
  for (const [purr, t, eye, ear, tilt] of cases) {
    const cat = still('stand');
    cat.st.purr = purr;
    const p = at(cat, t);
    const label = `purr ${purr} t ${t.toFixed(3)}: eye ${p.eye} ear ${p.ear} tilt ${p.tilt}`;
    assert.ok(near(p.eye, eye) && near(p.ear, ear) && near(p.tilt - cat.P.tilt, tilt), label);
  }
});

test('walking: the body bobs twice per stride, the neck against it, the tail raised, all by the gait weight', () => {
  // gait, phase, weight, added cy, neck, tailA
  const cases = [
    ['walk', 0, 1, 0.6, -0.012, 0.3],
    ['walk', 0.125, 1, 0, 0, 0.3],
    ['walk', 0.25, 1, -0.6, 0.012, 0.3],
    ['walk', 0.5, 1, 0.6, -0.012, 0.3], // the second bob of the stride
    ['walk', 0, 0.5, 0.3, -0.006, 0.15],
    ['trot', 0, 1, 1.4, -0.028, 0.15],
    ['trot', 0.75, 1, -1.4, 0.028, 0.15],
    ['walk', 0, 0, 0, 0, 0],
  ];
  for (const [kind, phase, w, cy, neck, tailA] of cases) {
    const cat = still('stand');
    Object.assign(cat.gait, { kind, phase, w });
    const p = at(cat, 0);
    const got = [p.cy - cat.P.cy, p.neck - cat.P.neck, p.tailA - cat.P.tailA];
    assert.ok(near(got[0], cy) && near(got[1], neck) && near(got[2], tailA), `${kind} ${phase} ${w}: ${got}`);
  }
});

test('short legs walk and trot at three quarters of the speed, with quicker steps', () => {
  // gait, legs, cat units per second, seconds per step cycle
  const cases = [
    ['walk', 'normal', 24, 1.667],
    ['walk', 'short', 18, 1.219],
    ['trot', 'normal', 62, 1.111],
    ['trot', 'short', 46.5, 0.812],
  ];
  const dt = 1 / 64, frames = 25; // 0.39 s, less than one cycle
  for (const [kind, legs, speed, cycle] of cases) {
    const cat = still('stand', { legs });
    Object.assign(cat.gait, { kind, w: 1, phase: 0, target: () => 5000, stopDist: 4 });
    const x0 = cat.x;
    for (let i = 0; i < frames; i++) cat.update(dt);
    const time = frames * dt;
    const label = `${kind} ${legs}`;
    assert.ok(near(cat.x - x0, speed * cat.S * time + frames * 0.001, 1e-6), `${label}: moved ${cat.x - x0}`);
    assert.ok(near(cat.gait.phase * cycle, time, 2e-3), `${label}: phase ${cat.gait.phase}`);
  }
});
