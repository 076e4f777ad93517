import test from 'node:test';
import assert from 'node:assert/strict';
import { fakeCtx, apply } from './helpers/fake-ctx.js';
import { drawCat, drawBowl, drawWand, colors, COATS, EYES, INK, PINK } from '../../web/src/draw.js';
import { metrics, solve } from '../../web/src/rig.js';
import { POSES } from '../../web/src/poses.js';

const LOOK = { coat: 'gray', pattern: 'solid', hair: 'long', ears: 'fold', legs: 'normal', face: 'normal', eyeL: 'amber', eyeR: 'amber' };
const LIFE = { t: 0, blink: 1, breathe: 0, look: { x: 0, y: 0 }, earTwitch: false, purr: 0, tongue: false, air: 0 };

function render({ pose = 'stand', look = {}, st = {}, p: extra = {}, ctx = fakeCtx() } = {}) {
  const lk = { ...LOOK, ...look };
  const m = metrics(lk);
  const p = { ...POSES[pose](m), ...extra };
  const rig = solve(p, m);
  drawCat(ctx, rig, p, m, lk, { ...LIFE, ...st });
  return { ctx, rig, p, m };
}

const near = (a, b, eps = 1e-6) => Math.abs(a - b) <= eps;
const at = (pt, x, y) => near(pt.x, x) && near(pt.y, y);

// Index of the first painting operation whose path holds an ellipse centred at (x, y) with radii rx, ry.
function ellipseOp(ctx, x, y, rx, ry, op = 'fill') {
  return ctx.draws.findIndex((d) => d.op === op && d.path.some((c) =>
    c.fn === 'ellipse' && near(c.args[0], x) && near(c.args[1], y) && near(c.args[2], rx) && near(c.args[3], ry)));
}

// Whether a painting operation strokes exactly the straight segment from a to b.
const isSegment = (d, a, b) => d.op === 'stroke' && d.path.length === 2 &&
  d.path[0].fn === 'moveTo' && at({ x: d.path[0].args[0], y: d.path[0].args[1] }, a.x, a.y) &&
  d.path[1].fn === 'lineTo' && at({ x: d.path[1].args[0], y: d.path[1].args[1] }, b.x, b.y);
const segmentOp = (ctx, a, b) => ctx.draws.findIndex((d) => isSegment(d, a, b));

test('the shadow stays on the floor and narrows with the jump, while everything else is lifted by air', () => {
  for (const [air, rx] of [[0, 32.2], [18, 22.54], [36, 12.88], [90, 12.88]]) {
    const st = { air, purr: 1, t: 0.3 };
    const { ctx, p } = render({ pose: 'pounce', st });
    const shadow = ctx.draws[0];
    assert.equal(shadow.op, 'fill');
    assert.equal(shadow.style, 'rgba(0,0,0,0.16)');
    assert.deepEqual(shadow.m, [1, 0, 0, 1, 0, 0]);
    const [cx, cy, sx, sy] = shadow.path[0].args;
    assert.ok(near(cx, p.cx) && near(cy, 0.5) && near(sx, rx) && near(sy, 3.2), `air ${air}: ${sx}`);

    const ground = render({ pose: 'pounce', st: { ...st, air: 0 } }).ctx;
    assert.equal(ctx.draws.length, ground.draws.length);
    for (let i = 1; i < ctx.draws.length; i++) {
      const lifted = ctx.draws[i].m, flat = ground.draws[i].m;
      assert.ok(lifted.every((v, k) => near(v, k === 5 ? flat[5] - air : flat[k])), `op ${i} at air ${air}`);
    }
  }
});

