// The part-image cat: white part pictures, trimmed once, tinted once per look,
// placed on the solved skeleton every frame.
// Pixel rules are pure functions over RGBA byte arrays; only the surface
// helpers touch `document`/`Image`, and only when called in a browser.
import { HIGHLIGHT, PINK, coatName, drawLayers, iris, purrHeart } from './draw.js';
import { clamp } from './rig.js';

const deepFreeze = (o) => {
  for (const v of Object.values(o)) if (v && typeof v === 'object') deepFreeze(v);
  return Object.freeze(o);
};

export const PARTS = Object.freeze([
  'body', 'haunch', 'leg-front-upper', 'leg-front-lower',
  'leg-hind-upper', 'leg-hind-lower', 'paw-tucked', 'tail',
]);
export const COMMON = Object.freeze(['head-normal', 'head-flat', 'ear-up', 'ear-fold']);
export const MAXPX = 320;

// Multipliers on the white art, each channel out of 255.
export const COAT = deepFreeze({
  white: { base: [255, 252, 247], stripe: [236, 226, 212] },
  cream: { base: [250, 226, 194], stripe: [236, 198, 150] },
  gray: { base: [178, 183, 192], stripe: [138, 143, 154] },
  cheese: { base: [246, 186, 122], stripe: [226, 140, 70] },
  black: { base: [86, 82, 92], stripe: [70, 66, 76] },
});
// The coat and pattern a look is tinted with: names outside the tables fall back, so they share
// the fallback's copies and no name can reach into the key's separators. `coatName` falls back
// by the shape renderer's table, which holds the same coats as `COAT`.
const PATTERNS = Object.freeze(['solid', 'tabby', 'tuxedo', 'patches']);
const patternName = (look) => (PATTERNS.includes(look.pattern) ? look.pattern : 'solid');

// White markings (the white coat's base); named apart from draw's `WHITE`, a colour text.
export const WHITE_TINT = Object.freeze([255, 252, 247]);
export const CREAM_PATCH = Object.freeze([244, 214, 172]);
const FAR = 0.86;
const SEEN = 24; // alpha at or below this counts as empty when trimming

// ---- pixel rules (pure) ----

export function mix(a, b, t) {
  return [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t];
}

// Truncating remainder (x - trunc(x) is exactly x % 1, and cheaper): a negative
// product always lands in a stripe.
export function stripeAt(t, n, w = 0.32) {
  const x = t * n;
  return x - Math.trunc(x) < w;
}

export function blob(u, v, cx, cy, rx, ry) {
  return (u - cx) ** 2 / rx ** 2 + (v - cy) ** 2 / ry ** 2 < 1;
}

// One pattern's rules for one part, resolved once per part and look: either a
// constant multiplier or a function of (u, v). Later rules override earlier ones.
export function coatRule(part, look) {
  const c = COAT[coatName(look)];
  const head = part.startsWith('head');
  const leg = part.startsWith('leg');
  const { base, stripe } = c;
  switch (look.pattern) {
    case 'tabby': {
      const pale = mix(base, WHITE_TINT, 0.55);
      if (part === 'body') {
        return (u, v) => {
          let o = base;
          if (v < 0.7 && stripeAt(u + 0.02 * Math.sin(9 * v), 7)) o = stripe;
          if (v > 0.72) o = pale;
          return o;
        };
      }
      if (part === 'tail') return (u) => (stripeAt(u, 6, 0.38) ? stripe : base);
      if (part === 'haunch') return (u, v) => (v < 0.6 && stripeAt(u + 0.3 * v, 4) ? stripe : base);
      if (leg) return (u, v) => (stripeAt(v, 4, 0.28) && v < 0.8 ? stripe : base);
      if (head) {
        return (u, v) => {
          let o = base;
          if (v < 0.32 && u > 0.35 && u < 0.75 && stripeAt(u, 9, 0.4)) o = stripe;
          if (v > 0.62 && u > 0.55) o = pale;
          return o;
        };
      }
      return base;
    }
    case 'tuxedo':
      if (part === 'body') return (u, v) => (blob(u, v, 0.95, 0.75, 0.32, 0.55) || v > 0.82 ? WHITE_TINT : base);
      if (part.endsWith('lower') || part === 'paw-tucked') return WHITE_TINT;
      if (head) return (u, v) => (blob(u, v, 0.86, 0.78, 0.36, 0.34) || blob(u, v, 0.8, 0.42, 0.06, 0.3) ? WHITE_TINT : base);
      if (part === 'ruff') return (u, v) => (v > 0.25 ? WHITE_TINT : base);
      return base;
    case 'patches':
      if (part === 'body') {
        return (u, v) => {
          let o = WHITE_TINT;
          if (blob(u, v, 0.3, 0.18, 0.4, 0.5) || blob(u, v, 0.72, 0.12, 0.22, 0.35)) o = base;
          if (blob(u, v, 0.12, 0.35, 0.12, 0.2)) o = CREAM_PATCH;
          return o;
        };
      }
      if (part === 'tail') return base;
      if (part === 'haunch') return (u, v) => (v < 0.45 ? base : WHITE_TINT);
      if (head) {
        return (u, v) => {
          let o = WHITE_TINT;
          if (blob(u, v, 0.32, 0.2, 0.45, 0.42) || blob(u, v, 0.78, 0.05, 0.25, 0.2)) o = base;
          if (blob(u, v, 0.55, 0.1, 0.06, 0.25)) o = CREAM_PATCH;
          return o;
        };
      }
      if (part.startsWith('ear')) return base;
      return WHITE_TINT;
    default:
      return base;
  }
}

