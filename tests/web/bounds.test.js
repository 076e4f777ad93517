import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Cat } from '../../web/src/cat.js';
import {
  REACH, HEART, makeBox, emptyBox, addBox, addRect, deviceBox, area, isEmpty, catBox, bowlBox, wandBox,
} from '../../web/src/bounds.js';
import { makeRope } from '../../web/src/main.js';
import { LOOK, makeWorld, freeze } from './helpers/cat-world.js';

const box = (x0, y0, x1, y1) => ({ x0, y0, x1, y1 });

test('union: an empty box adds nothing, otherwise the box grows to hold both', () => {
  const cases = [
    [makeBox(), box(1, 2, 3, 4), box(1, 2, 3, 4)],
    [box(1, 2, 3, 4), makeBox(), box(1, 2, 3, 4)],
    [box(0, 0, 10, 10), box(2, 3, 4, 5), box(0, 0, 10, 10)],
    [box(0, 0, 10, 10), box(-5, 8, 3, 20), box(-5, 0, 10, 20)],
    [box(0, 0, 1, 1), box(50, 60, 70, 80), box(0, 0, 70, 80)],
  ];
  for (const [a, b, want] of cases) assert.deepEqual(addBox({ ...a }, b), want);
  assert.ok(isEmpty(emptyBox(box(1, 2, 3, 4))));
  assert.equal(area(makeBox()), 0);
});

test('device pixels: rounded outwards, padded and cut to the canvas', () => {
  const cases = [
    // page box, ratio, pad, canvas, device box
    [box(10.2, 20.7, 30.1, 40.9), 1, 0, [100, 100], box(10, 20, 31, 41)],
    [box(10.2, 20.7, 30.1, 40.9), 1, 2, [100, 100], box(8, 18, 33, 43)],
    [box(10, 20, 30, 40), 1.25, 0, [200, 200], box(12, 25, 38, 50)],
    [box(10.1, 20, 30.1, 40), 1.5, 2, [200, 200], box(13, 28, 48, 62)],
    [box(-5, -5, 500, 500), 2, 2, [120, 80], box(0, 0, 120, 80)],
    // wholly off the canvas: nothing to redraw
    [box(300, 10, 400, 20), 1, 2, [200, 200], box(0, 0, 0, 0)],
  ];
  for (const [b, ratio, pad, [w, h], want] of cases) {
    const out = deviceBox(makeBox(), b, ratio, pad, w, h);
    assert.deepEqual(out, want, JSON.stringify({ b, ratio, pad }));
    // every page pixel the box touches lies within the device box
    if (!isEmpty(out)) {
      assert.ok(out.x0 <= Math.max(0, b.x0 * ratio) && out.x1 >= Math.min(w, b.x1 * ratio));
      assert.ok(out.y0 <= Math.max(0, b.y0 * ratio) && out.y1 >= Math.min(h, b.y1 * ratio));
    }
  }
});

function rigPoints(rig) {
  const { B, legs, n0, head, tail } = rig;
  const pts = [[B.S, REACH.body], [B.H, REACH.body], [B.rootF, REACH.body], [B.rootH, REACH.body],
    [n0, REACH.neck], [head, REACH.head]];
  for (const L of Object.values(legs)) pts.push([L.root, REACH.leg], [L.joint, REACH.leg], [L.foot, REACH.leg]);
  for (const p of tail) pts.push([p, REACH.tail]);
  return pts;
}

test('cat box: every rig point with its reach, scaled, mirrored by flip and lifted by air', () => {
  const poses = ['stand', 'sit', 'loaf', 'lie', 'sleep', 'stretch', 'pounce', 'groom'];
  for (const name of poses) {
    for (const [flip, air, size, purr] of [[1, 0, 110, 0], [-1, 0, 60, 1], [-0.4, 35, 220, 0], [1, 20, 150, 0.5]]) {
      const world = makeWorld();
      const cat = freeze(new Cat(world, { ...LOOK, size }), name);
      cat.x = 500;
      cat.facing = Math.sign(flip);
      cat.flip = flip;
      cat.air = air;
      cat.st.purr = purr;
      cat.update(0);
      assert.equal(cat.st.air, air);
      const b = makeBox();
      assert.equal(catBox(b, cat, world.groundY), true);
      const S = cat.S, at = (u, v) => [cat.x + u * S * flip, world.groundY + (v - air) * S];
      const inside = ([x, y], why) => assert.ok(
        x >= b.x0 - 1e-9 && x <= b.x1 + 1e-9 && y >= b.y0 - 1e-9 && y <= b.y1 + 1e-9,
        `${name} flip ${flip} air ${air}: ${why} (${x}, ${y}) outside ${JSON.stringify(b)}`,
      );
      for (const [p, r] of rigPoints(cat.rig)) {
        for (const [du, dv] of [[-r, -r], [r, -r], [-r, r], [r, r]]) inside(at(p.x + du, p.y + dv), 'rig point reach');
      }
      const h = cat.rig.head;
      if (purr) inside(at(h.x + HEART.x1, h.y + HEART.y0), 'heart');
      // the shadow stays on the floor however high the cat jumps
      inside([cat.x + cat.drawP.cx * S * flip, world.groundY + 3.7 * S], 'shadow');
      // and the box is no bigger than the reach makes it
      assert.ok(b.x1 - b.x0 < 200 * S && b.y1 - b.y0 < 200 * S + air * S);
    }
  }
});

test('cat box: a cat that cannot be bounded says so', () => {
  const world = makeWorld();
  const cat = new Cat(world, LOOK);
  assert.equal(catBox(makeBox(), cat, world.groundY), false, 'no rig before the first update');
  cat.update(0);
  cat.rig.tail[4].y = NaN;
  assert.equal(catBox(makeBox(), cat, world.groundY), false, 'one lost point, whatever comes after it');
  cat.update(0);
  assert.equal(catBox(makeBox(), cat, world.groundY), true);
  cat.x = NaN;
  assert.equal(catBox(makeBox(), cat, world.groundY), false);
});

test('toys: the bowl with its kibble, the wand with rod, string and the lure\'s feathers', () => {
  assert.deepEqual(bowlBox(makeBox(), 300, 600, 2), box(270, 574, 330, 604));
  const rope = makeRope();
  rope.forEach((p, i) => { p.x = 100 + 3 * i; p.y = 50 + 9 * i; });
  const s = 1.2, b = wandBox(makeBox(), { x: 170, y: 110 }, rope, s);
  const e = rope[rope.length - 1];
  for (const [x, y] of [[170, 110], [100, 50], [e.x - 19 * s, e.y], [e.x + 19 * s, e.y + 19 * s]]) {
    assert.ok(x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1, `(${x}, ${y}) in ${JSON.stringify(b)}`);
  }
  assert.deepEqual(addRect(makeBox(), 5, 9, 1, 2), box(1, 2, 5, 9), 'corners in any order');
});
