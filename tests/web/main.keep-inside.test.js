// The window narrows under the scene (a smaller screen, a monitor unplugged): what the new right
// edge cuts comes back at once and stays in, and a feeding cat still eats beside its bowl; a
// resize that does not narrow the window moves nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Cat } from '../../web/src/cat.js';
import { keepInside } from '../../web/src/main.js';
import { LOOK, makeWorld, pose, frame, script } from './helpers/cat-world.js';

const S = 110 / 60;

function scene(catX, width = 1920) {
  const world = makeWorld({ width });
  const cat = pose(new Cat(world, LOOK), 'loaf');
  cat.x = catX;
  return { world, cat };
}

test('narrowing: only the cat and the bowl the new edge cuts come back; no narrowing, no move', () => {
  const cases = [
    // cat x, bowl x, width before, width after, cat x after, bowl x after
    [1700, 1800, 1920, 1280, 1280 - 80 * S, 1200], // whole in its widest pose, 80·S off the edge
    [1170, 1200, 1920, 1280, 1170, 1200], // at the edges of its roaming and of the bowls: unmoved
    [1280 - 30 * S, null, 1920, 1280, 1280 - 30 * S, null], // where its walks may take it: unmoved
    [1280 - 30 * S + 0.5, null, 1920, 1280, 1280 - 80 * S, null], // beyond their reach
    [300, 1240, 1920, 1280, 300, 1240], // a bowl in sight, beyond where bowls are put down: unmoved
    [300, 1260, 1920, 1280, 300, 1200], // a bowl the edge cuts
    [300, 1800, 1920, 1280, 300, 1200],
    [300, 500, 1920, 1280, 300, 500],
    [20, 80, 1920, 1280, 20, 80], // the left edge never moves: nothing is pulled in from there
    [1700, 1800, 1920, 90, 45, 80], // narrower than the margins: the cat in the middle, the bowl at 80
    [1900, 1910, 1920, 1920, 1900, 1910], // a change of height or pixel ratio moves nothing
    [1900, 1910, 1280, 1920, 1900, 1910], // nor does a wider window
  ];
  for (const [x, bx, before, width, wantX, wantBowl] of cases) {
    const { world, cat } = scene(x, before);
    const bowl = bx == null ? null : { x: bx, food: 1, done: false, born: 0 };
    const token = cat.token;
    world.width = width;
    keepInside(world, cat, bowl, before);
    const label = `${x}, ${bx} in ${before} to ${width}`;
    assert.ok(Math.abs(cat.x - wantX) < 1e-9, `${label}: cat at ${cat.x}`);
    assert.equal(cat.token === token, cat.x === x, `${label}: only a moved cat starts afresh`);
    if (bowl) assert.equal(bowl.x, wantBowl, label);
  }
});

test('resizing under a meal: a feeding cat or bowl that was moved goes back to eating, one that was not eats on', async () => {
  // [stage, cat x, bowl x, width before, width after, whether the meal starts again]
  const cases = [
    ['walking to a bowl the edge cuts', 1300, 1800, 1920, 1280, true],
    ['eating at a bowl the edge cuts', 1300, 1800, 1920, 1280, true],
    ['eating well inside', 1300, 1100, 1920, 1280, false],
    // eating 30·S off the edge, a reach from its bowl or nearer: the walks take it that far
    ['eating by the edge, the height changes', 990, 920, 1000, 1000, false],
    ['eating by the edge, the width shrinks by 10 px', 990, 920, 1000, 990, true],
  ];
  for (const [stage, x, bx, before, width, restarts] of cases) {
    const { world, cat } = scene(x, before);
    const bowl = { x: bx, food: 1, done: false, born: 0 };
    cat.start('feed', bowl);
    const walking = stage.startsWith('walking');
    for (let i = 0; i < 64 * 30 && (walking ? !cat.gait.target : cat.poseName !== 'eat' || cat.tw); i++) {
      await frame(cat);
    }
    const token = cat.token, at = cat.x;
    world.width = width;
    keepInside(world, cat, bowl, before);
    assert.equal(cat.token !== token, restarts, `${stage}: whether the meal starts again`);
    if (!restarts) assert.equal(cat.x, at, `${stage}: the cat stays`);
    for (let i = 0; i < 64 * 30 && !(cat.poseName === 'eat' && !cat.tw && cat.st.chew); i++) await frame(cat);
    assert.equal(cat.mode, 'feed', stage);
    // Facing the bowl, a reach away, or nearer where that would take it past its walk's edge.
    const side = cat.facing;
    const spot = Math.min(bowl.x - side * 31 * S, width - 30 * S);
    assert.equal(Math.sign(bowl.x - cat.x), side, `${stage}: faces the bowl`);
    assert.ok(Math.abs(cat.x - spot) <= 3, `${stage}: eats at ${cat.x}, bowl at ${bowl.x}`);
  }
});

test('narrowing: an empty bowl that moves does not call the grooming cat back to it', () => {
  const { world, cat } = scene(1700);
  const bowl = { x: 1800, food: 0, done: false, born: 0 };
  cat.start('feed', bowl);
  const token = cat.token;
  world.width = 1280;
  keepInside(world, cat, bowl, 1920);
  assert.equal(cat.token, token);
  assert.equal(bowl.x, 1200);
});

test('narrowing: a walk, a pounce or a leap under way does not carry the cat back to the new edge', async () => {
  // Each reached at 1920 px on the way right, towards a lure near the right edge (put away at
  // the narrowing) or a wander's end; the random draws make the idle cat wander right.
  const stages = [
    ['walking', 'idle', (cat) => cat.gait.target && cat.gait.w === 1],
    ['readying a pounce', 'play', (cat) => cat.st.wiggle > 0],
    ['in the air', 'play', (cat) => cat.air > 0.5],
  ];
  for (const [stage, mode, reached] of stages) {
    const { world, cat } = scene(1500);
    pose(cat, 'stand');
    const undo = script([0.1, 0.99, 0.99], 0.5);
    try {
      world.toy = mode === 'play' ? { x: 1880, y: world.groundY - 10 } : null;
      world.toyMoved = world.now;
      cat.start(mode);
      for (let i = 0; i < 64 * 30 && !reached(cat); i++) {
        world.toyMoved = world.now;
        await frame(cat);
      }
      assert.ok(reached(cat) && cat.x > 1280 - 30 * S, `${stage}: not reached beyond the new edge at ${cat.x}`);
      world.toy = null;
      world.width = 1280;
      keepInside(world, cat, null, 1920);
      let right = cat.x;
      for (let i = 0; i < 64 * 8; i++) {
        await frame(cat);
        right = Math.max(right, cat.x);
      }
      assert.ok(right <= 1280 - 60 * S + 1e-9, `${stage}: back out to ${right}`);
    } finally {
      undo();
    }
  }
});
