import { test } from 'node:test';
import assert from 'node:assert/strict';
import { metrics, KEYS, lerpPose, body, ik, solve } from '../../web/src/rig.js';
import { POSES } from '../../web/src/poses.js';

const r2 = (v) => Math.round(v * 100) / 100 + 0; // + 0 turns -0 into 0
const pt = (p) => [r2(p.x), r2(p.y)];
const NORMAL_LONG = metrics({ legs: 'normal', hair: 'long' });
const SHORT_LONG = metrics({ legs: 'short', hair: 'long' });
const NORMAL_SHORT = metrics({ legs: 'normal', hair: 'short' });

test('metrics follow leg and hair length, defaulting to normal legs and short hair', () => {
  const pick = ({ legU, legL, L, long, tailLift }) => ({ legU, legL, L, long, tailLift });
  const cases = [
    [{ legs: 'normal', hair: 'long' }, { legU: 16, legL: 15, L: 31, long: true, tailLift: 7 }],
    [{ legs: 'short', hair: 'short' }, { legU: 9, legL: 8, L: 17, long: false, tailLift: 4.5 }],
    [{}, { legU: 16, legL: 15, L: 31, long: false, tailLift: 4.5 }],
    [{ legs: 'SHORT', hair: 'Long' }, { legU: 16, legL: 15, L: 31, long: false, tailLift: 4.5 }],
  ];
  for (const [look, want] of cases) assert.deepEqual(pick(metrics(look)), want, JSON.stringify(look));
  const m = metrics({});
  assert.deepEqual([m.bodyLen, m.R, m.headR], [46, 14, 16]);
});

test('KEYS lists the 23 pose keys in record order', () => {
  assert.deepEqual(KEYS, [
    'cx', 'cy', 'ba', 'neck', 'nlen', 'tilt', 'tailA', 'tailCurl', 'tailFront',
    'eye', 'ear', 'mouth', 'tuck', 'pupil', 'haunch',
    'fnx', 'fny', 'ffx', 'ffy', 'hnx', 'hny', 'hfx', 'hfy',
  ]);
});

test('lerpPose blends the 23 keys only, without clamping t', () => {
  const a = POSES.stand(NORMAL_LONG);
  const b = POSES.loaf(NORMAL_LONG);
  const drawn = { ...a, _t: 12.5, _tailWave: 0.3 };
  assert.deepEqual(lerpPose(drawn, b, 0), a);
  const end = lerpPose(drawn, { ...b, _t: 1 }, 1);
  assert.deepEqual(Object.keys(end), KEYS);
  for (const k of KEYS) assert.ok(Math.abs(end[k] - b[k]) < 1e-12, k);
  const half = lerpPose(a, b, 0.5);
  assert.deepEqual(Object.keys(half), KEYS);
  assert.equal(half.tuck, 0.5); // still not tucked: the flag acts only above 0.5
  assert.equal(half.cy, (a.cy + b.cy) / 2);
  assert.equal(lerpPose(a, b, 2).cy, 2 * b.cy - a.cy);
});

test('body places chest, hip and leg roots along the body axis', () => {
  const flat = body({ cx: 0, cy: -30, ba: 0 }, NORMAL_LONG);
  assert.deepEqual(
    [pt(flat.S), pt(flat.H), pt(flat.rootF), pt(flat.rootH), pt(flat.f), pt(flat.n)],
    [[23, -30], [-23, -30], [20, -19.5], [-21, -21.6], [1, 0], [0, 1]],
  );
  // Positive pitch raises the chest above the hips.
  const up = body({ cx: 0, cy: -30, ba: 0.5 }, NORMAL_LONG);
  assert.ok(up.S.y < up.H.y);
  assert.ok(Math.abs(Math.hypot(up.S.x - up.H.x, up.S.y - up.H.y) - 46) < 1e-9);
});

test('ik bends to the requested side and stops short of an unreachable target', () => {
  const root = { x: 0, y: 0 };
  const far = { x: 0, y: 100 };
  const fwd = ik(root, far, 16, 15, 1);
  const back = ik(root, far, 16, 15, -1);
  assert.deepEqual(pt(fwd.foot), [0, 30.97]);
  assert.ok(Math.abs(fwd.foot.y - 30.969) < 1e-9);
  assert.deepEqual(pt(fwd.joint), [-0.69, 15.99]);
  assert.deepEqual(pt(back.joint), [0.69, 15.99]);
  assert.deepEqual(back.root, root);
});

test('ik with the target on the root stays finite and keeps the foot there', () => {
  const root = { x: 5, y: -7 };
  const cases = [[1, [15.85, 2.17]], [-1, [15.85, -2.17]]];
  for (const [bend, [jx, jy]] of cases) {
    const leg = ik(root, { ...root }, 16, 15, bend);
    assert.deepEqual(pt(leg.foot), pt(root));
    assert.deepEqual(pt({ x: leg.joint.x - root.x, y: leg.joint.y - root.y }), [jx, jy]);
  }
});

test('ik leaves a target nearer than |a - b| in place, shortening the lower segment', () => {
  const leg = ik({ x: 0, y: 0 }, { x: 0.5, y: 0 }, 16, 15, 1);
  assert.deepEqual(leg.foot, { x: 0.5, y: 0 });
  assert.ok(Number.isFinite(leg.joint.x) && Number.isFinite(leg.joint.y));
});

