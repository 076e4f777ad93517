// The live scene's frame: what it draws in which order, and how long a finished bowl stays.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Cat } from '../../web/src/cat.js';
import { makeRope, bunchRope, drawLiveScene, liveFrame } from '../../web/src/main.js';
import { LOOK, makeWorld, settle } from './helpers/cat-world.js';
import { fakeCtx } from './helpers/fake-ctx.js';

// Who painted a draw, told by its colour: the bowl with its outline and kibble, the wand's rod,
// string, feathers and knot, and the stand-in cat below.
const PAINTER = {
  '#e46a5a': 'bowl', '#5a3c2e': 'bowl', '#9b6233': 'bowl',
  '#8a5a34': 'wand', 'rgba(60,60,60,.8)': 'wand', '#ff6b8b': 'wand', '#ffd166': 'wand', '#6ecbf5': 'wand', '#ffeb7a': 'wand',
  'stand-in cat': 'cat',
};

// The painters in the order they drew, each run of draws counted once.
function painters(ctx) {
  const seen = [];
  for (const d of ctx.draws) {
    const who = PAINTER[d.style] || `unknown ${d.style}`;
    if (seen[seen.length - 1] !== who) seen.push(who);
  }
  return seen;
}

const standInCat = () => ({
  x: 500, S: 2,
  draw(ctx) {
    ctx.save();
    ctx.fillStyle = 'stand-in cat';
    ctx.fillRect(470, 560, 60, 40);
    ctx.restore();
  },
});

test('a frame draws the bowl behind the cat and the wand over it, the wand only with the pointer known', () => {
  // bowl down, wand out, pointer known: what is drawn, in order
  const cases = [
    [true, true, true, ['bowl', 'cat', 'wand']],
    [false, true, true, ['cat', 'wand']],
    [true, false, true, ['bowl', 'cat']],
    [true, true, false, ['bowl', 'cat']], // the wand taken out before the pointer ever moved
    [false, false, false, ['cat']],
  ];
  for (const [bowlDown, wandOn, pointer, order] of cases) {
    const world = makeWorld({ mouse: pointer ? { x: 700, y: 500 } : null });
    const rope = makeRope();
    bunchRope(rope, { x: 700, y: 500 });
    rope.forEach((p, i) => { p.y += 9 * i; });
    const bowl = bowlDown ? { x: 300, food: 1, done: false, born: 0 } : null;
    const ctx = fakeCtx();
    drawLiveScene(ctx, world, standInCat(), bowl, wandOn, rope);
    assert.deepEqual(painters(ctx), order, `bowl ${bowlDown}, wand ${wandOn}, pointer ${pointer}`);
  }
});

test('the finished bowl is drawn, empty, on the frame that finds it done, and on no frame after', async () => {
  const world = makeWorld();
  const cat = new Cat(world, LOOK);
  const rope = makeRope();
  // two bites left, a short walk away
  let bowl = { x: cat.x + 200, food: 0.06, done: false, born: 0 };
  cat.start('feed', bowl);
  // each frame: whether the bowl was done when the frame began, and what of it was drawn
  const frames = [];
  const dt = 1 / 64;
  for (let i = 0; i < 64 * 120 && frames.filter((f) => f.done === null).length < 3; i++) {
    world.now += dt;
    const ctx = fakeCtx();
    const done = bowl ? bowl.done : null;
    bowl = liveFrame(cat, bowl, dt, () => drawLiveScene(ctx, world, cat, bowl, false, rope));
    const fills = ctx.draws.filter((d) => d.op === 'fill');
    frames.push({
      done,
      bowl: fills.filter((d) => d.style === '#e46a5a').length,
      kibble: fills.filter((d) => d.style === '#9b6233').length,
    });
    // the cat's routines go on between frames, as in the page
    await settle();
  }
  const found = frames.findIndex((f) => f.done === true);
  assert.ok(found > 0, 'the cat finishes its meal');
  assert.equal(cat.mode, 'idle', 'and goes back to idling');
  frames.slice(0, found).forEach((f, i) => assert.equal(f.bowl, 1, `frame ${i} of ${found}: the bowl is still down`));
  assert.deepEqual(frames[found], { done: true, bowl: 1, kibble: 0 }, 'the frame that finds it done shows it empty');
  const after = frames.slice(found + 1);
  assert.ok(after.length >= 3);
  after.forEach((f, i) => assert.deepEqual(f, { done: null, bowl: 0, kibble: 0 }, `frame ${i + 1} after: gone`));
});
