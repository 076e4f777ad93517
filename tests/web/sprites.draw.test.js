import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { metrics, solve } from '../../web/src/rig.js';
import { POSES } from '../../web/src/poses.js';
import { drawCatSprites, seg } from '../../web/src/sprites.js';
import { fakeCtx } from './helpers/fake-ctx.js';
import { fakeDocument } from './helpers/pixel-canvas.js';
import { partSet, drawnImages } from './helpers/part-set.js';

let undo;
before(() => { undo = fakeDocument(); });
after(() => undo());

const LOOK = { coat: 'gray', pattern: 'tabby', hair: 'long', ears: 'up', legs: 'normal', face: 'normal', eyeL: 'blue', eyeR: 'mauve' };
const ST = { t: 0, blink: 1, breathe: 0, look: { x: 0, y: 0 }, earTwitch: false, purr: 0, tongue: false, air: 0 };
// Draws one pose and names every image drawn, in order: "tail", "body", "far leg-hind-upper", ...
function run(pose, { hair = 'long', st = {}, look = {}, set = partSet(hair) } = {}) {
  const lk = { ...LOOK, hair, ...look };
  const m = metrics(lk);
  const p = typeof pose === 'string' ? POSES[pose](m) : pose(POSES.stand(m));
  const ctx = fakeCtx();
  drawCatSprites(ctx, solve(p, m), p, m, lk, { ...ST, ...st }, set);
  const drawn = drawnImages(ctx, set);
  const images = drawn.map((i) => i.d);
  const seq = drawn.map((i) => i.name);
  // 40 tail slices count as one layer
  const layers = seq.filter((n, i) => n !== 'tail' || seq[i - 1] !== 'tail');
  return { ctx, seq, layers, images, m, p };
}

const LEGS = (far) => (front) => [`${far ? 'far ' : ''}leg-${front}-upper`, `${far ? 'far ' : ''}leg-${front}-lower`];

test('layer order of a standing cat, and every transform undone', () => {
  const { ctx, layers, seq } = run('stand');
  assert.deepEqual(layers, [
    'tail', ...LEGS(true)('hind'), ...LEGS(true)('front'), 'body', ...LEGS(false)('hind'),
    ...LEGS(false)('front'), 'ruff', 'far ear-up', 'head-normal', 'ear-up',
  ]);
  assert.equal(seq.filter((n) => n === 'tail').length, 40);
  assert.equal(ctx.depth, 0);
  assert.equal(ctx.clips, 0);
  assert.deepEqual(ctx.matrix, [1, 0, 0, 1, 0, 0]);
  assert.deepEqual(ctx.bad, []);
});

test('tucked: no legs, the tucked paw; haunch: folded feet, the haunch over the near one', () => {
  assert.deepEqual(run('loaf').layers, ['tail', 'body', 'haunch', 'paw-tucked', 'ruff', 'far ear-up', 'head-normal', 'ear-up']);
  assert.deepEqual(run('sit').layers, [
    'tail', 'far leg-hind-lower', ...LEGS(true)('front'), 'body', 'leg-hind-lower', 'haunch',
    ...LEGS(false)('front'), 'ruff', 'far ear-up', 'head-normal', 'ear-up',
  ]);
});

test('a tail in front lies over body, haunch and paw but under the near front leg and the head', () => {
  const front = (p) => ({ ...p, tailFront: 0.5, haunch: 1, tuck: 0.4 });
  assert.deepEqual(run(front).layers, [
    'far leg-hind-lower', ...LEGS(true)('front'), 'body', 'leg-hind-lower', 'haunch', 'tail',
    ...LEGS(false)('front'), 'ruff', 'far ear-up', 'head-normal', 'ear-up',
  ]);
});

test('short hair: no ruff, a thinner tail; fold ears and the flat face swap their images', () => {
  const { layers, images } = run('stand', { hair: 'short', look: { ears: 'fold', face: 'flat' } });
  assert.ok(!layers.includes('ruff'));
  assert.deepEqual(layers.slice(-3), ['far ear-fold', 'head-flat', 'ear-fold']);
  assert.equal(images[0].args[8], 10); // slice thickness
  assert.equal(run('stand').images[0].args[8], 17);
});

