// The cat's skeleton in cat units: origin on the floor under the cat, x forwards, y down.
// Everything here is pure: records in, fresh records out.
//
// Words of the pose (`KEYS`) and the rig (`solve`):
// - Units and directions: cat units; the hip centre and the chest centre lie 46 apart. x grows
//   towards the cat's front and y downwards, so heights above the floor are negative; every pose
//   faces +x and a cat facing left is drawn mirrored. Angles are radians.
// - Front/hind: shoulder and hip legs, the first letter (`f`/`h`) of a leg's name. Near/far: the
//   legs on the viewer's side, drawn over the body, and those on the other side, drawn behind it
//   (second letter `n`/`f`). So `fn` is the front near leg and `fnx`, `fny` its foot target.
// - Body: `cx`, `cy` the body centre, midway between hip and chest; `ba` the body angle, the
//   pitch of the hip-to-chest axis, positive raising the chest.
// - Head and tail: `neck` turns the neck from the body axis (positive up) and `nlen` scales it
//   (1 is 11 units); `tilt` lifts the nose; `tailA` raises the tail from straight back and
//   `tailCurl` turns each segment further, counter-clockwise as seen with the cat facing +x.
// - Face: `eye` 0 shut to 1 open; `ear` laid back above 0; `mouth` open above 0.12; `pupil` 0-1.
// - Flags, blended like every number: `tailFront` (tail over the body, from 0.5), `tuck` (paws
//   under the body, above 0.5), `haunch` (hind legs folded under, above 0.5).
// - Rig: `B` the body frame (unit vectors `f` forwards and `n` towards the belly; `S` chest and
//   `H` hip centre; `rootF` shoulder and `rootH` hip joint, each shared by a pair of legs);
//   `legs` `hf`, `ff`, `hn`, `fn`, each `root`, `joint` (elbow or knee) and `foot`; `n0` the
//   neck's base; `head` the head's centre; `tail` ten points, root first.
// - `_t` and `_tailWave` are not pose keys: they ride only on the drawn pose, for the tail's wave.

export const KEYS = [
  'cx', 'cy', 'ba', 'neck', 'nlen', 'tilt', 'tailA', 'tailCurl', 'tailFront',
  'eye', 'ear', 'mouth', 'tuck', 'pupil', 'haunch',
  'fnx', 'fny', 'ffx', 'ffy', 'hnx', 'hny', 'hfx', 'hfy',
];

const TAIL_SEGMENTS = 9;

// v held to [a, b]; a wins when the bounds cross.
export const clamp = (v, a, b) => Math.max(a, Math.min(b, v));

export function metrics(look) {
  const short = look?.legs === 'short';
  const long = look?.hair === 'long';
  const legU = short ? 9 : 16;
  const legL = short ? 8 : 15;
  return {
    bodyLen: 46, R: 14, headR: 16, legU, legL, L: legU + legL,
    long, tailLift: long ? 7 : 4.5,
  };
}

// Key by key; transient fields (_t, _tailWave) are deliberately not carried.
export function lerpPose(a, b, t) {
  const out = {};
  for (const k of KEYS) out[k] = a[k] + (b[k] - a[k]) * t;
  return out;
}

export function body(p, m) {
  const h = m.bodyLen / 2;
  const f = { x: Math.cos(p.ba), y: -Math.sin(p.ba) };
  const n = { x: Math.sin(p.ba), y: Math.cos(p.ba) };
  const S = { x: p.cx + h * f.x, y: p.cy + h * f.y };
  const H = { x: p.cx - h * f.x, y: p.cy - h * f.y };
  const rootF = { x: S.x + 0.75 * m.R * n.x - 3 * f.x, y: S.y + 0.75 * m.R * n.y - 3 * f.y };
  const rootH = { x: H.x + 0.6 * m.R * n.x + 2 * f.x, y: H.y + 0.6 * m.R * n.y + 2 * f.y };
  return { f, n, S, H, rootF, rootH };
}

export function ik(root, target, a, b, bend) {
  let dx = target.x - root.x;
  let dy = target.y - root.y;
  let d = Math.hypot(dx, dy);
  const reach = 0.999 * (a + b);
  if (d > reach) {
    dx *= reach / d;
    dy *= reach / d;
    d = reach;
  }
  // Keeps the angle finite when the target sits on (or next to) the root.
  const dd = Math.max(d, Math.abs(a - b) + 0.01);
  const base = Math.atan2(dy, dx);
  const cosA = clamp((a * a + dd * dd - b * b) / (2 * a * dd), -1, 1);
  const ang = base + bend * Math.acos(cosA);
  return {
    root: { x: root.x, y: root.y },
    joint: { x: root.x + a * Math.cos(ang), y: root.y + a * Math.sin(ang) },
    foot: { x: root.x + dx, y: root.y + dy },
  };
}

export function solve(p, m) {
  const B = body(p, m);
  const { f, S, H } = B;
  const up = { x: -B.n.x, y: -B.n.y };
  const a = m.legU;
  const b = m.legL;
  const legs = {
    hf: ik(B.rootH, { x: p.hfx, y: p.hfy }, a, b, -1),
    ff: ik(B.rootF, { x: p.ffx, y: p.ffy }, a, b, 1),
    hn: ik(B.rootH, { x: p.hnx, y: p.hny }, a, b, -1),
    fn: ik(B.rootF, { x: p.fnx, y: p.fny }, a, b, 1),
  };

  const lift = 0.45 * m.R;
  const n0 = { x: S.x + 3 * f.x + lift * up.x, y: S.y + 3 * f.y + lift * up.y };
  const nl = 11 * p.nlen;
  const na = p.ba + p.neck;
  const head = { x: n0.x + nl * Math.cos(na), y: n0.y - nl * Math.sin(na) };

  const back = 0.7 * m.R;
  let x = H.x - back * f.x + 3 * up.x;
  let y = H.y - back * f.y + 3 * up.y;
  const tail = [{ x, y }];
  const seg = m.long ? 4.2 : 4.4;
  const wave = p._tailWave || 0;
  const t = p._t || 0;
  // Counter-clockwise with y up, so a direction is (cos phi, -sin phi).
  let phi = Math.PI - p.tailA + p.ba;
  for (let i = 0; i < TAIL_SEGMENTS; i++) {
    phi += p.tailCurl * (0.6 + 0.12 * i) + wave * Math.sin(2.2 * t - 0.5 * i) * (i / TAIL_SEGMENTS);
    y -= Math.sin(phi) * seg;
    // The tail lies down on the floor rather than cutting into it.
    if (y > -m.tailLift) {
      y = -m.tailLift;
      phi = Math.cos(phi) >= 0 ? 0 : Math.PI;
    }
    x += Math.cos(phi) * seg;
    tail.push({ x, y });
  }

  return { B, legs, n0, head, tail };
}
