// Shape renderer of the cat, and the two props of the scene (bowl, wand).
// The cat is drawn in cat units facing +x; Cat.draw sets up the transform.

const TAU = Math.PI * 2;
const own = (table, key) => Object.prototype.hasOwnProperty.call(table, key);

export const COATS = Object.freeze({
  white: Object.freeze({ base: '#f7efe4', shade: '#e2d3c0', light: '#fffaf3', stripe: '#ecdcc6' }),
  cream: Object.freeze({ base: '#f6dfc0', shade: '#e3c39c', light: '#fff4e4', stripe: '#e8c08e' }),
  gray: Object.freeze({ base: '#9aa0aa', shade: '#7a808b', light: '#c4c9d0', stripe: '#737985' }),
  cheese: Object.freeze({ base: '#f2a95c', shade: '#d98a3e', light: '#fde3c2', stripe: '#d47a2a' }),
  black: Object.freeze({ base: '#34313a', shade: '#232127', light: '#4d4954', stripe: '#26242a' }),
});

export const EYES = Object.freeze({
  amber: '#e3a634',
  copper: '#d0742a',
  green: '#8cbf4a',
  blue: '#6fb3e8',
  yellow: '#e8d24a',
});

export const INK = '#5a3c2e';
export const PINK = '#f2a3a8';
export const WHITE = '#fbf7f2';
const INK_BLACK = '#141216';
const FAR_SOCK = '#e9e2d8';
const CREAM_SPOT = '#f0d2ab';
const PUPIL = '#1b1414';
export const HIGHLIGHT = '#fff';
const MOUTH = '#7a2e35';
const WHISKERS = 'rgba(90,60,46,.45)';
const WHISKERS_BLACK = 'rgba(255,255,255,.55)';
const SHADOW = 'rgba(0,0,0,0.16)';
// The heart while fully purring, so a steady purr builds no colour text per frame.
const HEART_FULL = 'rgba(240,120,140,0.7)';

// One palette per coat, made once: drawing a frame allocates none.
const PALETTES = Object.freeze(Object.fromEntries(Object.entries(COATS).map(([coat, row]) =>
  [coat, Object.freeze({ ...row, ink: coat === 'black' ? INK_BLACK : INK })])));

/** The coat a look is drawn in by either renderer: a coat outside `COATS` draws as "white". */
export function coatName(look) {
  const coat = look && look.coat;
  return own(COATS, coat) ? coat : 'white';
}

/** Patterns with white socks, chest and tucked paws. */
export function whiteFooted(pattern) {
  return pattern === 'tuxedo' || pattern === 'patches';
}

/** The coat palette of a look (`base`, `shade`, `light`, `stripe`, `ink`). */
export function colors(look) {
  return PALETTES[coatName(look)];
}

/** The iris colour of an eye option; unknown options are "amber". */
export function iris(option) {
  return own(EYES, option) ? EYES[option] : EYES.amber;
}

function ellipse(ctx, x, y, rx, ry, rot) {
  ctx.beginPath();
  ctx.ellipse(x, y, rx, ry, rot, 0, TAU);
}

function outlined(ctx, fill, ink, width) {
  ctx.fillStyle = fill;
  ctx.fill();
  ctx.strokeStyle = ink;
  ctx.lineWidth = width;
  ctx.stroke();
}

/** A rounded bar from a to b, `w` wide, with an ink rim `lw` wide. */
export function capsule(ctx, a, b, w, fill, ink, lw) {
  ctx.beginPath();
  ctx.moveTo(a.x, a.y);
  ctx.lineTo(b.x, b.y);
  ctx.strokeStyle = ink;
  ctx.lineWidth = w + 2 * lw;
  ctx.stroke();
  ctx.beginPath();
  ctx.moveTo(a.x, a.y);
  ctx.lineTo(b.x, b.y);
  ctx.strokeStyle = fill;
  ctx.lineWidth = w;
  ctx.stroke();
}

