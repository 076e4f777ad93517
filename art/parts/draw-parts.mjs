// Draws the part sources: writes art/parts/{common,long,short}/*.svg from control points
// (outlines as smooth curves with fur tufts, shade bands and rims, pink features, anchors).
// The SVGs are the sources that render-parts.mjs turns into images; run this only to redraw
// them: node art/parts/draw-parts.mjs && node art/render-parts.mjs
import { writeFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
const OUT = dirname(fileURLToPath(import.meta.url));
const FILL = '#f6f5f4';
const SHADE = '#d8d7d6';
const PINK = '#f6a3aa';
const f1 = (n) => Number(n.toFixed(1));
const P = (p) => `${f1(p.x)},${f1(p.y)}`;
const add = (a, b) => ({ x: a.x + b.x, y: a.y + b.y });
const sub = (a, b) => ({ x: a.x - b.x, y: a.y - b.y });
const mul = (a, k) => ({ x: a.x * k, y: a.y * k });
const lerp = (a, b, t) => ({ x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t });
const norm = (a) => { const l = Math.hypot(a.x, a.y) || 1; return { x: a.x / l, y: a.y / l }; };

// Closed Catmull-Rom curve through pts ([x, y, fur?]). fur = [density, depth, lean] turns the
// segment from this point to the next into round(density / 2) tufts about 2.2 x depth long,
// pointing outwards and leaning towards the next point. Samples of the outline are kept for
// fitting the art to its box.
function shape(pts) {
  const q = pts.map(([x, y, fur]) => ({ x, y, fur }));
  const n = q.length;
  const cx = q.reduce((s, p) => s + p.x, 0) / n;
  const cy = q.reduce((s, p) => s + p.y, 0) / n;
  const at = (i) => q[(i + n) % n];
  const segs = [];
  for (let i = 0; i < n; i++) {
    const p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    const c1 = add(p1, mul(sub(p2, p0), 1 / 6));
    const c2 = sub(p2, mul(sub(p3, p1), 1 / 6));
    segs.push({ p1, c1, c2, p2, fur: p1.fur });
  }
  const bez = (s, t) => {
    const u = 1 - t;
    return {
      x: u * u * u * s.p1.x + 3 * u * u * t * s.c1.x + 3 * u * t * t * s.c2.x + t * t * t * s.p2.x,
      y: u * u * u * s.p1.y + 3 * u * u * t * s.c1.y + 3 * u * t * t * s.c2.y + t * t * t * s.p2.y,
    };
  };
  let d = `M ${P(segs[0].p1)}`;
  const seen = [];
  const q2 = (p0, c, p1) => { for (let t = 0; t <= 1; t += 0.05) { const u = 1 - t; seen.push({ x: u * u * p0.x + 2 * u * t * c.x + t * t * p1.x, y: u * u * p0.y + 2 * u * t * c.y + t * t * p1.y }); } };
  for (const s of segs) {
    if (!s.fur) { for (let t = 0; t <= 1; t += 0.02) seen.push(bez(s, t)); d += ` C ${P(s.c1)} ${P(s.c2)} ${P(s.p2)}`; continue; }
    const [k0, depth, lean0 = 0.25] = s.fur;
    const k = Math.max(1, Math.round(k0 / 2));
    const lean = 0.3 + lean0 * 0.5;
    for (let j = 0; j < k; j++) {
      const a = bez(s, j / k), b = bez(s, (j + 1) / k);
      const tm = (j + 0.5 + lean) / k;
      const m = bez(s, Math.min(1, tm));
      const tan = norm(sub(b, a));
      let nv = { x: tan.y, y: -tan.x };
      if (nv.x * (m.x - cx) + nv.y * (m.y - cy) < 0) nv = mul(nv, -1);
      const dep = 2.2 * depth * (0.8 + 0.4 * ((j * 7919) % 5) / 4);
      const tip = add(m, mul(nv, dep));
      const c1 = add(lerp(a, tip, 0.5), mul(nv, dep * 0.5));
      const c2 = add(lerp(tip, b, 0.5), mul(nv, dep * 0.2));
      q2(a, c1, tip);
      q2(tip, c2, b);
      d += ` Q ${P(c1)} ${P(tip)} Q ${P(c2)} ${P(b)}`;
    }
  }
  const out = `${d} Z`;
  SEEN.set(out, seen);
  return out;
}

// An open smooth curve through points (for rims and creases).
function curve(pts) {
  const q = pts.map(([x, y]) => ({ x, y }));
  const n = q.length;
  const at = (i) => q[Math.max(0, Math.min(n - 1, i))];
  let d = `M ${P(q[0])}`;
  for (let i = 0; i < n - 1; i++) {
    const p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    d += ` C ${P(add(p1, mul(sub(p2, p0), 1 / 6)))} ${P(sub(p2, mul(sub(p3, p1), 1 / 6)))} ${P(p2)}`;
  }
  return d;
}

const SEEN = new Map();
function bbox(d) {
  const pts = d.split(/(?= M )/).flatMap((part) => SEEN.get(part.trim()) || []);
  if (!pts.length) throw new Error('no samples for a silhouette');
  const xs = pts.map((p) => p.x), ys = pts.map((p) => p.y);
  return { x0: Math.min(...xs), y0: Math.min(...ys), x1: Math.max(...xs), y1: Math.max(...ys) };
}
const a = (name, x, y) => `    <circle data-anchor="${name}" cx="${x}" cy="${y}" r="0"/>`;
const band = (d) => `      <path d="${d}" stroke="none"/>`;
const rim = (pts, w) => `      <path d="${curve(pts)}" fill="none" stroke-width="${w}"/>`;
const lit = (d) => `      <path d="${d}" fill="${FILL}" stroke="none"/>`;
const line = (pts, w) => rim(pts, w);

// The art is fitted so that its soft edge just fills the box the renderer was tuned for: the
// outline to `pad` inside it (a long straight edge blurs further out than a rounded one).
function svg(file, W, H, sil, { shade = [], over = [], anchors = [], edge = 14, open = null, blur = 1.2, pad = 1.5 }) {
  // a thin shade rim along the contour gives a white coat its edge without an outline
  if (edge) shade = [`      <use xlink:href="#sil" fill="none" stroke-width="${edge * 2}"/>`, ...(open ? [lit(open)] : []), ...shade];
  const b = bbox(sil);
  const e = pad;
  const sx = (W - 2 * e) / (b.x1 - b.x0);
  const sy = (H - 2 * e) / (b.y1 - b.y0);
  const fit = `translate(${(e - b.x0 * sx).toFixed(3)} ${(e - b.y0 * sy).toFixed(3)}) scale(${sx.toFixed(5)} ${sy.toFixed(5)})`;
  const text = `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="-24 -24 ${W + 48} ${H + 48}">
  <!-- ${file}: box coordinates, the visible picture spans 0..${W} x 0..${H}.
       Flat two-tone white cat: fill ${FILL}, shade ${SHADE}${over.length ? `, pink ${PINK}` : ''}; soft edges from the blur. -->
  <defs>
    <filter id="soft" x="-10%" y="-10%" width="120%" height="120%"><feGaussianBlur stdDeviation="${blur}"/></filter>
    <path id="sil" d="${sil}"/>
    <clipPath id="in"><use xlink:href="#sil"/></clipPath>
  </defs>
  <g transform="${fit}"><g filter="url(#soft)">
    <use xlink:href="#sil" fill="${FILL}"/>
    <g clip-path="url(#in)" fill="${SHADE}" stroke="${SHADE}" stroke-linecap="round" stroke-linejoin="round">
${shade.join('\n')}
    </g>
${over.join('\n')}
  </g></g>
  <g id="anchors" fill="none">
${anchors.join('\n')}
  </g>
</svg>
`;
  writeFileSync(`${OUT}/${file}.svg`, text);
}

// ---------------- bodies ----------------
// A bean in the anchor table's 320 x F frame, hips on the table's row: a full rump, level back,
// the neck's base rising at the front so that a raised chest meets the head, and a full belly
// that hangs to the frame's bottom edge (in long fur, locks of belly fur reach it). Lying, that
// edge lies a few units under the floor, as the shape drawing's belly does.
for (const [hair, F, hipY] of [['long', 156, 94.9], ['short', 145, 88.2]]) {
  const L = hair === 'long';
  const y = (v) => v * F;
  const fur = (k, d, lean = 0.1) => L && [k, d, lean];
  // the belly's lowest row: long fur leaves room for its locks
  const low = L ? 0.93 : 1;
  // The tail grows from the rump. The rig puts its root 63 px behind and 61 px above the hind
  // hip in this frame, 10 px inside the back edge, and the tail, drawn behind the body, is about
  // 45 px thick there: pointing back, it runs just under the back line. So the rump's top corner
  // is rounded only a little, and the tail's root end hides behind it whichever way it points.
  const rc = 26;
  const corner = [[1.5, 1.5 + rc], [1.5 + rc * (1 - Math.SQRT1_2), 1.5 + rc * (1 - Math.SQRT1_2)], [1.5 + rc, y(0.012)]];
  const pts = [
    ...corner, [120, y(0.004)], [190, y(0.004)], [250, y(0.006)],
    [292, y(0.01)], [314, y(0.1)], [318.5, y(0.36)], [316, y(0.6), fur(2, 4)], [298, y(0.8), fur(3, 5)],
    [250, y(low - 0.06), fur(4, 6)], [185, y(low), fur(4, 6)], [120, y(low - 0.02), fur(4, 6)],
    [66, y(low - 0.1), fur(3, 5)], [26, y(0.8)], [6, y(0.62)],
  ];
  svg(`${hair}/body`, 320, F, shape(pts), {
    edge: 17,
    shade: [
      // under the belly
      band(`M -10,${y(0.8)} C 90,${y(0.86)} 220,${y(0.86)} 330,${y(0.74)} L 330,${F + 30} L -10,${F + 30} Z`),
      // along the back, a little stronger than the rim elsewhere
      rim([[4, 10 + rc], ...corner, [120, y(0.004)], [190, y(0.004)], [250, y(0.006)], [290, y(0.03)]], 30),
    ],
    anchors: [a('hindHip', 74, hipY), a('frontHip', 293.5, hipY)],
  });
}

// ---------------- tails ----------------
// The tail is bent in slices, which fans any fine edge detail out at a bend: smooth, soft
// edges and a shade that only runs along the underside keep a bent tail in one piece.
// Both start in a blunt end as thick as the tail, which the rump covers: a rounder or slimmer
// root would leave a notch where the tail leaves the body.
// Long tail: a plume, slimmer at the root than further out; the slices fan out at a bend in
// proportion to the thickness there.
svg('long/tail', 320, 83, shape([
  [12, 22], [60, 19], [110, 12], [160, 5], [215, 1.5], [264, 7], [300, 20], [318.5, 41.5],
  [300, 63], [264, 76], [215, 81.5], [160, 77], [110, 68], [60, 62], [12, 60], [3, 52], [1.5, 41], [3, 30],
]), {
  edge: 0,
  blur: 1.2,
  shade: [
    band('M -10,56 C 80,64 200,70 330,52 L 330,100 L -10,100 Z'),
    rim([[210, 3], [262, 8], [300, 21], [317, 42], [300, 62]], 10),
  ],
});
svg('short/tail', 320, 48, shape([
  [12, 4.5], [120, 6], [250, 9], [300, 12], [318.5, 24], [300, 36], [250, 39], [120, 42], [12, 43.5], [3, 37], [1.5, 24], [3, 11],
]), {
  edge: 0,
  blur: 1.4,
  pad: 2.5,
  shade: [band('M -10,31 C 100,34 230,33 330,28 L 330,60 L -10,60 Z'), rim([[260, 10], [304, 13], [318, 24], [304, 35], [260, 38]], 8)],
});

// ---------------- legs ----------------
// Upper legs: a muscled thigh or upper arm, widest at the body and tapering to a round knee
// or elbow that the lower leg tucks under.
function legUpper(file, W, j0, j1, hind, fur) {
  const [x1] = j1;
  const pts = hind
    ? [[j0[0], 1.5], [W - 18, 24], [W - 1.5, 90], [W - 16, 176], [x1 + 42, 262], [x1 + 30, 308], [x1, 318.5],
      [x1 - 32, 308], [x1 - 44, 262, fur && [3, 5, 0.1]], [22, 170, fur && [2, 4, 0.1]], [1.5, 90], [18, 24]]
    : [[j0[0], 1.5], [W - 22, 22], [W - 1.5, 86], [W - 20, 180], [x1 + 44, 268], [x1 + 32, 310], [x1, 318.5],
      [x1 - 32, 310], [x1 - 46, 268, fur && [3, 5, 0.1]], [18, 164, fur && [2, 4, 0.1]], [1.5, 84], [22, 22]];
  svg(file, W, 320, shape(pts), {
    edge: 14,
    open: `M -20,-20 L ${W + 20},-20 L ${W + 20},40 C ${W * 0.6},70 ${W * 0.3},70 -20,40 Z`,
    shade: [
      rim([[20, 40], [3, 100], [16, 170], [x1 - 44, 262], [x1 - 20, 316]], 26),
    ],
    anchors: [a('upperJoint', j0[0], j0[1]), a('lowerJoint', j1[0], j1[1])],
  });
}
legUpper('long/leg-front-upper', 200, [111.1, 46.3], [115.6, 311.2], false, true);
legUpper('short/leg-front-upper', 168, [92.8, 46.3], [97.3, 311.2], false, false);
legUpper('long/leg-hind-upper', 200, [111.8, 45.2], [103.9, 310.2], true, true);
legUpper('short/leg-hind-upper', 204, [113.8, 45.2], [105.9, 310.2], true, false);

// Lower legs: a slim shin tapering to the ankle, then a round paw that reaches forwards,
// with two toe lines in the shade colour.
function legLower(file, W, j, sole, fur) {
  const [jx] = j;
  const r = W - 1.5;
  const pts = [
    [jx, 1.5], [jx + 40, 12], [jx + 46, 60], [jx + 38, 150], [jx + 36, 206],
    [r - 26, 226], [r - 4, 256], [r, 290], [r - 18, 314], [r - 70, 318.5], [36, 316],
    [12, 296, fur && [2, 4, 0.1]], [20, 250], [jx - 36, 180], [jx - 42, 100], [jx - 40, 40], [jx - 26, 10],
  ];
  const toe = (x) => line([[x, 262], [x - 6, 300]], 7);
  svg(file, W, 320, shape(pts), {
    edge: 14,
    open: `M -20,-20 L ${W + 20},-20 L ${W + 20},56 C ${W * 0.6},84 ${W * 0.3},84 -20,56 Z`,
    shade: [
      rim([[jx - 42, 70], [jx - 40, 160], [22, 250], [14, 300], [40, 318]], 22),
      band(`M -10,300 C 60,312 140,312 ${W + 10},302 L ${W + 10},330 L -10,330 Z`),
      toe(r - 34), toe(r - 68),
    ],
    anchors: [a('upperJoint', j[0], j[1]), a('sole', sole[0], sole[1])],
  });
}
legLower('long/leg-front-lower', 170, [82.1, 45.2], [130.9, 347.5], true);
legLower('short/leg-front-lower', 165, [80.5, 45.2], [127.7, 347.5], false);
legLower('long/leg-hind-lower', 197, [96.5, 45.2], [153.7, 347.5], true);
legLower('short/leg-hind-lower', 173, [84.5, 45.2], [133.7, 347.5], false);

// ---------------- haunches ----------------
// A round folded thigh filling the table's box; its top and back blend into the body, only the
// front and the underside carry an edge. Long fur hangs in locks at the bottom.
for (const [hair, W, H] of [['long', 317, 320], ['short', 320, 291]]) {
  const L = hair === 'long';
  const y = (v) => v * H;
  const x = (u) => u * W;
  const fur = (k, d) => L && [k, d, 0.1];
  const bottom = L ? 0.94 : 1;
  const pts = [
    [x(0.47), 1.5], [x(0.76), y(0.07)], [x(0.95), y(0.28)], [W - 1.5, y(0.52)], [x(0.94), y(0.76)],
    [x(0.78), y(bottom - 0.07), fur(3, 5)], [x(0.5), y(bottom), fur(3, 6)], [x(0.22), y(bottom - 0.07), fur(3, 5)],
    [x(0.05), y(0.75)], [1.5, y(0.5)], [x(0.06), y(0.24)], [x(0.22), y(0.07)],
  ];
  svg(`${hair}/haunch`, W, H, shape(pts), {
    edge: 15,
    open: `M -20,-20 L ${x(0.66)},-20 C ${x(0.52)},${y(0.3)} ${x(0.22)},${y(0.52)} -20,${y(0.64)} Z`,
    shade: [
      band(`M -10,${y(0.72)} C 80,${y(0.86)} 220,${y(0.88)} ${W + 10},${y(0.68)} L ${W + 10},${H + 20} L -10,${H + 20} Z`),
      line([[x(0.76), y(0.22)], [x(0.9), y(0.47)], [x(0.84), y(0.7)], [x(0.64), y(0.84)]], 8),
    ],
  });
}

// ---------------- tucked paws ----------------
for (const [hair, H] of [['long', 170], ['short', 169]]) {
  const far = shape([[10, 58], [70, 8], [150, 1.5], [222, 28], [232, 68], [176, 102], [80, 104]]);
  const nearPts = [[74, 110], [120, 56], [210, 40], [290, 56], [318.5, 100], [300, H - 12], [220, H - 1.5], [120, H - 6]];
  const near = shape(nearPts);
  svg(`${hair}/paw-tucked`, 320, H, `${far} ${near}`, {
    edge: 10,
    shade: [
      `      <path d="${far}" stroke="none"/>`,
      lit(near),
      band(`M 60,${H - 22} C 140,${H - 8} 240,${H - 8} 330,${H - 40} L 330,${H + 20} L 60,${H + 20} Z`),
      line([[252, 112], [258, 146]], 8), line([[286, 106], [294, 136]], 8),
    ],
  });
}

// ---------------- ruff ----------------
// Long fur of the chest and throat: its top hides behind the head, its lower edge falls in a
// few broad locks that sweep back along the chest.
svg('long/ruff', 320, 235, shape([
  [60, 40], [160, 1.5], [260, 20], [310, 70], [318.5, 124], [300, 184, [2, 6, 0.3]], [240, 226, [3, 7, 0.3]],
  [170, 233.5, [3, 7, 0.3]], [110, 208, [3, 6, 0.3]], [50, 150, [2, 5, 0.3]], [1.5, 90], [22, 56],
]), {
  edge: 0,
  blur: 1.8,
  shade: [
    band('M -10,180 C 80,222 220,232 330,170 L 330,260 L -10,260 Z'),
    line([[150, 186], [160, 206]], 6), line([[214, 190], [222, 210]], 6),
  ],
});

// ---------------- heads ----------------
svg('common/head-normal', 320, 260, shape([
  [150, 2.5], [236, 12], [292, 50], [316, 100], [318, 148], [306, 192], [272, 226], [220, 248, [2, 5, 0.1]],
  [160, 252, [3, 7, 0.1]], [96, 238, [3, 9, 0.2]], [40, 206, [3, 8, 0.2]], [8, 160], [4, 110], [30, 52], [84, 12],
]), {
  shade: [
    band('M 30,186 C 120,240 230,236 330,176 L 330,280 L 10,280 Z'),
    rim([[30, 40], [4, 110], [10, 170], [46, 214]], 16),
    rim([[300, 58], [318, 110], [318, 160], [300, 200]], 9),
    line([[246, 134], [236, 158], [246, 186], [270, 194]], 5),
    line([[279, 164], [277, 176], [264, 184]], 4.5), line([[279, 164], [283, 176], [297, 181]], 4.5),
    `      <circle cx="296" cy="168" r="3.2" stroke="none"/><circle cx="304" cy="176" r="3.2" stroke="none"/><circle cx="292" cy="180" r="3.2" stroke="none"/>`,
  ],
  over: [`    <path d="M 262,146 C 268,140 292,140 298,146 C 296,153 287,160 279.2,162 C 271,160 263,153 262,146 Z" fill="${PINK}"/>`],
  anchors: [a('earFar', 248.4, 67.1), a('earNear', 96.9, 69.4), a('eyeFar', 283.8, 97.2), a('eyeNear', 195.4, 99.5), a('noseTip', 279.2, 160.5)],
});
svg('common/head-flat', 320, 274, shape([
  [160, 2.5], [250, 12], [300, 52], [318, 110], [316, 164, [2, 6, 0.2]], [292, 214, [2, 7, 0.1]], [250, 250, [3, 7, 0.1]],
  [170, 266, [3, 7, 0]], [94, 248, [3, 8, -0.1]], [32, 200, [3, 7, -0.1]], [4, 140], [16, 70], [70, 18],
]), {
  shade: [
    band('M 20,200 C 120,256 230,256 330,190 L 330,290 L 0,290 Z'),
    rim([[20, 60], [3, 130], [14, 190], [40, 222]], 16),
    rim([[306, 64], [318, 120], [312, 170]], 8),
    line([[216, 118], [206, 140], [214, 164], [236, 170]], 5),
    line([[246, 141], [244, 151], [233, 157]], 4.5), line([[246, 141], [249, 151], [260, 155]], 4.5),
  ],
  over: [`    <path d="M 232,128 C 238,123 254,123 260,128 C 259,134 252,140 245.9,141 C 240,140 233,134 232,128 Z" fill="${PINK}"/>`],
  anchors: [a('earFar', 254.8, 53.8), a('earNear', 88.8, 55.5), a('eyeFar', 298.8, 90.5), a('eyeNear', 162.0, 94.6), a('noseTip', 245.9, 138.6)],
});

// ---------------- ears ----------------
svg('common/ear-up', 296, 320, shape([
  [150, 2], [212, 110], [276, 240], [292, 296], [268, 318.5], [150, 318.5], [28, 318.5], [4, 296], [30, 240], [88, 110],
]), {
  open: 'M -20,290 L 340,290 L 340,340 L -20,340 Z',
  shade: [rim([[150, 4], [90, 108], [30, 236], [6, 300]], 30)],
  over: [
    `    <path d="${shape([[150, 58], [196, 150], [236, 268], [232, 300], [150, 304], [70, 300], [64, 268], [104, 150]])}" fill="${PINK}"/>`,
    `    <path d="${curve([[206, 302], [206, 262], [196, 226]])} ${curve([[180, 304], [176, 270], [168, 244]])} ${curve([[230, 300], [236, 270], [230, 244]])}" fill="none" stroke="${FILL}" stroke-width="9" stroke-linecap="round"/>`,
  ],
  anchors: [a('attach', 164.5, 308.2)],
});
svg('common/ear-fold', 320, 192, shape([
  [6, 190.5], [22, 104], [92, 24], [188, 2], [268, 20], [312, 70], [316, 118], [290, 140], [258, 132], [246, 168], [222, 190.5],
]), {
  open: 'M -20,176 L 340,176 L 340,220 L -20,220 Z',
  shade: [
    band(`M -10,196 L -10,150 ${curve([[24, 146], [120, 88], [230, 84], [300, 122]]).replace(/^M/, 'L')} L 330,200 Z`),
    rim([[200, 2], [270, 20], [314, 70], [316, 116]], 12),
  ],
  over: [`    <path d="M 254,140 C 266,134 280,134 288,140 C 280,156 266,170 250,178 C 250,164 252,150 254,140 Z" fill="${PINK}"/>`],
  anchors: [a('attach', 176.4, 184.4)],
});
console.log('sources written; now run node art/render-parts.mjs');
