// Page-pixel boxes around what a frame draws, so that a frame clears and redraws only the part of
// the canvas that changed. A box is a plain record { x0, y0, x1, y1 }; callers keep their boxes
// and these functions fill them in place, so a frame allocates nothing.

// How far the drawing reaches around the rig's points, in cat units: the widest of the shape and
// part-image renderers (body image corners and long-hair tufts, leg capsules and paws, the tail's
// width, the neck's fur, ears, whiskers and the long-hair ruff around the head).
export const REACH = Object.freeze({ body: 32, leg: 10, tail: 12, neck: 14, head: 40 });
// The purring heart, relative to the head centre, with its 8-unit rise and the glyph's extent.
export const HEART = Object.freeze({ x0: 7, y0: -40, x1: 23, y1: -10 });
// The shadow on the floor (never lifted): half its widest length around the body centre, and its
// rows around the ground line.
export const SHADOW = Object.freeze({ half: 36, y0: -4, y1: 5 });

export function makeBox() {
  return { x0: Infinity, y0: Infinity, x1: -Infinity, y1: -Infinity };
}

export function emptyBox(b) {
  b.x0 = b.y0 = Infinity;
  b.x1 = b.y1 = -Infinity;
  return b;
}

export function isEmpty(b) {
  return !(b.x0 < b.x1 && b.y0 < b.y1);
}

// False for NaN or infinite edges, i.e. for anything that could not be bounded.
export function isFiniteBox(b) {
  return Number.isFinite(b.x0) && Number.isFinite(b.y0) && Number.isFinite(b.x1) && Number.isFinite(b.y1);
}

export function copyBox(b, o) {
  b.x0 = o.x0; b.y0 = o.y0; b.x1 = o.x1; b.y1 = o.y1;
  return b;
}

// Grows b to hold o; an empty o changes nothing.
export function addBox(b, o) {
  if (isEmpty(o)) return b;
  if (o.x0 < b.x0) b.x0 = o.x0;
  if (o.y0 < b.y0) b.y0 = o.y0;
  if (o.x1 > b.x1) b.x1 = o.x1;
  if (o.y1 > b.y1) b.y1 = o.y1;
  return b;
}

// Grows b to hold the square of half-side r around (x, y). A NaN edge sticks, so that the
// caller sees the box cannot be bounded.
export function addPoint(b, x, y, r) {
  const x0 = x - r, y0 = y - r, x1 = x + r, y1 = y + r;
  if (x0 < b.x0 || Number.isNaN(x0)) b.x0 = x0;
  if (y0 < b.y0 || Number.isNaN(y0)) b.y0 = y0;
  if (x1 > b.x1 || Number.isNaN(x1)) b.x1 = x1;
  if (y1 > b.y1 || Number.isNaN(y1)) b.y1 = y1;
  return b;
}

export function addRect(b, x0, y0, x1, y1) {
  addPoint(b, x0, y0, 0);
  return addPoint(b, x1, y1, 0);
}

// Turns a page-pixel box into whole device pixels: scaled by ratio, rounded outwards, padded by
// pad pixels for antialiasing and cut to the canvas (w by h device pixels). Gives out.
export function deviceBox(out, b, ratio, pad, w, h) {
  out.x0 = Math.max(0, Math.floor(b.x0 * ratio) - pad);
  out.y0 = Math.max(0, Math.floor(b.y0 * ratio) - pad);
  out.x1 = Math.min(w, Math.ceil(b.x1 * ratio) + pad);
  out.y1 = Math.min(h, Math.ceil(b.y1 * ratio) + pad);
  if (isEmpty(out)) { out.x0 = out.y0 = out.x1 = out.y1 = 0; }
  return out;
}

export function area(b) {
  return isEmpty(b) ? 0 : (b.x1 - b.x0) * (b.y1 - b.y0);
}

const local = makeBox();
const LEG_NAMES = Object.freeze(['hf', 'ff', 'hn', 'fn']);

// The cat's drawing in its own units (origin on the floor under it, y down), lifted by air
// except for the shadow. False when there is no rig yet.
export function catUnitBox(b, rig, p, st) {
  if (!rig) return false;
  const air = st.air || 0;
  emptyBox(b);
  const { B, legs, n0, head, tail } = rig;
  addPoint(b, B.S.x, B.S.y, REACH.body);
  addPoint(b, B.H.x, B.H.y, REACH.body);
  addPoint(b, B.rootF.x, B.rootF.y, REACH.body);
  addPoint(b, B.rootH.x, B.rootH.y, REACH.body);
  for (const k of LEG_NAMES) {
    const L = legs[k];
    addPoint(b, L.root.x, L.root.y, REACH.leg);
    addPoint(b, L.joint.x, L.joint.y, REACH.leg);
    addPoint(b, L.foot.x, L.foot.y, REACH.leg);
  }
  for (let i = 0; i < tail.length; i++) addPoint(b, tail[i].x, tail[i].y, REACH.tail);
  addPoint(b, n0.x, n0.y, REACH.neck);
  addPoint(b, head.x, head.y, REACH.head);
  if (st.purr > 0) addRect(b, head.x + HEART.x0, head.y + HEART.y0, head.x + HEART.x1, head.y + HEART.y1);
  b.y0 -= air;
  b.y1 -= air;
  const cx = p ? p.cx : B.S.x;
  addRect(b, cx - SHADOW.half, SHADOW.y0, cx + SHADOW.half, SHADOW.y1);
  return true;
}

// Grows b by the cat's drawing in page pixels: scaled by S, mirrored (and squeezed while it
// turns) by flip, standing on the ground line at x. False when the cat cannot be bounded.
export function catBox(b, cat, groundY) {
  if (!catUnitBox(local, cat.rig, cat.drawP, cat.st)) return false;
  const sx = cat.S * cat.flip, S = cat.S;
  addRect(b, cat.x + local.x0 * sx, groundY + local.y0 * S, cat.x + local.x1 * sx, groundY + local.y1 * S);
  return isFiniteBox(local) && isFiniteBox(b);
}

// The bowl standing at (x, y), s pixels per bowl unit: rim and kibble above, the ink's miter
// below.
export function bowlBox(b, x, y, s) {
  return addRect(b, x - 15 * s, y - 13 * s, x + 15 * s, y + 2 * s);
}

// The wand held at hand: the rod to the string's first point, the string, and the feathers that
// reach up to 19 s from the lure.
export function wandBox(b, hand, rope, s) {
  const line = Math.max(1.5 * s, 0.5) + 1;
  addPoint(b, hand.x, hand.y, line);
  for (let i = 0; i < rope.length; i++) addPoint(b, rope[i].x, rope[i].y, line);
  const e = rope[rope.length - 1];
  addPoint(b, e.x, e.y, 19 * s + 1);
  return b;
}