test('layers run back to front, and tailFront moves the tail in front of the body', () => {
  for (const tailFront of [0, 1]) {
    const { ctx, rig } = render({ p: { tailFront } });
    const { hf, ff, hn, fn } = rig.legs;
    const clips = ctx.draws.flatMap((d, i) => (d.op === 'clip' ? [i] : []));
    const neck = { x: (rig.n0.x + rig.head.x) / 2, y: (rig.n0.y + rig.head.y) / 2 + 3 };
    const idx = {
      tail: segmentOp(ctx, rig.tail[0], rig.tail[1]),
      hf: segmentOp(ctx, hf.root, hf.joint),
      ff: segmentOp(ctx, ff.root, ff.joint),
      body: clips[0],
      hn: segmentOp(ctx, hn.root, hn.joint),
      neck: ellipseOp(ctx, neck.x, neck.y, 0.62 * 14, 0.72 * 14),
      fn: segmentOp(ctx, fn.root, fn.joint),
      face: clips[1],
    };
    const order = tailFront ? ['hf', 'ff', 'body', 'hn', 'neck', 'tail', 'fn', 'face'] : ['tail', 'hf', 'ff', 'body', 'hn', 'neck', 'fn', 'face'];
    for (let i = 1; i < order.length; i++) {
      assert.ok(idx[order[i - 1]] >= 0 && idx[order[i - 1]] < idx[order[i]], `tailFront ${tailFront}: ${order[i - 1]} before ${order[i]} (${JSON.stringify(idx)})`);
    }
    const rootStrokes = ctx.draws.filter((d) => isSegment(d, rig.tail[0], rig.tail[1]));
    assert.deepEqual(rootStrokes.map((d) => d.style), [colors(LOOK).ink, colors(LOOK).base], 'the tail is drawn once: ink pass, then fur');
  }
});

test('tuck hides every leg, haunch folds the hind legs, and both switch only above 0.5', () => {
  const R = 14;
  const cases = [
    // pose, overrides, front legs drawn, hind legs drawn as full legs, folded feet, thigh, tucked paws
    ['stand', {}, true, true, false, false, false],
    ['stand', { tuck: 0.5, haunch: 0.5 }, true, true, false, false, false],
    ['loaf', {}, false, false, false, true, true],
    ['sleep', {}, false, false, false, true, true],
    ['sit', {}, true, false, true, true, false],
    ['belly', {}, true, false, true, true, false],
    ['sit', { haunch: 0.51 }, true, false, true, true, false],
    ['sit', { haunch: 0.5 }, true, true, false, false, false],
  ];
  for (const [pose, p, front, hind, folded, thigh, paws] of cases) {
    const { ctx, rig } = render({ pose, p });
    const name = `${pose} ${JSON.stringify(p)}`;
    const { hf, ff, hn, fn } = rig.legs;
    for (const l of [ff, fn]) assert.equal(segmentOp(ctx, l.root, l.joint) >= 0, front, `${name}: front leg`);
    for (const l of [hf, hn]) assert.equal(segmentOp(ctx, l.root, l.joint) >= 0, hind, `${name}: hind leg`);
    const feet = [hf, hn].map((l) => ellipseOp(ctx, l.foot.x + 1, l.foot.y - 2.2, 6.2, 3));
    for (const f of feet) assert.equal(f >= 0, folded, `${name}: folded foot`);
    const { H, f: fw, rootF } = rig.B;
    const thighAt = ellipseOp(ctx, H.x + 3 * fw.x, Math.min(H.y + 0.35 * R, -0.75 * R), 0.85 * R, 0.72 * R);
    assert.equal(thighAt >= 0, thigh, `${name}: thigh`);
    if (folded) assert.ok(thighAt > feet[1], `${name}: the thigh covers the near folded foot`);
    assert.equal(ellipseOp(ctx, rootF.x + 4, -2.6, 5, 2.6) >= 0, paws, `${name}: tucked paws`);
  }
});