const base = (look) => COAT[coatName(look)].base;

export function coatAt(part, u, v, look) {
  const rule = coatRule(part, look);
  return typeof rule === 'function' ? rule(u, v) : rule;
}

export function roundHalfEven(x) {
  const f = Math.floor(x);
  const d = x - f;
  if (d > 0.5) return f + 1;
  if (d < 0.5) return f;
  return f % 2 === 0 ? f : f + 1;
}

const byte = (x) => Math.min(255, Math.max(0, roundHalfEven(x)));

// Pink features (nose, inner ears) keep their colour; every other pixel takes
// the coat multiplier of its spot. Alpha is never touched. A rule hands out only a
// few distinct multipliers, so each gets per-channel tables of the rounded results.
export function tintPixels(data, W, H, name, look, far) {
  const shade = far ? FAR : 1;
  const rule = coatRule(name, look);
  const tables = new Map();
  const table = (c, s = shade) => {
    let t = tables.get(c);
    if (!t) {
      t = [new Uint8Array(256), new Uint8Array(256), new Uint8Array(256)];
      for (let k = 0; k < 3; k++) for (let x = 0; x < 256; x++) t[k][x] = byte(x * c[k] / 255 * s);
      tables.set(c, t);
    }
    return t;
  };
  const fn = typeof rule === 'function' ? rule : null;
  let last = fn ? null : rule;
  let [tr, tg, tb] = table(fn ? base(look) : rule);
  // x * 255 / 255 is exactly x, so the feature table is the table of pure white.
  const pink = table([255, 255, 255], far ? FAR : 1)[0];
  const us = new Float64Array(W);
  for (let x = 0; x < W; x++) us[x] = x / W;
  for (let y = 0, i = 0; y < H; y++) {
    const v = y / H;
    for (let x = 0; x < W; x++, i += 4) {
      if (data[i + 3] === 0) continue;
      const r = data[i];
      const g = data[i + 1];
      const b = data[i + 2];
      if (r - g > 28 && r - b > 18) {
        data[i] = pink[r];
        data[i + 1] = pink[g];
        data[i + 2] = pink[b];
        continue;
      }
      if (fn) {
        const c = fn(us[x], v);
        if (c !== last) {
          last = c;
          [tr, tg, tb] = table(c);
        }
      }
      data[i] = tr[r];
      data[i + 1] = tg[g];
      data[i + 2] = tb[b];
    }
  }
  return data;
}

// Smallest box holding every pixel with alpha above 24; null when none is.
export function visibleBox(data, w, h) {
  let x0 = w;
  let y0 = h;
  let x1 = -1;
  let y1 = -1;
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      if (data[(y * w + x) * 4 + 3] > SEEN) {
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
      }
    }
  }
  return x1 < 0 ? null : { x: x0, y: y0, w: x1 - x0 + 1, h: y1 - y0 + 1 };
}

// Only ever scaled down, to at most MAXPX on the longer side.
export function trimSize(box) {
  const s = Math.min(1, MAXPX / Math.max(box.w, box.h));
  return { w: Math.round(box.w * s), h: Math.round(box.h * s) };
}

// ---- surfaces and loading (browser) ----