/** One leg: nothing when tucked, a folded foot for a hind leg under a haunch, else two capsules and a paw. */
export function leg(ctx, chain, front, far, p, pal, pattern) {
  if (p.tuck > 0.5) return;
  const coat = far ? pal.shade : pal.base;
  const sock = whiteFooted(pattern) ? (far ? FAR_SOCK : WHITE) : coat;
  const foot = chain.foot;
  if (!front && p.haunch > 0.5) {
    ellipse(ctx, foot.x + 1, foot.y - 2.2, 6.2, 3, 0);
    outlined(ctx, sock, pal.ink, 1.3);
    return;
  }
  capsule(ctx, chain.root, chain.joint, front ? 7.5 : 9, coat, pal.ink, 1.3);
  capsule(ctx, chain.joint, foot, front ? 6.2 : 6.5, sock, pal.ink, 1.3);
  ellipse(ctx, foot.x + 1.5, foot.y - 1.6, 4.6, 3, 0);
  outlined(ctx, sock, pal.ink, 1.3);
}

/** A flame-shaped tuft of fur at (x, y), pointing along angle a; the caller sets the fill. */
export function tuft(ctx, x, y, s, a, ink) {
  ctx.save();
  ctx.translate(x, y);
  ctx.rotate(a);
  ctx.beginPath();
  ctx.moveTo(-0.6 * s, -0.5 * s);
  ctx.quadraticCurveTo(0.8 * s, -0.2 * s, 1.2 * s, 0);
  ctx.quadraticCurveTo(0.8 * s, 0.2 * s, -0.6 * s, 0.5 * s);
  ctx.fill();
  ctx.beginPath();
  ctx.moveTo(0.2 * s, -0.25 * s);
  ctx.quadraticCurveTo(0.8 * s, -0.15 * s, 1.2 * s, 0);
  ctx.quadraticCurveTo(0.8 * s, 0.15 * s, 0.2 * s, 0.25 * s);
  ctx.strokeStyle = ink;
  ctx.lineWidth = 0.8;
  ctx.stroke();
  ctx.restore();
}

function bodyPath(ctx, h, R, Rc, Rh, fl) {
  ctx.beginPath();
  ctx.moveTo(-h, -Rh - fl);
  ctx.quadraticCurveTo(0, -0.95 * R - fl, h, -Rc - fl);
  ctx.arc(h, 0, Rc + fl, -Math.PI / 2, Math.PI / 2);
  ctx.quadraticCurveTo(0, 1.12 * R + fl, -h, Rh + fl);
  ctx.arc(-h, 0, Rh + fl, Math.PI / 2, 1.5 * Math.PI);
  ctx.closePath();
}