test('shadow on the floor, shrinking with the jump; the body is lifted by air', () => {
  for (const [air, rx] of [[0, 0.72 * 46], [18, 0.72 * 46 * 0.7], [36, 0.72 * 46 * 0.4], [80, 0.72 * 46 * 0.4]]) {
    const { ctx } = run('stand', { st: { air } });
    const shadow = ctx.draws[0];
    assert.equal(shadow.op, 'fill');
    assert.equal(shadow.style, 'rgba(0,0,0,0.14)');
    const [x, y, rX, rY] = shadow.path.find((c) => c.fn === 'ellipse').args;
    assert.deepEqual([x, y, rY], [0, 0.5, 3.2]);
    assert.ok(Math.abs(rX - rx) < 1e-9, `air ${air}`);
  }
  const low = run('stand').images[44].m[5];
  const high = run('stand', { st: { air: 20 } }).images[44].m[5];
  assert.ok(Math.abs(low - high - 20) < 1e-9, 'everything but the shadow rises by air');
});

test('the body spans the hip roots: 59.87 units with the shipped anchors', () => {
  for (const pose of ['stand', 'stretch']) {
    const { images, seq } = run(pose, { st: { breathe: 0.03 } });
    const body = images[seq.indexOf('body')];
    const [, dx, dy, dw, dh] = body.args;
    assert.ok(Math.abs(dw - 59.87) < 0.01, String(dw));
    assert.ok(Math.abs(dx + 0.2314 * dw) < 1e-9, 'hind hip anchor on the hip root');
    assert.ok(Math.abs(dh - dw * 1.03) < 1e-9, 'breathing changes only the height');
    assert.ok(Math.abs(dy + 0.6085 * dh) < 1e-9);
  }
});

test('eyes shut below 0.22, open from 0.22 on; mouth only above 0.12 or for a lick', () => {
  const strokes = (r) => r.ctx.draws.filter((d) => d.op === 'stroke' && d.style === 'rgba(110,80,70,.85)').length;
  const clips = (r) => r.ctx.calls.filter((c) => c.fn === 'clip').length;
  const shut = run((p) => ({ ...p, eye: 0.2199 }));
  assert.deepEqual([strokes(shut), clips(shut)], [2, 0]);
  const open = run((p) => ({ ...p, eye: 0.22 }));
  assert.deepEqual([strokes(open), clips(open)], [0, 2]);
  const iris = open.ctx.draws.filter((d) => d.op === 'fillRect').map((d) => d.style);
  assert.deepEqual(iris, ['#6fb3e8', 'rgba(0,0,0,.12)', '#e3a634', 'rgba(0,0,0,.12)'], 'far eye blue, unknown near eye amber');
  const mouth = (r) => r.ctx.draws.filter((d) => d.op === 'fill' && /^#(9b4b55|f2a3a8)$/.test(d.style)).map((d) => d.style);
  assert.deepEqual(mouth(run((p) => ({ ...p, mouth: 0.12 }))), []);
  assert.deepEqual(mouth(run((p) => ({ ...p, mouth: 0.13 }))), ['#9b4b55']);
  assert.deepEqual(mouth(run((p) => ({ ...p, mouth: 0 }), { st: { tongue: true } })), ['#f2a3a8']);
});

test('ears: a negative ear leaves the base angles; a twitch turns far by 0.1 and near by -0.2', () => {
  const angle = (d) => Math.atan2(d.m[1], d.m[0]);
  const ears = (r) => r.images.filter((d, i) => /ear-up/.test(r.seq[i])).map(angle);
  const base = ears(run((p) => ({ ...p, ear: 0 })));
  const neg = ears(run((p) => ({ ...p, ear: -0.4 })));
  const twitch = ears(run((p) => ({ ...p, ear: 0 }), { st: { earTwitch: true } }));
  assert.deepEqual(neg, base);
  assert.ok(Math.abs(twitch[0] - base[0] - 0.1) < 1e-9);
  assert.ok(Math.abs(twitch[1] - base[1] + 0.2) < 1e-9);
});

test('seg: anchors on a shared row still draw, the divisor held at 0.05', () => {
  const ctx = fakeCtx();
  const img = { width: 4, height: 4 };
  seg(ctx, img, [0.5, 0.5], [0.5, 0.5], { x: 0, y: 0 }, { x: 0, y: 2 }, 8);
  const d = ctx.calls.find((c) => c.fn === 'drawImage');
  assert.deepEqual(d.args.slice(1), [-4, -20, 8, 40]);
});