function surface(w, h) {
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  return c;
}

const pen = (c) => c.getContext('2d', { willReadFrequently: true });

// The trimmed pixels, read once at load so that tinting a look never reads a surface back.
const PIXELS = new WeakMap();

export function loadImg(src) {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error(src));
    img.src = src;
  });
}

export function trim(img) {
  const w = img.naturalWidth ?? img.width;
  const h = img.naturalHeight ?? img.height;
  const scratch = surface(w, h);
  const sc = pen(scratch);
  sc.drawImage(img, 0, 0);
  const box = visibleBox(sc.getImageData(0, 0, w, h).data, w, h);
  if (!box) throw new Error('no visible pixels');
  const size = trimSize(box);
  const out = surface(size.w, size.h);
  const oc = pen(out);
  oc.imageSmoothingEnabled = true;
  oc.imageSmoothingQuality = 'high';
  oc.drawImage(scratch, box.x, box.y, box.w, box.h, 0, 0, size.w, size.h);
  PIXELS.set(out, oc.getImageData(0, 0, size.w, size.h));
  return out;
}

// The set loads whole or not at all; every failure carries the address it met.
export async function loadParts(base, hair) {
  const jobs = PARTS.map((name) => [hair, name]).concat(COMMON.map((name) => ['common', name]));
  if (hair === 'long') jobs.push(['long', 'ruff']);
  const imgs = {};
  let failed = false;
  await Promise.all(jobs.map(async ([folder, name]) => {
    const src = `${base}/${folder}/${name}.png`;
    try {
      const img = await loadImg(src);
      if (!failed) imgs[name] = trim(img);
    } catch (err) {
      failed = true;
      throw err.message === src ? err : new Error(src, { cause: err });
    }
  }));
  const url = `${base}/anchors.json`;
  let table;
  try {
    table = await (await fetch(url)).json();
  } catch (err) {
    throw new Error(url, { cause: err });
  }
  if (!table || typeof table !== 'object' || Array.isArray(table)) {
    throw new Error(url, { cause: new Error('anchor table is not an object') });
  }
  const anchors = {};
  for (const key of Object.keys(table)) {
    const cut = key.indexOf('/');
    if (cut < 0) continue;
    const folder = key.slice(0, cut);
    if (folder === 'common' || folder === hair) anchors[key.slice(cut + 1)] = table[key];
  }
  return { hair, imgs, anchors, tinted: new Map() };
}

// One tinted copy per part, coat, pattern and side; built on first use.
export function tint(parts, name, look, far) {
  const key = [name, coatName(look), patternName(look), far ? '1' : '0'].join('|');
  const hit = parts.tinted.get(key);
  if (hit) return hit;
  const src = parts.imgs[name];
  const W = src.width;
  const H = src.height;
  const out = surface(W, H);
  const oc = pen(out);
  let px;
  const white = PIXELS.get(src);
  if (white) {
    px = oc.createImageData(W, H);
    px.data.set(white.data);
  } else {
    oc.drawImage(src, 0, 0);
    px = oc.getImageData(0, 0, W, H);
  }
  tintPixels(px.data, W, H, name, look, far);
  oc.putImageData(px, 0, 0);
  parts.tinted.set(key, out);
  return out;
}

// Halved copies of a tinted image, each made once when a smaller size is first
// needed, so that drawing never shrinks an image by more than half per frame.
const MIPS = new WeakMap();

export function sharp(img, w, h) {
  let chain = MIPS.get(img);
  if (!chain) MIPS.set(img, (chain = [img]));
  for (let i = 0; ; i++) {
    const cur = chain[i];
    const nw = Math.ceil(cur.width / 2);
    const nh = Math.ceil(cur.height / 2);
    if (!(nw >= w && nh >= h) || nw < 2 || nh < 2) return cur;
    if (!chain[i + 1]) {
      const c = surface(nw, nh);
      const x = c.getContext('2d');
      x.imageSmoothingEnabled = true;
      x.imageSmoothingQuality = 'high';
      x.drawImage(cur, 0, 0, nw, nh);
      chain.push(c);
    }
  }
}

// Device pixels per unit under the current transform (the larger axis).
function pxPerUnit(ctx) {
  if (typeof ctx.getTransform !== 'function') return Infinity;
  const m = ctx.getTransform();
  return Math.max(Math.hypot(m.a, m.b), Math.hypot(m.c, m.d));
}