/** The torso: silhouette, belly light, coat pattern, thigh line, outline and, for long hair, tufts. */
export function bodyShape(ctx, rig, m, look, st, pal) {
  const { S, H, f } = rig.B;
  const R = m.R, h = m.bodyLen / 2;
  const Rc = R * (1.02 + st.breathe), Rh = R * (1.08 + 0.5 * st.breathe);
  const fl = m.long ? 2.2 : 0;
  const pattern = look.pattern;
  ctx.save();
  ctx.translate((S.x + H.x) / 2, (S.y + H.y) / 2);
  ctx.rotate(Math.atan2(f.y, f.x));
  bodyPath(ctx, h, R, Rc, Rh, fl);
  ctx.fillStyle = pal.base;
  ctx.fill();

  ctx.save();
  ctx.clip();
  ellipse(ctx, 0, 1.05 * R, 1.1 * h, 0.55 * R, 0);
  ctx.fillStyle = pal.light;
  ctx.fill();
  if (pattern === 'tabby') {
    ctx.beginPath();
    for (let i = -3; i <= 3; i++) {
      ctx.moveTo(7 * i - 2, -R - 3);
      ctx.quadraticCurveTo(7 * i + 2, -0.3 * R, 7 * i - 1, 0.2 * R);
    }
    ctx.strokeStyle = pal.stripe;
    ctx.lineWidth = 3.2;
    ctx.stroke();
  } else if (pattern === 'tuxedo') {
    ctx.fillStyle = WHITE;
    ellipse(ctx, h + 3, 0.35 * R, 0.8 * R, 0.95 * R, 0);
    ctx.fill();
    ellipse(ctx, 0, 1.1 * R, 0.8 * h, 0.5 * R, 0);
    ctx.fill();
  } else if (pattern === 'patches') {
    ctx.fillStyle = WHITE;
    ctx.fillRect(-2 * h, -3 * R, 4 * h, 6 * R);
    ctx.fillStyle = pal.base;
    ellipse(ctx, -0.35 * h, -0.75 * R, 0.75 * h, 0.7 * R, -0.08);
    ctx.fill();
    ellipse(ctx, 0.55 * h, -0.8 * R, 0.35 * h, 0.45 * R, 0.2);
    ctx.fill();
    ctx.fillStyle = CREAM_SPOT;
    ellipse(ctx, -0.85 * h, -0.55 * R, 0.25 * h, 0.35 * R, 0);
    ctx.fill();
  }
  ctx.beginPath();
  ctx.arc(-h + 2, 2, 0.8 * R, -0.2, 1.7);
  ctx.strokeStyle = pal.shade;
  ctx.lineWidth = 1.2;
  ctx.stroke();
  ctx.restore();

  bodyPath(ctx, h, R, Rc, Rh, fl);
  ctx.strokeStyle = pal.ink;
  ctx.lineWidth = 1.4;
  ctx.stroke();

  if (m.long) {
    ctx.fillStyle = whiteFooted(pattern) ? WHITE : pal.base;
    for (let i = 0; i < 5; i++) tuft(ctx, h + 0.5 * Rc - 2.5 * i + 2, 0.55 * Rc + 1.6 * i, 4.2, 0.9 + 0.12 * i, pal.ink);
    ctx.fillStyle = pattern === 'patches' ? WHITE : pal.light;
    for (let i = 0; i < 4; i++) tuft(ctx, -0.6 * h + 9 * i, 1.1 * R + 2, 3.6, Math.PI / 2, pal.ink);
  }
  ctx.restore();
}

/** The tail: an ink pass over all nine segments, then the fur pass, so the joints show no ink. */
export function tail(ctx, rig, m, look, pal) {
  const pts = rig.tail;
  const w0 = m.long ? 8.5 : 5.4, w1 = m.long ? 6.5 : 3.2;
  const striped = look.pattern === 'tabby';
  for (let pass = 0; pass < 2; pass++) {
    for (let i = 0; i < 9; i++) {
      const t = i / 8;
      const w = w0 + (w1 - w0) * t + (m.long ? 3 * Math.sin(Math.PI * t) : 0);
      ctx.beginPath();
      ctx.moveTo(pts[i].x, pts[i].y);
      ctx.lineTo(pts[i + 1].x, pts[i + 1].y);
      if (pass === 0) {
        ctx.strokeStyle = pal.ink;
        ctx.lineWidth = w + 2.8;
      } else {
        ctx.strokeStyle = striped && i % 2 === 1 ? pal.stripe : pal.base;
        ctx.lineWidth = w;
      }
      ctx.stroke();
    }
  }
}

function ear(ctx, side, x, y, p, st, look, pal) {
  ctx.save();
  ctx.translate(x, y);
  ctx.rotate(side * (0.32 + 0.6 * Math.max(0, p.ear)) + (side > 0 && st.earTwitch ? -0.25 : 0));
  ctx.beginPath();
  if (look.ears === 'fold') {
    ctx.moveTo(-5.5, 2);
    ctx.quadraticCurveTo(-4, -5.5, 1, -5.2);
    ctx.quadraticCurveTo(5.5, -4.8, 5, 1.5);
    ctx.quadraticCurveTo(1, -0.5, -5.5, 2);
    ctx.closePath();
    outlined(ctx, side < 0 ? pal.shade : pal.base, pal.ink, 1.3);
    ctx.beginPath();
    ctx.moveTo(-3, 0);
    ctx.quadraticCurveTo(0, -2.5, 3.5, 0);
    ctx.strokeStyle = pal.shade;
    ctx.lineWidth = 1.3;
    ctx.stroke();
  } else {
    ctx.moveTo(-6, 3);
    ctx.quadraticCurveTo(-3, -9, 0.5, -12);
    ctx.quadraticCurveTo(4, -7, 6.5, 3);
    ctx.closePath();
    outlined(ctx, side < 0 ? pal.shade : pal.base, pal.ink, 1.3);
    ctx.beginPath();
    ctx.moveTo(-3, 2);
    ctx.quadraticCurveTo(-1, -6, 0.5, -8);
    ctx.quadraticCurveTo(2.5, -4, 3.6, 2);
    ctx.closePath();
    ctx.fillStyle = PINK;
    ctx.fill();
  }
  ctx.restore();
}