test('a black coat is outlined in its own ink with light whiskers; other coats in INK', () => {
  for (const pattern of ['solid', 'tabby', 'tuxedo', 'patches']) {
    for (const [coat, ink, whiskers] of [['black', '#141216', 'rgba(255,255,255,.55)'], ['cream', INK, 'rgba(90,60,46,.45)']]) {
      const { ctx } = render({ look: { coat, pattern, ears: 'up' } });
      const other = coat === 'black' ? INK : '#141216';
      assert.ok(!ctx.draws.some((d) => d.style === other), `${coat} ${pattern}: no ${other}`);
      const outlines = ctx.draws.filter((d) => d.op === 'stroke' && d.lineWidth === 1.4);
      assert.equal(outlines.length, 2, 'body and face outlines');
      for (const d of outlines) assert.equal(d.style, ink);
      assert.equal(ctx.draws.filter((d) => d.style === whiskers && d.lineWidth === 0.5).length, 1, `${coat} whiskers`);
    }
  }
});

test('eyes shut below an openness of 0.22, and each eye takes its own iris colour', () => {
  const cases = [
    [1, 1, false], [0.22, 1, false], [0.2, 1, true], [1, 0.21, true], [1, 0, true], [2, 0.5, false], [0, 1, true],
  ];
  const look = { eyeL: 'green', eyeR: 'blue' };
  for (const [eye, blink, shut] of cases) {
    const { ctx } = render({ look, p: { eye }, st: { blink } });
    const irises = ctx.draws.filter((d) => d.op === 'fill' && (d.style === EYES.green || d.style === EYES.blue));
    const arcs = ctx.draws.filter((d) => d.op === 'stroke' && d.path.length === 1 && d.path[0].fn === 'arc' &&
      (near(d.path[0].args[2], 0.9 * 3.2) || near(d.path[0].args[2], 0.9 * 3.7)));
    assert.equal(arcs.length, shut ? 2 : 0, `eye ${eye} blink ${blink}: shut arcs`);
    assert.deepEqual(irises.map((d) => d.style), shut ? [] : [EYES.green, EYES.blue], `eye ${eye} blink ${blink}: far then near iris`);
    for (const d of irises) assert.equal(d.clips, 1, 'the iris is clipped to the eye');
  }
});

test('an unknown coat draws as white and an unknown eye colour as amber', () => {
  const white = render({ look: { coat: 'white', pattern: 'tabby' } }).ctx.draws;
  for (const coat of ['plaid', 'constructor', '__proto__', undefined]) {
    assert.deepEqual(render({ look: { coat, pattern: 'tabby' } }).ctx.draws, white, `coat ${coat}`);
  }
  assert.deepEqual(colors({ coat: 'toString' }), { ...COATS.white, ink: INK });
  assert.equal(colors({ coat: 'black' }).ink, '#141216');

  const amber = render({ look: { eyeL: 'amber', eyeR: 'amber' } }).ctx.draws;
  assert.deepEqual(render({ look: { eyeL: 'violet', eyeR: 'toString' } }).ctx.draws, amber);
  assert.equal(amber.filter((d) => d.style === EYES.amber).length, 2);
});

test('every save is restored and every clip removed, in every pose and look', () => {
  const outer = [-0.5, 0, 0, 0.5, 40, 300];
  for (const pose of Object.keys(POSES)) {
    for (const [hair, ears, face, pattern] of [['long', 'fold', 'normal', 'tabby'], ['short', 'up', 'flat', 'patches'], ['long', 'up', 'flat', 'tuxedo']]) {
      const ctx = fakeCtx();
      ctx.translate(40, 300);
      ctx.scale(-0.5, 0.5);
      render({ ctx, pose, look: { hair, ears, face, pattern }, st: { purr: 0.5, air: 12, tongue: true, earTwitch: true, t: 2 }, p: { mouth: 0.5 } });
      const name = `${pose} ${hair} ${pattern}`;
      assert.equal(ctx.depth, 0, `${name}: open saves`);
      assert.equal(ctx.underflows, 0, `${name}: restore without save`);
      assert.equal(ctx.clips, 0, `${name}: clips left`);
      assert.deepEqual(ctx.matrix, outer, `${name}: transform left`);
      assert.deepEqual(ctx.bad, [], `${name}: non-finite numbers`);
    }
  }
  const props = fakeCtx();
  drawBowl(props, 100, 400, 2, 0.6);
  drawWand(props, { x: 300, y: 100 }, [{ x: 230, y: 40 }, { x: 240, y: 80 }], 1.1);
  assert.equal(props.depth, 0);
  assert.equal(props.clips, 0);
  assert.deepEqual(props.matrix, [1, 0, 0, 1, 0, 0]);
});

