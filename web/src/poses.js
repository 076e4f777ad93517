// Named poses, computed from the body measures so one table serves both leg lengths,
// and the routes that keep the cat from jumping straight between floor and standing.
import { KEYS, body } from './rig.js';

const BASE = {
  cx: 0, ba: 0, nlen: 1, tilt: 0, tailFront: 0, eye: 1, ear: 0, mouth: 0,
  tuck: 0, pupil: 0.3, haunch: 0,
};

// A complete record in key order; every pose sets the rest itself.
function make(values) {
  const p = {};
  for (const k of KEYS) p[k] = values[k] ?? BASE[k];
  return p;
}

function feet(fn, ff, hn, hf) {
  return {
    fnx: fn[0], fny: fn[1], ffx: ff[0], ffy: ff[1],
    hnx: hn[0], hny: hn[1], hfx: hf[0], hfy: hf[1],
  };
}

// All four feet on the floor: front pair f ahead of the shoulder, hind pair h behind the hip joint.
function feetUnder(p, m, f, h) {
  const { rootF, rootH } = body(p, m);
  return feet([rootF.x + f, 0], [rootF.x + f - 3, 0], [rootH.x - h, 0], [rootH.x - h + 3, 0]);
}

// Where "sit" pins its hip centre: rump on the floor.
function sitHip(m) {
  return { x: -10, y: -0.75 * m.R };
}

function sitBody(m, ba) {
  const hip = sitHip(m);
  const h = m.bodyLen / 2;
  return { cx: hip.x + Math.cos(ba) * h, cy: hip.y - Math.sin(ba) * h, ba };
}

// The steepest pitch (in hundredths) at which the front feet still reach the floor.
function sitPitch(m) {
  let found = 0.3;
  for (let k = 20; k < 120; k++) {
    const ba = k / 100;
    const { rootF } = body(sitBody(m, ba), m);
    if (-rootF.y > 0.96 * m.L) break;
    found = ba;
  }
  return found;
}

function stand(m) {
  const p = make({ cy: -(0.95 * m.L + 0.68 * m.R), neck: 0.85, tailA: 0.9, tailCurl: -0.16 });
  return Object.assign(p, feetUnder(p, m, 1, 0));
}

function sit(m) {
  const p = make({
    ...sitBody(m, sitPitch(m)), neck: 0.25, tailA: -0.9, tailCurl: 0.1, haunch: 1,
  });
  const { rootF } = body(p, m);
  const hip = sitHip(m);
  return Object.assign(p, feet([rootF.x + 2, 0], [rootF.x - 1, 0], [hip.x + 17, 0], [hip.x + 13, 0]));
}

function loaf(m) {
  const p = make({
    cy: -m.R + 0.5, ba: 0.02, neck: 0.55, nlen: 0.55, eye: 0.55, tuck: 1, haunch: 1,
    tailA: -0.75, tailCurl: 0.08,
  });
  const { rootF, rootH } = body(p, m);
  return Object.assign(p, feet(
    [rootF.x - 2, -1], [rootF.x - 4, -1], [rootH.x + 6, -1], [rootH.x + 4, -1]));
}

function belly(m) {
  const p = make({
    cy: -m.R + 1, ba: 0.04, neck: 0.3, nlen: 0.7, eye: 0.8, haunch: 1,
    tailA: -0.2, tailCurl: 0.1,
  });
  const { rootF, rootH } = body(p, m);
  const reach = 0.96 * m.L;
  return Object.assign(p, feet(
    [rootF.x + reach, -2], [rootF.x + reach - 5, -3], [rootH.x + 15, -1.5], [rootH.x + 12, -2]));
}

function lie(m) {
  const p = make({
    cy: -0.82 * m.R, ba: -0.03, neck: 0.05, nlen: 0.65, tilt: 0.95, eye: 0.15,
    tailA: -0.15, tailCurl: 0.04,
  });
  const { rootF, rootH } = body(p, m);
  const r = 0.97 * m.L;
  return Object.assign(p, feet(
    [rootF.x + r, -4], [rootF.x + r - 5, -7], [rootH.x - r, -3], [rootH.x - r + 5, -6]));
}

function sleep(m) {
  return Object.assign(loaf(m), { neck: 0.1, nlen: 0.45, eye: 0, tilt: 0.25, tailCurl: 0.12 });
}

function crouch(m) {
  const p = make({
    cy: -(0.5 * m.L + 0.68 * m.R), ba: -0.06, neck: 0.25, nlen: 0.9, ear: -0.4, pupil: 1,
    tailA: -0.05, tailCurl: -0.05,
  });
  return Object.assign(p, feetUnder(p, m, 4, -3));
}

function pounce(m) {
  const p = make({
    cy: -(m.L + 10), ba: 0.22, neck: 0.3, ear: -0.3, pupil: 1, tailA: 0.2, tailCurl: 0,
  });
  const { rootF, rootH } = body(p, m);
  const L = m.L;
  return Object.assign(p, feet(
    [rootF.x + 0.8 * L, rootF.y + 0.45 * L],
    [rootF.x + 0.7 * L, rootF.y + 0.55 * L],
    [rootH.x - 0.75 * L, rootH.y + 0.55 * L],
    [rootH.x - 0.65 * L, rootH.y + 0.6 * L]));
}

function stretch(m) {
  const p = make({
    cy: -(0.62 * m.L + 8), ba: -0.32, neck: 0.55, nlen: 0.9, eye: 0.2, mouth: 0.25,
    tailA: 1.1, tailCurl: -0.05,
  });
  const { rootF, rootH } = body(p, m);
  return Object.assign(p, feet(
    [rootF.x + 0.75 * m.L, 0], [rootF.x + 0.65 * m.L, 0], [rootH.x - 1, 0], [rootH.x + 2, 0]));
}

function eat(m) {
  const p = stand(m);
  Object.assign(p, {
    ba: -0.12, cy: p.cy + 2, neck: -1.25, nlen: 1.45, tilt: -0.25, eye: 0.6,
    tailA: 0.35, tailCurl: 0.05,
  });
  return Object.assign(p, feetUnder(p, m, 0, 2));
}

function groom(m) {
  return Object.assign(sit(m), { neck: 0.1, tilt: -0.35, eye: 0.15 });
}

// No prototype, so a name outside the eleven finds nothing.
export const POSES = Object.freeze(Object.assign(Object.create(null), {
  stand, sit, loaf, belly, lie, sleep, crouch, pounce, stretch, eat, groom,
}));

export const LOW = Object.freeze(['loaf', 'belly', 'lie', 'sleep']);

export function isLow(name) {
  return LOW.includes(name);
}

// The poses a change passes through, ending with `to`: floor and standing meet only at "sit",
// and "lie" only at "belly".
export function route(from, to) {
  if (from === to) return [to];
  const lowFrom = isLow(from);
  const lowTo = isLow(to);
  if (lowFrom && lowTo) {
    const viaBelly = (from === 'lie') !== (to === 'lie') && from !== 'belly' && to !== 'belly';
    return viaBelly ? ['belly', to] : [to];
  }
  if (lowTo) {
    const down = from === 'sit' ? [] : ['sit'];
    if (to === 'lie') return [...down, 'belly', 'lie'];
    if (to === 'sleep') return [...down, 'loaf', 'sleep'];
    return [...down, to];
  }
  if (lowFrom) {
    const up = from === 'lie' ? ['belly', 'sit'] : ['sit'];
    return to === 'sit' ? up : [...up, to];
  }
  return [to];
}
