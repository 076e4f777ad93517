// Where the renderers put things: each part image's anchor on its joint for a few poses, the
// features drawn on the head image, the tail's slices, and the head's turn with the body.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { metrics, solve } from '../../web/src/rig.js';
import { POSES } from '../../web/src/poses.js';
import { drawCatSprites } from '../../web/src/sprites.js';
import { drawCat, PINK } from '../../web/src/draw.js';
import { fakeCtx, apply } from './helpers/fake-ctx.js';
import { fakeDocument } from './helpers/pixel-canvas.js';
import { partSet, drawnImages } from './helpers/part-set.js';

let undo;
before(() => { undo = fakeDocument(); });
after(() => undo());

const LOOK = { coat: 'white', pattern: 'solid', hair: 'long', ears: 'fold', legs: 'normal', face: 'normal', eyeL: 'amber', eyeR: 'amber' };
const ST = { t: 0, blink: 1, breathe: 0, look: { x: 0, y: 0 }, earTwitch: false, purr: 0, tongue: false, air: 0 };
const M = metrics(LOOK);
const HW = 2.35 * M.headR; // the drawn head; the test images are square, so it is as high
const near = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps;
const close = (pt, want, eps = 1e-9) => near(pt.x, want.x, eps) && near(pt.y, want.y, eps);
const show = (pt) => `(${pt.x.toFixed(3)}, ${pt.y.toFixed(3)})`;

// A pose by name, with some keys changed.
const posed = (name, over = {}) => ({ ...POSES[name](M), ...over });

// `scale`: device pixels per unit of the canvas the cat is drawn on.
function drawParts(p, editRig = () => {}, scale = 1) {
  const set = partSet('long');
  const rig = solve(p, M);
  editRig(rig);
  const ctx = fakeCtx();
  ctx.scale(scale, scale);
  drawCatSprites(ctx, rig, p, M, LOOK, ST, set);
  return { ctx, rig, images: drawnImages(ctx, set) };
}

// Where the point (u, v) of a drawn image (fractions of its drawn box) lands, and its turn.
function landing(d, u, v) {
  const [x, y, w, h] = d.args.slice(-4); // the destination box, with or without a source box
  return apply(d.m, x + u * w, y + v * h);
}
const turn = (m) => Math.atan2(m[1], m[0]);

// A point of the head frame: turned by -(tilt + ba / 4) about the head centre.
function inHead(rig, p, x, y) {
  const a = -(p.tilt + 0.25 * p.ba), c = Math.cos(a), s = Math.sin(a);
  return { x: rig.head.x + x * c - y * s, y: rig.head.y + x * s + y * c };
}

const foot = (leg, dx, dy) => (r) => ({ x: r.legs[leg].foot.x + dx, y: r.legs[leg].foot.y + dy });
const HIND_HIP = [0.2314, 0.6085];
const FOLDED = -Math.PI / 2 + 0.15; // a folded foot lies along the floor, paw to the front