test('the purr heart rises 8 units every 4/3 s above the head and fades with purr', () => {
  for (const [purr, t, rise] of [[0, 0, null], [1, 0, 0], [1, 1, 6], [0.5, 4 / 3 + 0.5, 3]]) {
    const { ctx, rig } = render({ st: { purr, t } });
    const hearts = ctx.draws.filter((d) => d.op === 'fillText');
    if (rise === null) { assert.equal(hearts.length, 0); continue; }
    assert.equal(hearts.length, 1);
    const [glyph, x, y] = hearts[0].args;
    assert.equal(glyph, '\u2665');
    assert.ok(near(x, rig.head.x + 10) && near(y, rig.head.y - 18 - rise, 1e-9), `t ${t}: ${y}`);
    assert.equal(hearts[0].style, `rgba(240,120,140,${0.7 * purr})`);
    assert.equal(hearts[0].font, '9px sans-serif');
    assert.equal(hearts[0].textAlign, 'start');
    assert.equal(hearts[0].textBaseline, 'alphabetic');
  }
});

test('the mouth opens above 0.12 with its own tongue; a closed mouth shows the tongue tip only when licking', () => {
  for (const [mouth, tongue, open, tip] of [[0, false, false, false], [0.12, true, false, true], [0.13, false, true, false], [0.8, true, true, false]]) {
    const { ctx } = render({ p: { mouth }, st: { tongue } });
    assert.equal(ctx.draws.some((d) => d.style === '#7a2e35'), open, `mouth ${mouth}`);
    const tipAt = ctx.draws.some((d) => d.style === PINK && d.path.some((c) => c.fn === 'ellipse' && c.args[2] === 1.2 && c.args[3] === 1.4));
    assert.equal(tipAt, tip, `mouth ${mouth} tongue ${tongue}`);
  }
});

test('each pattern colours socks, tail, tufts, neck, thigh and tucked paws by its own rule', () => {
  const WHITE = '#fbf7f2', SOCK = '#e9e2d8';
  const pal = colors(LOOK);
  const { base, shade, light, stripe } = pal;
  // pattern: near sock, far sock, odd tail segment, chest tuft, belly tuft, neck, thigh, tucked paws
  const cases = [
    ['solid', base, shade, base, base, light, base, base, base],
    ['tabby', base, shade, stripe, base, light, base, base, base],
    ['tuxedo', WHITE, SOCK, base, WHITE, light, WHITE, base, WHITE],
    ['patches', WHITE, SOCK, base, WHITE, WHITE, WHITE, WHITE, WHITE],
  ];
  // The fur pass of a straight segment (the second of its two strokes).
  const fur = (ctx, a, b) => ctx.draws.filter((d) => isSegment(d, a, b)).map((d) => d.style)[1];
  const tufts = (ctx, s) => [...new Set(ctx.draws.filter((d) => d.op === 'fill' && d.path[0] && d.path[0].fn === 'moveTo' &&
    near(d.path[0].args[0], -0.6 * s) && near(d.path[0].args[1], -0.5 * s)).map((d) => d.style))];
  for (const [pattern, nearSock, farSock, odd, chest, belly, neck, thigh, paws] of cases) {
    const { ctx, rig } = render({ look: { pattern } });
    const { fn, ff } = rig.legs;
    assert.deepEqual([fur(ctx, fn.root, fn.joint), fur(ctx, ff.root, ff.joint)], [base, shade], `${pattern}: upper legs keep the coat`);
    assert.deepEqual([fur(ctx, fn.joint, fn.foot), fur(ctx, ff.joint, ff.foot)], [nearSock, farSock], `${pattern}: socks`);
    assert.deepEqual([fur(ctx, rig.tail[0], rig.tail[1]), fur(ctx, rig.tail[1], rig.tail[2])], [base, odd], `${pattern}: tail`);
    assert.deepEqual([tufts(ctx, 4.2), tufts(ctx, 3.6)], [[chest], [belly]], `${pattern}: tufts`);
    const nk = ctx.draws[ellipseOp(ctx, (rig.n0.x + rig.head.x) / 2, (rig.n0.y + rig.head.y) / 2 + 3, 0.62 * 14, 0.72 * 14)];
    assert.equal(nk.style, neck, `${pattern}: neck`);
    assert.equal(tufts(render({ look: { pattern, hair: 'short' } }).ctx, 4.2).length, 0, 'short hair has no tufts');

    const loaf = render({ pose: 'loaf', look: { pattern } });
    const { H, f, rootF } = loaf.rig.B;
    const th = loaf.ctx.draws[ellipseOp(loaf.ctx, H.x + 3 * f.x, Math.min(H.y + 0.35 * 14, -0.75 * 14), 0.85 * 14, 0.72 * 14)];
    assert.equal(th.style, thigh, `${pattern}: thigh`);
    assert.equal(loaf.ctx.draws[ellipseOp(loaf.ctx, rootF.x + 4, -2.6, 5, 2.6)].style, paws, `${pattern}: tucked paws`);

    const sit = render({ pose: 'sit', look: { pattern } });
    const feet = [sit.rig.legs.hn, sit.rig.legs.hf].map((l) => sit.ctx.draws[ellipseOp(sit.ctx, l.foot.x + 1, l.foot.y - 2.2, 6.2, 3)].style);
    assert.deepEqual(feet, [nearSock, farSock], `${pattern}: folded feet`);
  }
});