function blit(ctx, img, x, y, w, h) {
  const k = pxPerUnit(ctx);
  ctx.drawImage(sharp(img, Math.abs(w) * k, Math.abs(h) * k), x, y, w, h);
}

// ---- placing ----

const DEF = {
  upper: { upperJoint: [0.5, 0.1], lowerJoint: [0.5, 0.9] },
  lower: { upperJoint: [0.5, 0.1], sole: [0.6, 1] },
  ear: { attach: [0.55, 0.96] },
  head: { earFar: [0.78, 0.26], earNear: [0.3, 0.27], eyeNear: [0.6, 0.38], eyeFar: [0.88, 0.37], noseTip: [0.87, 0.62] },
  body: { hindHip: [0.23, 0.6], frontHip: [0.92, 0.6] },
};
export const LW = Object.freeze({ fu: 9.5, fl: 8, hu: 12, hl: 8.5 });

const isPair = (a) => Array.isArray(a) && Number.isFinite(a[0]) && Number.isFinite(a[1]);

function anchor(parts, part, name, def) {
  const a = parts.anchors[part]?.[name];
  return isPair(a) ? a : def;
}

// Both hips or neither: one stray default would give the body a nonsense width.
function hips(parts) {
  const e = parts.anchors.body;
  const h = e?.hindHip;
  const f = e?.frontHip;
  return isPair(h) && isPair(f) && f[0] > h[0] ? [h, f] : [DEF.body.hindHip, DEF.body.frontHip];
}

// A vertical part between two joints: A0 lands on a, A1's row on b.
export function seg(ctx, img, A0, A1, a, b, width) {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const h = Math.hypot(dx, dy) / Math.max(0.05, A1[1] - A0[1]);
  ctx.save();
  ctx.translate(a.x, a.y);
  ctx.rotate(Math.atan2(dy, dx) - Math.PI / 2);
  blit(ctx, img, -A0[0] * width, -A0[1] * h, width, h);
  ctx.restore();
}

export function place(ctx, img, cx, cy, w, ang = 0) {
  const h = w * img.height / img.width;
  ctx.save();
  ctx.translate(cx, cy);
  if (ang) ctx.rotate(ang);
  blit(ctx, img, -w / 2, -h / 2, w, h);
  ctx.restore();
}

function chaikin(pts) {
  const out = [pts[0]];
  for (let i = 0; i + 1 < pts.length; i++) {
    const a = pts[i];
    const b = pts[i + 1];
    out.push({ x: 0.75 * a.x + 0.25 * b.x, y: 0.75 * a.y + 0.25 * b.y });
    out.push({ x: 0.25 * a.x + 0.75 * b.x, y: 0.25 * a.y + 0.75 * b.y });
  }
  out.push(pts[pts.length - 1]);
  return out;
}

const SLICES = 40;

// A horizontal part (root at the left edge) bent along a polyline in slices.
export function strip(ctx, img, pts, thick) {
  let line = pts;
  for (let i = 0; i < 3; i++) line = chaikin(line);
  const cum = [0];
  for (let i = 1; i < line.length; i++) {
    cum.push(cum[i - 1] + Math.hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y));
  }
  const T = cum[cum.length - 1];
  const k = pxPerUnit(ctx);
  const src = sharp(img, T * k, thick * k);
  const sw = src.width / SLICES;
  // A slice is drawn at least a fifth longer than its share of the line and reaches at least a
  // device pixel past both ends of it: slices are often only two pixels long, and antialiased
  // edges that barely overlap let the background show through every seam.
  const len = Math.max(1.2 * T / SLICES, T / SLICES + 2 / k);
  // Each slice sets its transform outright from the frame's; cheaper than 40 saves.
  const m = ctx.getTransform();
  for (let j = 0; j < SLICES; j++) {
    const s0 = j / SLICES * T;
    const s1 = (j + 1) / SLICES * T;
    const sm = (s0 + s1) / 2;
    let i = 1;
    while (i < line.length - 1 && cum[i] < sm) i++;
    const a = line[i - 1];
    const b = line[i];
    const t = (sm - cum[i - 1]) / (cum[i] - cum[i - 1] || 1);
    const x = a.x + (b.x - a.x) * t;
    const y = a.y + (b.y - a.y) * t;
    const ang = Math.atan2(b.y - a.y, b.x - a.x);
    const c = Math.cos(ang);
    const s = Math.sin(ang);
    ctx.setTransform(m.a * c + m.c * s, m.b * c + m.d * s, m.c * c - m.a * s, m.d * c - m.b * s,
      m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f);
    ctx.drawImage(src, j * sw, 0, sw, src.height, -len / 2, -thick / 2, len, thick);
  }
  ctx.setTransform(m.a, m.b, m.c, m.d, m.e, m.f);
}