test('solve of "stand": neck, head, tail above the floor, front near leg', () => {
  const rig = solve(POSES.stand(NORMAL_LONG), NORMAL_LONG);
  assert.deepEqual(pt(rig.n0), [26, -45.27]);
  assert.deepEqual(pt(rig.head), [33.26, -53.53]);
  assert.equal(rig.tail.length, 10);
  assert.deepEqual(pt(rig.tail[0]), [-32.8, -41.97]);
  assert.deepEqual(pt(rig.tail[9]), [-30.8, -75.6]);
  assert.deepEqual(pt(rig.legs.fn.joint), [14.41, -13.48]);
  assert.deepEqual(pt(rig.legs.fn.foot), [21, 0]);
  // Each pair shares its root; elbows bend backwards, knees forwards.
  assert.equal(rig.legs.fn.root.x, rig.B.rootF.x);
  assert.equal(rig.legs.ff.root.y, rig.B.rootF.y);
  assert.equal(rig.legs.hn.root.x, rig.B.rootH.x);
  assert.equal(rig.legs.hf.root.y, rig.B.rootH.y);
  for (const k of ['fn', 'ff']) assert.ok(rig.legs[k].joint.x < rig.B.rootF.x, k);
  for (const k of ['hn', 'hf']) assert.ok(rig.legs[k].joint.x > rig.B.rootH.x, k);
});

test('solve lays the tail on the floor, forwards or backwards', () => {
  const cases = [
    ['sit, normal legs, long hair', 'sit', NORMAL_LONG,
      [[-19.51, -6.67], [-15.31, -7], [-11.12, -7.3]], [13.82, -21.04]],
    ['sit, short legs, long hair', 'sit', SHORT_LONG,
      [[-20.22, -9.75], [-24.42, -7], [-28.62, -7], [-32.82, -7]], [-58.02, -7]],
    ['loaf, normal legs, short hair', 'loaf', NORMAL_SHORT,
      [[-32.85, -15.84], [-35.86, -12.63], [-38.68, -9.25], [-41.27, -5.69], [-45.67, -4.5], [-50.07, -4.5]],
      [-67.67, -4.5]],
  ];
  for (const [name, pose, m, head, tip] of cases) {
    const tail = solve(POSES[pose](m), m).tail.map(pt);
    assert.equal(tail.length, 10, name);
    assert.deepEqual(tail.slice(0, head.length), head, name);
    assert.deepEqual(tail[9], tip, name);
    for (const [, y] of tail.slice(1)) assert.ok(y <= -m.tailLift + 1e-9, `${name}: tail under the floor`);
  }
  // Short hair: once on the floor each segment goes a whole 4.4 further back.
  const loaf = solve(POSES.loaf(NORMAL_SHORT), NORMAL_SHORT).tail;
  for (let i = 5; i < 10; i++) assert.ok(Math.abs(loaf[i - 1].x - loaf[i].x - 4.4) < 1e-9);
});

test('solve of "stand" with short legs: hind feet stop short of the floor', () => {
  const rig = solve(POSES.stand(SHORT_LONG), SHORT_LONG);
  assert.equal(r2(rig.B.rootH.y), -17.27);
  assert.deepEqual(pt(rig.legs.hn.foot), [-21, -0.29]);
  assert.equal(r2(rig.legs.hf.foot.y), -0.54);
  assert.deepEqual(pt(rig.legs.fn.foot), [21, 0]);
});

test('the tail wave leaves the root segment and grows towards the tip', () => {
  const pose = POSES.stand(NORMAL_LONG);
  const still = solve(pose, NORMAL_LONG).tail;
  assert.deepEqual(solve({ ...pose, _t: 3, _tailWave: 0 }, NORMAL_LONG).tail, still);
  assert.deepEqual(solve({ ...pose, _tailWave: 0.4 }, NORMAL_LONG).tail.slice(0, 2), still.slice(0, 2));
  const waved = solve({ ...pose, _t: 1, _tailWave: 0.4 }, NORMAL_LONG).tail;
  assert.deepEqual(waved.slice(0, 2), still.slice(0, 2));
  assert.notEqual(r2(waved[9].x), r2(still[9].x));
  // Hand-worked second segment: curl -0.16 * 0.72 plus the wave 0.4 * sin(2.2 - 0.5) / 9.
  let phi = Math.PI - pose.tailA - 0.16 * 0.6;
  phi += -0.16 * 0.72 + 0.4 * Math.sin(2.2 - 0.5) / 9;
  assert.ok(Math.abs(waved[2].x - (still[1].x + Math.cos(phi) * 4.2)) < 1e-9);
  assert.ok(Math.abs(waved[2].y - (still[1].y - Math.sin(phi) * 4.2)) < 1e-9);
});

test('solve returns fresh records', () => {
  const pose = POSES.stand(NORMAL_LONG);
  const a = solve(pose, NORMAL_LONG);
  a.legs.fn.foot.x = 999;
  a.tail[3].y = 999;
  const b = solve(pose, NORMAL_LONG);
  assert.equal(b.legs.fn.foot.x, 21);
  assert.notEqual(b.tail[3].y, 999);
});
