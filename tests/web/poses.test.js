import { test } from 'node:test';
import assert from 'node:assert/strict';
import { metrics, KEYS, body } from '../../web/src/rig.js';
import { POSES, LOW, route, isLow } from '../../web/src/poses.js';

const r2 = (v) => Math.round(v * 100) / 100 + 0; // + 0 turns -0 into 0
const NORMAL = metrics({ legs: 'normal', hair: 'long' });
const SHORT = metrics({ legs: 'short', hair: 'long' });
const NAMES = ['stand', 'sit', 'loaf', 'belly', 'lie', 'sleep', 'crouch', 'pounce', 'stretch', 'eat', 'groom'];

// Expected values to two decimals; "a / b" is a for leg length 31, b for 17.
const TABLE = `
cx        | 0 | 7.88 / 11.44 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 7.88 / 11.44
cy        | -38.97 / -25.67 | -24.96 / -18.82 | -13.5 | -13 | -11.48 | -13.5 | -25.02 / -18.02 | -41 / -27 | -27.22 / -18.54 | -36.97 / -23.67 | -24.96 / -18.82
ba        | 0 | 0.68 / 0.37 | 0.02 | 0.04 | -0.03 | 0.02 | -0.06 | 0.22 | -0.32 | -0.12 | 0.68 / 0.37
neck      | 0.85 | 0.25 | 0.55 | 0.3 | 0.05 | 0.1 | 0.25 | 0.3 | 0.55 | -1.25 | 0.1
nlen      | 1 | 1 | 0.55 | 0.7 | 0.65 | 0.45 | 0.9 | 1 | 0.9 | 1.45 | 1
tilt      | 0 | 0 | 0 | 0 | 0.95 | 0.25 | 0 | 0 | 0 | -0.25 | -0.35
tailA     | 0.9 | -0.9 | -0.75 | -0.2 | -0.15 | -0.75 | -0.05 | 0.2 | 1.1 | 0.35 | -0.9
tailCurl  | -0.16 | 0.1 | 0.08 | 0.1 | 0.04 | 0.12 | -0.05 | 0 | -0.05 | 0.05 | 0.1
tailFront | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0
eye       | 1 | 1 | 0.55 | 0.8 | 0.15 | 0 | 1 | 1 | 0.2 | 0.6 | 0.15
ear       | 0 | 0 | 0 | 0 | 0 | 0 | -0.4 | -0.3 | 0 | 0 | 0
mouth     | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0.25 | 0 | 0
tuck      | 0 | 0 | 1 | 0 | 0 | 1 | 0 | 0 | 0 | 0 | 0
pupil     | 0.3 | 0.3 | 0.3 | 0.3 | 0.3 | 0.3 | 1 | 1 | 0.3 | 0.3 | 0.3
haunch    | 0 | 1 | 1 | 1 | 0 | 1 | 0 | 0 | 0 | 0 | 1
fnx       | 21 | 32.04 / 35.89 | 18.21 | 50.16 / 36.72 | 49.75 / 36.17 | 18.21 | 23.33 | 46.61 / 35.41 | 38.93 / 28.43 | 18.6 | 32.04 / 35.89
fny       | 0 | 0 | -1 | -2 | -4 | -1 | 0 | -21.17 / -13.47 | 0 | 0 | 0
ffx       | 18 | 29.04 / 32.89 | 16.21 | 45.16 / 31.72 | 44.75 / 31.17 | 16.21 | 20.33 | 43.51 / 33.71 | 35.83 / 26.73 | 15.6 | 29.04 / 32.89
ffy       | 0 | 0 | -1 | -3 | -7 | -1 | 0 | -18.07 / -11.77 | 0 | 0 | 0
hnx       | -21 | 7 | -14.83 | -5.65 | -51.31 / -37.73 | -14.83 | -18.47 | -41.91 / -31.41 | -23.58 | -23.85 | 7
hny       | 0 | 0 | -1 | -1.5 | -3 | -1 | 0 | -11.17 / -4.87 | 0 | 0 | 0
hfx       | -18 | 3 | -16.83 | -8.65 | -46.31 / -32.73 | -16.83 | -15.47 | -38.81 / -29.71 | -20.58 | -20.85 | 3
hfy       | 0 | 0 | -1 | -2 | -6 | -1 | 0 | -9.62 / -4.02 | 0 | 0 | 0
`;

function expected(legIndex) {
  const want = Object.fromEntries(NAMES.map((n) => [n, {}]));
  for (const line of TABLE.trim().split('\n')) {
    const [key, ...cells] = line.split('|').map((c) => c.trim());
    cells.forEach((cell, i) => {
      const both = cell.split('/').map(Number);
      want[NAMES[i]][key] = both[Math.min(legIndex, both.length - 1)];
    });
  }
  return want;
}

test('every pose gives the tabled values for both leg lengths', () => {
  assert.deepEqual(Object.keys(POSES), NAMES);
  for (const [legIndex, m] of [[0, NORMAL], [1, SHORT]]) {
    const want = expected(legIndex);
    for (const name of NAMES) {
      const pose = POSES[name](m);
      assert.deepEqual(Object.keys(pose), KEYS, name);
      const got = Object.fromEntries(KEYS.map((k) => [k, r2(pose[k])]));
      assert.deepEqual(got, want[name], `${name}, L ${m.L}`);
    }
  }
});

test('hair length changes no pose value', () => {
  const shortHair = metrics({ legs: 'normal', hair: 'short' });
  for (const name of NAMES) assert.deepEqual(POSES[name](shortHair), POSES[name](NORMAL), name);
});