function facePath(ctx, rx, ry, long) {
  ctx.beginPath();
  ctx.moveTo(-rx, 0);
  ctx.bezierCurveTo(-rx, -1.2 * ry, rx, -1.2 * ry, rx, -1);
  if (long) {
    ctx.lineTo(rx + 2.5, 2);
    ctx.lineTo(rx - 0.5, 4.5);
    ctx.lineTo(rx + 1.5, 7.5);
    ctx.lineTo(rx - 3, 9.5);
    ctx.quadraticCurveTo(0, 1.12 * ry, -rx + 3, 9.5);
    ctx.lineTo(-rx - 1.5, 7.5);
    ctx.lineTo(-rx + 0.5, 4.5);
    ctx.lineTo(-rx - 2.5, 2);
  } else {
    ctx.bezierCurveTo(rx, 0.95 * ry, -rx, 0.95 * ry, -rx, 0);
  }
  ctx.closePath();
}

function facePattern(ctx, pattern, fx, rx, ry, pal) {
  if (pattern === 'tabby') {
    ctx.beginPath();
    for (let dx = -3; dx <= 3; dx += 3) {
      ctx.moveTo(fx + dx, -ry);
      ctx.lineTo(fx + 0.7 * dx, -0.55 * ry);
    }
    ctx.strokeStyle = pal.stripe;
    ctx.lineWidth = 2;
    ctx.stroke();
  } else if (pattern === 'tuxedo') {
    ctx.beginPath();
    ctx.moveTo(fx, -0.35 * ry);
    ctx.quadraticCurveTo(fx + 9, 3, fx + 9, 12);
    ctx.lineTo(fx - 9, 12);
    ctx.quadraticCurveTo(fx - 9, 3, fx, -0.35 * ry);
    ctx.closePath();
    ctx.fillStyle = WHITE;
    ctx.fill();
  } else if (pattern === 'patches') {
    ctx.fillStyle = WHITE;
    ctx.fillRect(-2 * rx, -2 * ry, 4 * rx, 4 * ry);
    ctx.fillStyle = pal.base;
    ellipse(ctx, fx - 8, -0.6 * ry, 9, 8, 0.3);
    ctx.fill();
    ellipse(ctx, fx + 9, -0.62 * ry, 8, 7, -0.3);
    ctx.fill();
    ctx.fillStyle = CREAM_SPOT;
    ellipse(ctx, fx + 1, -0.85 * ry, 3, 4, 0);
    ctx.fill();
  }
}

function eye(ctx, side, fx, flat, o, d, gaze, colour, ink) {
  const ex = fx + side * (flat ? 6.6 : 6.2);
  const ey = flat ? -1.2 : -2;
  const ew = (side < 0 ? 3.2 : 3.7) * (flat ? 1.12 : 1);
  const eh = 3.9 * (flat ? 1.1 : 1);
  ctx.strokeStyle = ink;
  if (o < 0.22) {
    ctx.beginPath();
    ctx.arc(ex, ey - 0.5, 0.9 * ew, 0.25, Math.PI - 0.25);
    ctx.lineWidth = 1.3;
    ctx.stroke();
    return;
  }
  ctx.save();
  ellipse(ctx, ex, ey, ew, eh * o, 0);
  ctx.clip();
  ctx.fillStyle = colour;
  ctx.fill();
  const px = ex + 1.1 * gaze.x, py = ey + 0.9 * gaze.y;
  ellipse(ctx, px, py, ew * (0.18 + 0.55 * d), 0.92 * eh, 0);
  ctx.fillStyle = PUPIL;
  ctx.fill();
  ctx.beginPath();
  ctx.arc(px + 1.2, py - 1.4, 1.05, 0, TAU);
  ctx.fillStyle = HIGHLIGHT;
  ctx.fill();
  ctx.restore();
  ellipse(ctx, ex, ey, ew, eh * o, 0);
  ctx.lineWidth = 1.2;
  ctx.stroke();
}