// ---- the cat ----

function leg(ctx, parts, L, front, far, p, look) {
  if (p.tuck > 0.5) return;
  if (!front && p.haunch > 0.5) {
    place(ctx, tint(parts, 'leg-hind-lower', look, far), L.foot.x + 2, L.foot.y - 3, 9, -Math.PI / 2 + 0.15);
    return;
  }
  const up = front ? 'leg-front-upper' : 'leg-hind-upper';
  const lo = front ? 'leg-front-lower' : 'leg-hind-lower';
  seg(ctx, tint(parts, up, look, far),
    anchor(parts, up, 'upperJoint', DEF.upper.upperJoint), anchor(parts, up, 'lowerJoint', DEF.upper.lowerJoint),
    L.root, L.joint, front ? LW.fu : LW.hu);
  seg(ctx, tint(parts, lo, look, far),
    anchor(parts, lo, 'upperJoint', DEF.lower.upperJoint), anchor(parts, lo, 'sole', DEF.lower.sole),
    L.joint, { x: L.foot.x, y: L.foot.y + 0.8 }, front ? LW.fl : LW.hl);
}

function bodyImg(ctx, parts, rig, st, look) {
  const { f, rootF, rootH } = rig.B;
  const img = tint(parts, 'body', look, false);
  const [hh, fh] = hips(parts);
  const bw = Math.hypot(rootF.x - rootH.x, rootF.y - rootH.y) / (fh[0] - hh[0]);
  const bh = bw * img.height / img.width * (1 + st.breathe);
  ctx.save();
  ctx.translate(rootH.x, rootH.y);
  ctx.rotate(Math.atan2(f.y, f.x));
  blit(ctx, img, -hh[0] * bw, -hh[1] * bh, bw, bh);
  ctx.restore();
}

function tailImg(ctx, parts, rig, look) {
  strip(ctx, tint(parts, 'tail', look, false), rig.tail, parts.hair === 'long' ? 17 : 10);
}

// The folded thigh, at half the body's angle, never lower than 0.8 R above the floor.
function haunchImg(ctx, parts, rig, m, look) {
  const { H, f } = rig.B;
  place(ctx, tint(parts, 'haunch', look, false), H.x + 4 * f.x, Math.min(H.y + 0.25 * m.R, -0.8 * m.R),
    2.1 * m.R, 0.5 * Math.atan2(f.y, f.x));
}

function earImg(ctx, img, at, w, ang, A) {
  const h = w * img.height / img.width;
  ctx.save();
  ctx.translate(at.x, at.y);
  ctx.rotate(ang);
  blit(ctx, img, -A[0] * w, -A[1] * h, w, h);
  ctx.restore();
}

function eyes(ctx, p, st, look, W, H, en, ef) {
  const open = clamp(p.eye * st.blink, 0, 1);
  const dil = clamp(p.pupil, 0.12, 1);
  const list = [
    [(en[0] + 0.8 * (ef[0] - en[0])) * W, ef[1] * H, 0.5, look.eyeL],
    [en[0] * W, en[1] * H, 1, look.eyeR],
  ];
  for (const [x, y, size, colour] of list) {
    const rw = 0.072 * W * size;
    const rh = 0.082 * W;
    if (open < 0.22) {
      ctx.strokeStyle = 'rgba(110,80,70,.85)';
      ctx.lineWidth = 0.018 * W;
      ctx.lineCap = 'round';
      ctx.beginPath();
      ctx.arc(x, y - 0.2 * rh, rw, 0.3, Math.PI - 0.3);
      ctx.stroke();
      continue;
    }
    ctx.save();
    ctx.beginPath();
    ctx.ellipse(x, y, rw, rh * open, 0, 0, 2 * Math.PI);
    ctx.clip();
    ctx.fillStyle = iris(colour);
    ctx.fillRect(x - rw, y - rh, 2 * rw, 2 * rh);
    ctx.fillStyle = 'rgba(0,0,0,.12)';
    ctx.fillRect(x - rw, y - rh, 2 * rw, 0.7 * rh);
    const ox = x + st.look.x * 0.3 * rw;
    const oy = y + st.look.y * 0.25 * rh;
    ctx.fillStyle = '#2a1d1d';
    ctx.beginPath();
    ctx.ellipse(ox, oy, rw * (0.22 + 0.55 * dil), 0.9 * rh, 0, 0, 2 * Math.PI);
    ctx.fill();
    ctx.fillStyle = HIGHLIGHT;
    ctx.beginPath();
    ctx.arc(ox + 0.3 * rw, oy - 0.35 * rh, 0.28 * rw, 0, 2 * Math.PI);
    ctx.fill();
    ctx.restore();
  }
}

