// The props: how the wand's string moves in one step, in the air and dragged along the floor,
// and how the lure's feathers fan out from the string's end.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeWorld, makeRope, stepRope } from '../../web/src/main.js';
import { drawWand } from '../../web/src/draw.js';
import { fakeCtx, apply } from './helpers/fake-ctx.js';

const near = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps;

test('string: one step carries a taut string 0.985 of its velocity plus gravity; on the floor friction takes back 0.3 of that', () => {
  // where the string lies, step, velocity of every point (px per step), expected move of every point
  const cases = [
    ['air', 1 / 60, [3, -2], [2.955, -1.72]], // -2 × 0.985 + 900 / 60²
    ['air', 1 / 30, [-4, 1], [-3.94, 1.985]], // damped once per step whatever its length
    ['air', 1 / 60, [0, 0], [0, 0.25]],
    ['floor', 1 / 60, [5, 0], [3.4475, 0]], // 5 × 0.985 × 0.7, held 2 px above the ground line
    ['floor', 1 / 60, [-5, 0], [-3.4475, 0]],
  ];
  for (const [where, dt, [vx, vy], [mx, my]] of cases) {
    const world = { ...makeWorld(), width: 1000, height: 700, groundY: 652 };
    const cat = { x: 500, S: 2, facing: 1, mode: 'idle', headWorld: () => ({ x: 500, y: 600 }) };
    // a straight string, each segment at its rest length of 9 px, moving as one; the hand carries
    // the tip along by the move expected of the rest, so nothing is stretched
    const tip = { x: 200, y: where === 'floor' ? world.groundY - 2 : 100 };
    const rope = makeRope();
    rope.forEach((p, i) => Object.assign(p, { x: tip.x + 9 * i, y: tip.y, px: tip.x + 9 * i - vx, py: tip.y - vy }));
    const before = rope.map((p) => ({ x: p.x, y: p.y }));
    stepRope({ x: tip.x + mx + 70, y: tip.y + my + 60 }, dt, rope, world, cat);
    rope.forEach((p, i) => {
      const label = `${where} dt ${dt} v (${vx}, ${vy}): point ${i} moved (${p.x - before[i].x}, ${p.y - before[i].y})`;
      assert.ok(near(p.x - before[i].x, mx) && near(p.y - before[i].y, my), label);
    });
  }
});

test('the lure\'s three feathers fan out 0.35 either side of the string, pink, yellow, blue', () => {
  // the string's last segment (direction), scale
  const cases = [[{ x: 0, y: 1 }, 1], [{ x: 1, y: 0 }, 2.2], [{ x: -0.6, y: -0.8 }, 0.8]];
  // feather colour, its turn from the string's direction (clockwise on screen)
  const FAN = [['#ff6b8b', -0.35], ['#ffd166', 0], ['#6ecbf5', 0.35]];
  for (const [dir, s] of cases) {
    const e = { x: 300, y: 200 }, e2 = { x: e.x - 10 * dir.x, y: e.y - 10 * dir.y };
    const ctx = fakeCtx();
    drawWand(ctx, { x: 370, y: 60 }, [{ x: 230, y: 0 }, e2, e], s);
    const feathers = ctx.draws.filter((d) => FAN.some(([colour]) => colour === d.style));
    assert.deepEqual(feathers.map((d) => d.style), FAN.map(([colour]) => colour), 'drawn in this order');
    const a = Math.atan2(dir.y, dir.x);
    feathers.forEach((d, i) => {
      const [cx, cy, rx, ry] = d.path[0].args;
      const centre = apply(d.path[0].m, cx, cy);
      const toward = a + FAN[i][1];
      const label = `${d.style} on a string towards (${dir.x}, ${dir.y}) at scale ${s}: centre (${centre.x}, ${centre.y})`;
      // 9·s beyond the knot along its own axis, 3·s across and 10·s along
      assert.ok(near(centre.x, e.x + 9 * s * Math.cos(toward)) && near(centre.y, e.y + 9 * s * Math.sin(toward)), label);
      assert.ok(near(rx, 3 * s) && near(ry, 10 * s), label);
    });
  }
});