/** The head: ears, face with its pattern, eyes, nose, mouth and whiskers, turned a little towards +x. */
export function head(ctx, rig, p, m, look, st, pal) {
  const long = m.long;
  const rx = long ? 17.5 : 16, ry = long ? 14.8 : 13.8, fx = 3;
  const flat = look.face === 'flat';
  ctx.save();
  ctx.translate(rig.head.x, rig.head.y);
  ctx.rotate(-(p.tilt + 0.25 * p.ba));

  ear(ctx, -1, 0.4 * fx - 0.52 * rx, -0.72 * ry, p, st, look, pal);
  ear(ctx, 1, 0.4 * fx + 0.52 * rx, -0.72 * ry, p, st, look, pal);

  facePath(ctx, rx, ry, long);
  ctx.fillStyle = pal.base;
  ctx.fill();
  ctx.save();
  ctx.clip();
  facePattern(ctx, look.pattern, fx, rx, ry, pal);
  ctx.restore();
  facePath(ctx, rx, ry, long);
  ctx.strokeStyle = pal.ink;
  ctx.lineWidth = 1.4;
  ctx.stroke();

  const o = Math.min(1, Math.max(0, p.eye * st.blink));
  const d = Math.min(1, Math.max(0.12, p.pupil));
  eye(ctx, -1, fx, flat, o, d, st.look, iris(look.eyeL), pal.ink);
  eye(ctx, 1, fx, flat, o, d, st.look, iris(look.eyeR), pal.ink);

  const nx = fx + 0.3, ny = flat ? 3 : 3.8;
  ctx.beginPath();
  ctx.moveTo(nx - 1.9, ny - 1);
  ctx.lineTo(nx + 1.9, ny - 1);
  ctx.lineTo(nx, ny + 1);
  ctx.closePath();
  ctx.fillStyle = PINK;
  ctx.fill();
  ctx.strokeStyle = pal.ink;
  ctx.lineWidth = 0.9;
  ctx.stroke();

  if (p.mouth > 0.12) {
    ellipse(ctx, nx, ny + 3.6, 2.6, 2.8 * p.mouth + 0.6, 0);
    ctx.fillStyle = MOUTH;
    ctx.fill();
    ellipse(ctx, nx, ny + 4.4 + p.mouth, 1.7, 1.2, 0);
    ctx.fillStyle = PINK;
    ctx.fill();
  } else {
    ctx.beginPath();
    ctx.moveTo(nx, ny + 1);
    ctx.quadraticCurveTo(nx - 0.4, ny + 3, nx - 2.2, ny + 2.6);
    ctx.moveTo(nx, ny + 1);
    ctx.quadraticCurveTo(nx + 0.4, ny + 3, nx + 2.2, ny + 2.6);
    ctx.stroke();
    if (st.tongue) {
      ellipse(ctx, nx, ny + 3.6, 1.2, 1.4, 0);
      ctx.fillStyle = PINK;
      ctx.fill();
    }
  }

  ctx.beginPath();
  for (let side = -1; side <= 1; side += 2) {
    for (let i = 0; i < 3; i++) {
      ctx.moveTo(nx + 3.5 * side, ny + 1.6 + 0.9 * i);
      ctx.lineTo(nx + 12 * side, ny + 0.2 + 2.2 * i);
    }
  }
  ctx.strokeStyle = pal.ink === INK_BLACK ? WHISKERS_BLACK : WHISKERS;
  ctx.lineWidth = 0.5;
  ctx.stroke();
  ctx.restore();
}

// ---- the cat's layers, shared by both renderers ----