function headGroup(ctx, rig, p, m, look, st, parts) {
  const hname = look.face === 'flat' ? 'head-flat' : 'head-normal';
  const himg = tint(parts, hname, look, false);
  const hw = 2.35 * m.headR;
  const hh = hw * himg.height / himg.width;
  const ha = (name) => anchor(parts, hname, name, DEF.head[name]);
  const at = (a) => ({ x: (a[0] - 0.5) * hw, y: (a[1] - 0.5) * hh });
  const fold = look.ears === 'fold';
  const ename = fold ? 'ear-fold' : 'ear-up';
  const earA = anchor(parts, ename, 'attach', DEF.ear.attach);
  const earW = (fold ? 0.36 : 0.34) * hw;
  const earBack = Math.max(0, p.ear) * 0.6 + (st.earTwitch ? 0.2 : 0);

  ctx.save();
  ctx.translate(rig.head.x, rig.head.y);
  ctx.rotate(-(p.tilt + 0.25 * p.ba));
  if (parts.hair === 'long') place(ctx, tint(parts, 'ruff', look, false), -0.12 * hw, 0.32 * hh, 1.05 * hw);
  earImg(ctx, tint(parts, ename, look, true), at(ha('earFar')), 0.85 * earW, (fold ? 0.25 : 0.3) + 0.5 * earBack, earA);
  blit(ctx, himg, -hw / 2, -hh / 2, hw, hh);
  ctx.save();
  ctx.translate(-hw / 2, -hh / 2);
  eyes(ctx, p, st, look, hw, hh, ha('eyeNear'), ha('eyeFar'));
  if (p.mouth > 0.12 || st.tongue) {
    const nt = ha('noseTip');
    ctx.fillStyle = p.mouth > 0.12 ? '#9b4b55' : PINK;
    ctx.beginPath();
    ctx.ellipse(nt[0] * hw - 0.02 * hw, nt[1] * hh + 0.09 * hh, 0.05 * hw, hh * (0.03 + 0.08 * p.mouth), 0, 0, 2 * Math.PI);
    ctx.fill();
  }
  ctx.restore();
  earImg(ctx, tint(parts, ename, look, false), at(ha('earNear')), earW, (fold ? -0.2 : -0.3) - earBack, earA);
  ctx.restore();
}

// How the part-image renderer paints each layer; it has no neck piece.
const IMAGE_PAINTERS = Object.freeze({
  tail: (ctx, rig, p, m, look, st, parts) => tailImg(ctx, parts, rig, look),
  leg: (ctx, rig, p, m, look, st, parts, layer) =>
    leg(ctx, parts, rig.legs[layer.leg], layer.front, layer.far, p, look),
  body: (ctx, rig, p, m, look, st, parts) => bodyImg(ctx, parts, rig, st, look),
  haunch: (ctx, rig, p, m, look, st, parts) => haunchImg(ctx, parts, rig, m, look),
  tuck: (ctx, rig, p, m, look, st, parts) =>
    place(ctx, tint(parts, 'paw-tucked', look, false), rig.B.rootF.x + 4, -3, 13),
  head: headGroup,
  heart: (ctx, rig, p, m, look, st) => purrHeart(ctx, rig, st),
});
const IMAGE_SHADOW = Object.freeze({ k: 0.72, fill: 'rgba(0,0,0,0.14)' });

export function drawCatSprites(ctx, rig, p, m, look, st, parts) {
  ctx.imageSmoothingEnabled = true;
  // mip copies keep every shrink under half, so plain smoothing is enough per frame
  ctx.imageSmoothingQuality = 'low';
  drawLayers(ctx, IMAGE_PAINTERS, IMAGE_SHADOW, rig, p, m, look, st, parts);
}