test('"sit" pins the hip centre on the floor at (-10, -10.5) for both leg lengths', () => {
  for (const m of [NORMAL, SHORT]) {
    const sit = POSES.sit(m);
    const { H, rootF } = body(sit, m);
    assert.deepEqual([r2(H.x), r2(H.y)], [-10, -10.5], `L ${m.L}`);
    // The steepest pitch whose shoulder is still within reach of the floor.
    assert.ok(-rootF.y <= 0.96 * m.L, `L ${m.L}`);
    const ba = sit.ba + 0.01;
    const next = body({ cx: -10 + 23 * Math.cos(ba), cy: -10.5 - 23 * Math.sin(ba), ba }, m);
    assert.ok(-next.rootF.y > 0.96 * m.L, `L ${m.L}`);
  }
});

test('feet are placed from the pose\'s own body frame', () => {
  const stand = POSES.stand(NORMAL);
  assert.deepEqual([stand.fnx, stand.ffx, stand.hnx, stand.hfx].map(r2), [21, 18, -21, -18]);
  const eat = POSES.eat(NORMAL);
  const { rootF, rootH } = body(eat, NORMAL);
  assert.equal(eat.fnx, rootF.x);
  assert.equal(r2(eat.fnx), 18.6);
  assert.equal(eat.hnx, rootH.x - 2);
});

test('derived poses keep their source\'s values except the keys they set', () => {
  const cases = [
    ['groom', 'sit', ['neck', 'tilt', 'eye']],
    ['sleep', 'loaf', ['neck', 'nlen', 'eye', 'tilt', 'tailCurl']],
    ['eat', 'stand', ['ba', 'cy', 'neck', 'nlen', 'tilt', 'eye', 'tailA', 'tailCurl',
      'fnx', 'ffx', 'hnx', 'hfx']],
  ];
  for (const m of [NORMAL, SHORT]) {
    for (const [name, source, changed] of cases) {
      const p = POSES[name](m);
      const s = POSES[source](m);
      const differ = KEYS.filter((k) => p[k] !== s[k]);
      assert.deepEqual(differ, KEYS.filter((k) => changed.includes(k)), `${name}, L ${m.L}`);
    }
  }
});

test('each call returns a new record', () => {
  for (const name of NAMES) {
    const a = POSES[name](NORMAL);
    const b = POSES[name](NORMAL);
    assert.notEqual(a, b, name);
    a.cy = 123;
    a.fnx = 456;
    assert.notEqual(POSES[name](NORMAL).cy, 123, name);
    assert.notEqual(b.fnx, 456, name);
  }
  // Derived poses do not share records with their sources either.
  const sit = POSES.sit(NORMAL);
  POSES.groom(NORMAL).neck = 9;
  assert.equal(POSES.sit(NORMAL).neck, sit.neck);
});

test('only the eleven names are in the dictionary', () => {
  for (const name of ['toString', 'constructor', '__proto__', 'hasOwnProperty', 'run']) {
    assert.equal(typeof POSES[name], 'undefined', name);
  }
});

test('isLow is true exactly for the floor poses', () => {
  assert.deepEqual([...LOW], ['loaf', 'belly', 'lie', 'sleep']);
  assert.deepEqual(NAMES.filter(isLow), ['loaf', 'belly', 'lie', 'sleep']);
  for (const name of ['run', '', undefined, 'Loaf', 'length']) assert.equal(isLow(name), false, String(name));
});

test('route passes through "sit" between floor and standing, and "belly" to and from "lie"', () => {
  const cases = [
    ['stand', 'stand', ['stand']],
    ['loaf', 'loaf', ['loaf']],
    ['lie', 'lie', ['lie']],
    ['stand', 'sleep', ['sit', 'loaf', 'sleep']],
    ['lie', 'stand', ['belly', 'sit', 'stand']],
    ['lie', 'sit', ['belly', 'sit']],
    ['sit', 'lie', ['belly', 'lie']],
    ['crouch', 'lie', ['sit', 'belly', 'lie']],
    ['sit', 'loaf', ['loaf']],
    ['eat', 'loaf', ['sit', 'loaf']],
    ['sit', 'sleep', ['loaf', 'sleep']],
    ['sit', 'belly', ['belly']],
    ['groom', 'belly', ['sit', 'belly']],
    ['loaf', 'sit', ['sit']],
    ['belly', 'sit', ['sit']],
    ['sleep', 'stretch', ['sit', 'stretch']],
    ['belly', 'groom', ['sit', 'groom']],
    ['pounce', 'eat', ['eat']],
    ['stand', 'sit', ['sit']],
    ['sit', 'stand', ['stand']],
    // A name outside the dictionary counts as standing.
    ['run', 'loaf', ['sit', 'loaf']],
    ['lie', 'run', ['belly', 'sit', 'run']],
    ['run', 'stand', ['stand']],
  ];
  for (const [from, to, want] of cases) assert.deepEqual(route(from, to), want, `${from} -> ${to}`);
});

test('route between the floor poses goes by "belly" only to or from "lie"', () => {
  const FLOOR = ['loaf', 'belly', 'lie', 'sleep'];
  const want = {
    loaf: [['loaf'], ['belly'], ['belly', 'lie'], ['sleep']],
    belly: [['loaf'], ['belly'], ['lie'], ['sleep']],
    lie: [['belly', 'loaf'], ['belly'], ['lie'], ['belly', 'sleep']],
    sleep: [['loaf'], ['belly'], ['belly', 'lie'], ['sleep']],
  };
  for (const from of FLOOR) {
    FLOOR.forEach((to, i) => assert.deepEqual(route(from, to), want[from][i], `${from} -> ${to}`));
  }
});