// The cat's layers back to front, walked alike by `drawCat` and the part-image renderer; `when` is
// the pose switch that shows a layer (a leg hides itself under tucked paws, and a hind leg folds
// under a haunch). Each renderer supplies a painter per `part`. Where they differ: the part-image
// renderer has no neck piece (its head image covers the join), and each keeps its own shadow,
// 0.7 of the body length at alpha .16 here, 0.72 at .14 from part images.
export const LAYERS = Object.freeze([
  { part: 'tail', when: (p) => p.tailFront < 0.5 },
  { part: 'leg', leg: 'hf', front: false, far: true },
  { part: 'leg', leg: 'ff', front: true, far: true },
  { part: 'body' },
  { part: 'leg', leg: 'hn', front: false, far: false },
  { part: 'haunch', when: (p) => p.haunch > 0.5 },
  { part: 'tuck', when: (p) => p.tuck > 0.5 },
  { part: 'neck' },
  { part: 'tail', when: (p) => p.tailFront >= 0.5 },
  { part: 'leg', leg: 'fn', front: true, far: false },
  { part: 'head' },
  { part: 'heart', when: (p, st) => st.purr > 0 },
].map(Object.freeze));

/**
 * Draws the ground shadow on the floor (`shadow`: its half-width per body length `k` and its
 * `fill`), then every shown layer of `LAYERS` lifted by `air`, each with the painter for its part,
 * called as `paint(ctx, rig, p, m, look, st, kit, layer)`; `kit` is what the painters share.
 */
export function drawLayers(ctx, painters, shadow, rig, p, m, look, st, kit) {
  const air = st.air || 0;
  ellipse(ctx, p.cx, 0.5, shadow.k * m.bodyLen * (1 - Math.min(0.6, air / 60)), 3.2, 0);
  ctx.fillStyle = shadow.fill;
  ctx.fill();

  ctx.save();
  ctx.translate(0, -air);
  for (const layer of LAYERS) {
    const paint = painters[layer.part];
    if (paint && (!layer.when || layer.when(p, st))) paint(ctx, rig, p, m, look, st, kit, layer);
  }
  ctx.restore();
}

/** The folded thigh of a sitting or lying cat, never lower than 0.75 R above the floor. */
export function foldedThigh(ctx, rig, m, pattern, pal) {
  const { H, f } = rig.B;
  const R = m.R;
  const x = H.x + 3 * f.x, y = Math.min(H.y + 0.35 * R, -0.75 * R);
  const rot = 0.5 * Math.atan2(f.y, f.x);
  ellipse(ctx, x, y, 0.85 * R, 0.72 * R, rot);
  ctx.fillStyle = pattern === 'patches' ? WHITE : pal.base;
  ctx.fill();
  ctx.beginPath();
  ctx.ellipse(x, y, 0.85 * R, 0.72 * R, rot, -0.4, 2.2);
  ctx.strokeStyle = pal.ink;
  ctx.lineWidth = 1.3;
  ctx.stroke();
}

/** The front paws tucked under the chest. */
export function tuckedPaws(ctx, rig, pattern, pal) {
  ellipse(ctx, rig.B.rootF.x + 4, -2.6, 5, 2.6, 0);
  outlined(ctx, whiteFooted(pattern) ? WHITE : pal.base, pal.ink, 1.2);
}

/** The neck: an unlined fill that closes the gap between body and head. */
export function neck(ctx, rig, m, pattern, pal) {
  const R = m.R;
  ellipse(ctx, (rig.n0.x + rig.head.x) / 2, (rig.n0.y + rig.head.y) / 2 + 3, 0.62 * R, 0.72 * R, 0);
  ctx.fillStyle = whiteFooted(pattern) ? WHITE : pal.base;
  ctx.fill();
}

/** The heart above the head while purring: it rises 8 units every 4/3 s, then starts again. */
export function purrHeart(ctx, rig, st) {
  ctx.font = '9px sans-serif';
  ctx.textAlign = 'start';
  ctx.textBaseline = 'alphabetic';
  ctx.fillStyle = st.purr === 1 ? HEART_FULL : `rgba(240,120,140,${0.7 * st.purr})`;
  const rise = (((6 * st.t) % 8) + 8) % 8;
  ctx.fillText('\u2665', rig.head.x + 10, rig.head.y - 18 - rise);
}