test('ears lean out with ear above 0, twitch the near one, and fold or stand by the look', () => {
  // ears, ear, earTwitch, far and near rotation against the head
  const cases = [['up', 0, false, -0.32, 0.32], ['fold', -0.5, false, -0.32, 0.32], ['up', 1, true, -0.92, 0.67], ['fold', 0.5, true, -0.62, 0.37]];
  const angle = (m) => Math.atan2(m[1], m[0]);
  for (const [ears, ear, earTwitch, far, nearRot] of cases) {
    const { ctx } = render({ look: { ears }, p: { ear }, st: { earTwitch } });
    const face = ctx.draws.filter((d) => d.op === 'clip')[1];
    const start = ears === 'fold' ? [-5.5, 2] : [-6, 3];
    const outer = ctx.draws.filter((d) => d.op === 'stroke' && d.path[0].fn === 'moveTo' &&
      d.path[0].args[0] === start[0] && d.path[0].args[1] === start[1]);
    assert.equal(outer.length, 2, `${ears}: two ears`);
    const rot = outer.map((d) => angle(d.m) - angle(face.m));
    assert.ok(near(rot[0], far) && near(rot[1], nearRot), `${ears} ear ${ear} twitch ${earTwitch}: ${rot}`);
    const fills = ctx.draws.filter((d) => d.op === 'fill' && d.m.every((v, k) => near(v, outer[0].m[k]) || near(v, outer[1].m[k])));
    const c = colors(LOOK);
    if (ears === 'fold') {
      assert.deepEqual(fills.map((d) => d.style), [c.shade, c.base]);
      const creases = ctx.draws.filter((d) => d.op === 'stroke' && d.style === c.shade && d.path[0].args[0] === -3);
      assert.deepEqual(creases.map((d) => d.lineWidth), [1.3, 1.3]);
    } else {
      assert.deepEqual(fills.map((d) => d.style), [c.shade, PINK, c.base, PINK]);
    }
  }
});