test('part images land on their joints: shoulder and hip, body, haunch, ruff, tucked paw, folded feet', () => {
  // pose, image, point of the image (u, v), where it lands (rig, pose), its turn, its drawn width
  const cases = [
    [posed('stand'), 'leg-front-upper', [0.5, 0.1], (r) => r.B.rootF],
    [posed('stand'), 'leg-front-upper', [0.5, 0.9], (r) => r.legs.fn.joint],
    [posed('stand'), 'leg-front-lower', [0.5, 0.1], (r) => r.legs.fn.joint],
    [posed('stand'), 'leg-front-lower', [0.5, 1], foot('fn', 0, 0.8)],
    [posed('stand'), 'far leg-front-upper', [0.5, 0.1], (r) => r.B.rootF],
    [posed('stand'), 'leg-hind-upper', [0.5, 0.1], (r) => r.B.rootH],
    [posed('stand'), 'far leg-hind-lower', [0.5, 1], foot('hf', 0, 0.8)],
    [posed('stand'), 'body', HIND_HIP, (r) => r.B.rootH, () => 0],
    [posed('stand'), 'ruff', [0.5, 0.5], (r, p) => inHead(r, p, -0.12 * HW, 0.32 * HW), null, 1.05 * HW],
    [posed('sit'), 'body', HIND_HIP, (r) => r.B.rootH, (p) => -p.ba],
    [posed('sit'), 'haunch', [0.5, 0.5], (r) => ({ x: r.B.H.x + 4 * r.B.f.x, y: -0.8 * M.R }), (p) => -p.ba / 2, 2.1 * M.R],
    [posed('sit'), 'leg-hind-lower', [0.5, 0.5], foot('hn', 2, -3), () => FOLDED, 9],
    [posed('sit'), 'far leg-hind-lower', [0.5, 0.5], foot('hf', 2, -3), () => FOLDED, 9],
    [posed('sit'), 'ruff', [0.5, 0.5], (r, p) => inHead(r, p, -0.12 * HW, 0.32 * HW), (p) => -0.25 * p.ba],
    [posed('loaf'), 'paw-tucked', [0.5, 0.5], (r) => ({ x: r.B.rootF.x + 4, y: -3 }), () => 0, 13],
    [posed('loaf'), 'haunch', [0.5, 0.5], (r) => ({ x: r.B.H.x + 4 * r.B.f.x, y: -0.8 * M.R }), (p) => -p.ba / 2],
    // a standing haunch sits a quarter radius below the hip, above the floor limit
    [posed('stand', { haunch: 1 }), 'haunch', [0.5, 0.5], (r) => ({ x: r.B.H.x + 4, y: r.B.H.y + 0.25 * M.R }), () => 0],
  ];
  for (const [p, name, [u, v], lands, turned, wide] of cases) {
    const { rig, images } = drawParts(p);
    const drawn = images.filter((i) => i.name === name);
    const label = `${name} (${u}, ${v}) in a pose of ba ${p.ba.toFixed(3)}`;
    assert.equal(drawn.length, 1, label);
    const { d } = drawn[0];
    const got = landing(d, u, v), want = lands(rig, p);
    assert.ok(close(got, want), `${label}: at ${show(got)}, not ${show(want)}`);
    if (turned) assert.ok(near(turn(d.m), turned(p)), `${label}: turned ${turn(d.m)}`);
    if (wide) assert.ok(near(d.args.at(-2), wide), `${label}: ${d.args.at(-2)} wide`);
  }
});

test('features drawn on the head image: the far eye pulled back and smaller, the mouth under the nose', () => {
  const p = posed('groom', { eye: 1, mouth: 0.5 }); // head turned by tilt and body pitch
  const { ctx, rig } = drawParts(p);
  const ellipses = (op, style) => ctx.draws.filter((d) => d.op === op && (style === undefined || d.style === style))
    .flatMap((d) => d.path.filter((c) => c.fn === 'ellipse'));
  const [farEye, nearEye] = ellipses('clip');
  const [mouth] = ellipses('fill', '#9b4b55');
  // head anchors by default: near eye (0.6, 0.38), far eye (0.88, 0.37), nose tip (0.87, 0.62)
  const cases = [
    ['far eye', farEye, [0.6 + 0.8 * 0.28, 0.37], 0.072 * HW * 0.5],
    ['near eye', nearEye, [0.6, 0.38], 0.072 * HW],
    ['mouth', mouth, [0.87 - 0.02, 0.62 + 0.09], 0.05 * HW],
  ];
  for (const [what, c, [u, v], rx] of cases) {
    assert.ok(c, what);
    const got = apply(c.m, c.args[0], c.args[1]);
    const want = inHead(rig, p, (u - 0.5) * HW, (v - 0.5) * HW);
    assert.ok(close(got, want), `${what} at ${show(got)}, not ${show(want)}`);
    assert.ok(near(c.args[2], rx), `${what}: half-width ${c.args[2]}`);
  }
});