// How the shape renderer paints each layer; `pal` is the look's palette.
const SHAPE_PAINTERS = Object.freeze({
  tail: (ctx, rig, p, m, look, st, pal) => tail(ctx, rig, m, look, pal),
  leg: (ctx, rig, p, m, look, st, pal, layer) =>
    leg(ctx, rig.legs[layer.leg], layer.front, layer.far, p, pal, look.pattern),
  body: (ctx, rig, p, m, look, st, pal) => bodyShape(ctx, rig, m, look, st, pal),
  haunch: (ctx, rig, p, m, look, st, pal) => foldedThigh(ctx, rig, m, look.pattern, pal),
  tuck: (ctx, rig, p, m, look, st, pal) => tuckedPaws(ctx, rig, look.pattern, pal),
  neck: (ctx, rig, p, m, look, st, pal) => neck(ctx, rig, m, look.pattern, pal),
  head,
  heart: (ctx, rig, p, m, look, st) => purrHeart(ctx, rig, st),
});
const SHAPE_SHADOW = Object.freeze({ k: 0.7, fill: SHADOW });

/**
 * Draws the cat from shapes in cat units: the shadow on the floor, then every layer lifted by `air`.
 * Leaves fill, stroke, line and font settings changed; removes every transform and clip it sets.
 */
export function drawCat(ctx, rig, p, m, look, st) {
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  drawLayers(ctx, SHAPE_PAINTERS, SHAPE_SHADOW, rig, p, m, look, st, colors(look));
}

const BOWL = '#e46a5a';
const KIBBLE = '#9b6233';
const ROD = '#8a5a34';
const STRING = 'rgba(60,60,60,.8)';
const FEATHERS = Object.freeze(['#ff6b8b', '#ffd166', '#6ecbf5']);
const KNOT = '#ffeb7a';

/** A food bowl standing at (x, y) in page pixels, `s` pixels per bowl unit, with kibble for `food` (0 to 1). */
export function drawBowl(ctx, x, y, s, food) {
  ctx.save();
  ctx.translate(x, y);
  ctx.scale(s, s);
  ctx.beginPath();
  ctx.moveTo(-13, -8);
  ctx.lineTo(13, -8);
  ctx.lineTo(10, 0);
  ctx.lineTo(-10, 0);
  ctx.closePath();
  ctx.fillStyle = BOWL;
  ctx.fill();
  ctx.strokeStyle = INK;
  ctx.lineWidth = 1.4;
  ctx.lineJoin = 'miter';
  ctx.stroke();
  if (food > 0) {
    const n = Math.ceil(7 * food);
    ctx.fillStyle = KIBBLE;
    for (let i = 0; i < n; i++) {
      ctx.beginPath();
      ctx.arc(-9 + 3 * i, -8.5 - (i % 2), 2, 0, TAU);
      ctx.fill();
    }
  }
  ctx.restore();
}

/** The wand held at `hand`: the rod, the string through `rope`, and the feather lure at its end. */
export function drawWand(ctx, hand, rope, s) {
  const first = rope[0];
  const e = rope[rope.length - 1], e2 = rope[rope.length - 2];
  ctx.save();
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  ctx.beginPath();
  ctx.moveTo(hand.x, hand.y);
  ctx.lineTo(first.x, first.y);
  ctx.strokeStyle = ROD;
  ctx.lineWidth = 3 * s;
  ctx.stroke();

  ctx.beginPath();
  ctx.moveTo(first.x, first.y);
  for (let i = 1; i < rope.length; i++) ctx.lineTo(rope[i].x, rope[i].y);
  ctx.strokeStyle = STRING;
  ctx.lineWidth = 1;
  ctx.stroke();

  ctx.translate(e.x, e.y);
  ctx.rotate(Math.atan2(e.y - e2.y, e.x - e2.x) - Math.PI / 2);
  for (let i = 0; i < 3; i++) {
    ctx.save();
    ctx.rotate((i - 1) * 0.35);
    ellipse(ctx, 0, 9 * s, 3 * s, 10 * s, 0);
    ctx.fillStyle = FEATHERS[i];
    ctx.fill();
    ctx.restore();
  }
  ctx.beginPath();
  ctx.arc(0, 0, 3 * s, 0, TAU);
  ctx.fillStyle = KNOT;
  ctx.fill();
  ctx.restore();
}