test('the flat face widens and lowers the eyes and nose; the pupil follows the gaze and its dilation is held to 0.12..1', () => {
  // face, pupil, gaze, eye gap, eye y, width factor, height factor, held dilation, nose y
  const cases = [
    ['normal', 0, { x: 0, y: 0 }, 6.2, -2, 1, 1, 0.12, 3.8],
    ['normal', 2, { x: 1, y: -1 }, 6.2, -2, 1, 1, 1, 3.8],
    ['flat', 1, { x: -0.5, y: 1 }, 6.6, -1.2, 1.12, 1.1, 1, 3],
  ];
  for (const [face, pupil, gaze, gap, ey, kw, kh, d, ny] of cases) {
    const { ctx } = render({ look: { face, eyeL: 'green', eyeR: 'blue' }, p: { pupil, eye: 1 }, st: { look: gaze } });
    [[-1, 3.2, EYES.green], [1, 3.7, EYES.blue]].forEach(([side, w, colour]) => {
      const ex = 3 + side * gap, ew = w * kw, eh = 3.9 * kh;
      const iris = ctx.draws.find((d) => d.op === 'fill' && d.style === colour);
      assert.deepEqual(iris.path[0].args.slice(0, 4).map((v) => +v.toFixed(9)), [ex, ey, ew, eh].map((v) => +v.toFixed(9)), `${face}: eye ${side}`);
      const at = ellipseOp(ctx, ex + 1.1 * gaze.x, ey + 0.9 * gaze.y, ew * (0.18 + 0.55 * d), 0.92 * eh);
      assert.ok(at >= 0 && ctx.draws[at].style === '#1b1414', `${face} pupil ${pupil}: eye ${side}`);
    });
    const nose = ctx.draws.find((d) => d.op === 'fill' && d.style === PINK && d.path.length === 4);
    assert.deepEqual(nose.path[0].args, [3.3 - 1.9, ny - 1], `${face}: nose`);
  }
});

test('the bowl shows one kibble for each seventh of its food, from the left', () => {
  for (const [food, n] of [[1, 7], [0.5, 4], [0.15, 2], [0.14, 1], [0, 0]]) {
    const ctx = fakeCtx();
    drawBowl(ctx, 200, 500, 2, food);
    const kibbles = ctx.draws.filter((d) => d.style === '#9b6233');
    assert.equal(kibbles.length, n, `food ${food}`);
    kibbles.forEach((d, i) => {
      const c = apply(d.path[0].m, d.path[0].args[0], d.path[0].args[1]);
      assert.ok(near(c.x, 200 + 2 * (-9 + 3 * i)) && near(c.y, 500 + 2 * (-8.5 - (i % 2))), `kibble ${i}`);
    });
    const bowl = ctx.draws.find((d) => d.op === 'stroke');
    assert.equal(bowl.style, INK);
    assert.equal(bowl.lineJoin, 'miter');
  }
});

test('the wand: the string stays 1 pixel wide at any scale, and the lure follows its last segment', () => {
  for (const [s, rope, dir] of [
    [0.8, [{ x: 0, y: 0 }, { x: 10, y: 10 }, { x: 10, y: 30 }], { x: 0, y: 1 }],
    [2.2, [{ x: 0, y: 0 }, { x: 50, y: 50 }, { x: 50, y: 50 }], { x: 1, y: 0 }],
  ]) {
    const ctx = fakeCtx();
    drawWand(ctx, { x: 70, y: 60 }, rope, s);
    const [rod, string] = ctx.draws;
    assert.equal(rod.lineWidth, 3 * s);
    assert.equal(string.lineWidth, 1);
    assert.equal(string.path.length, rope.length);
    const feathers = ctx.draws.filter((d) => ['#ff6b8b', '#ffd166', '#6ecbf5'].includes(d.style));
    assert.equal(feathers.length, 3);
    const e = rope.at(-1);
    const mid = apply(feathers[1].path[0].m, feathers[1].path[0].args[0], feathers[1].path[0].args[1]);
    assert.ok(near(mid.x, e.x + 9 * s * dir.x) && near(mid.y, e.y + 9 * s * dir.y), `middle feather at ${JSON.stringify(mid)}`);
    const knot = ctx.draws.at(-1);
    assert.equal(knot.style, '#ffeb7a');
    assert.equal(knot.path[0].args[2], 3 * s);
  }
});