test('the tail image runs from root to tip in 40 slices along the smoothed tail, each overlapping its neighbours', () => {
  // a tail of 9-unit segments: five back from the root, then four straight up to the tip
  const root = { x: 0, y: -20 }, tip = { x: -45, y: -56 };
  const tail = [...Array(6)].map((_, i) => ({ x: -9 * i, y: -20 })).concat([1, 2, 3, 4].map((i) => ({ x: -45, y: -20 - 9 * i })));
  // three passes of corner cutting shorten the right-angled turn by 1.672 units: 81 becomes 79.328
  const T = 79.328, L = T / 40;
  const at = (pt, scale) => ({ x: pt.x * scale, y: pt.y * scale });
  // At 1 px a unit a slice's share is 2 px, and a fifth more would overlap its neighbours by less
  // than half a pixel: each slice reaches a whole pixel past both ends instead. At 10 px a unit
  // the fifth is the larger.
  for (const [scale, len] of [[1, L + 2], [10, 1.2 * L]]) {
    const { images } = drawParts(posed('stand'), (r) => { r.tail = tail; }, scale);
    const slices = images.filter((i) => i.name === 'tail').map((i) => i.d);
    const label = `${scale} px a unit`;
    assert.equal(slices.length, 40, label);
    const imgW = slices[0].args[0].width, imgH = slices[0].args[0].height;
    slices.forEach((d, k) => {
      const [, sx, sy, sw, sh, x, y, long, thick] = d.args;
      assert.ok(near(sx, k * imgW / 40) && near(sw, imgW / 40) && sy === 0 && sh === imgH, `${label}: slice ${k} takes band ${k}`);
      assert.ok(near(long, len, 1e-4), `${label}: slice ${k}: ${long} long, not ${len}`);
      assert.deepEqual([x, y, thick], [-long / 2, -17 / 2, 17], `${label}: slice ${k}: centred, 17 thick`);
    });
    // on the screen, each slice covers at least 2 px (and a fifth of a share) of the next one
    const centre = (d) => apply(d.m, 0, 0);
    for (let k = 1; k < 40; k++) {
      const a = centre(slices[k - 1]), b = centre(slices[k]);
      const overlap = (slices[k - 1].args[7] + slices[k].args[7]) / 2 * scale - Math.hypot(b.x - a.x, b.y - a.y);
      assert.ok(overlap >= Math.max(2, 0.2 * L * scale) - 1e-4, `${label}: slices ${k - 1} and ${k} overlap by ${overlap} px`);
    }
    const first = centre(slices[0]), last = centre(slices[39]);
    assert.ok(close(first, at({ x: root.x - T / 80, y: root.y }, scale), 1e-3), `${label}: first at ${show(first)}`);
    assert.ok(near(turn(slices[0].m), Math.PI), `${label}: first slice points back`);
    assert.ok(close(last, at({ x: tip.x, y: tip.y + T / 80 }, scale), 1e-3), `${label}: last at ${show(last)}`);
    assert.ok(near(turn(slices[39].m), -Math.PI / 2), `${label}: last slice points up`);
  }
});

test('the head turns with its tilt and a quarter of the body\'s pitch, in both renderers', () => {
  // body pitch, head tilt, the head's turn on the canvas
  const cases = [
    [0.4, 0, -0.1],
    [0.4, 0.2, -0.3],
    [-0.4, 0, 0.1],
    [0, -0.2, 0.2],
  ];
  for (const [ba, tilt, want] of cases) {
    const p = posed('stand', { ba, tilt });
    const { images, rig } = drawParts(p);
    const head = images.find((i) => i.name === 'head-normal').d;
    assert.ok(near(turn(head.m), want), `part images, ba ${ba} tilt ${tilt}: ${turn(head.m)}`);
    assert.ok(close(landing(head, 0.5, 0.5), rig.head), 'head image centred on the head');

    const ctx = fakeCtx();
    drawCat(ctx, rig, p, M, LOOK, ST);
    const nose = ctx.draws.find((d) => d.op === 'fill' && d.style === PINK && d.path[1]?.fn === 'lineTo');
    assert.ok(near(turn(nose.m), want), `shapes, ba ${ba} tilt ${tilt}: ${turn(nose.m)}`);
    assert.ok(close(apply(nose.m, 0, 0), rig.head), 'head frame on the head');
  }
});
