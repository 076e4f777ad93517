// A scene record and a frame driver for cat tests in node.
import { POSES } from '../../../web/src/poses.js';

export const LOOK = Object.freeze({
  coat: 'white', pattern: 'solid', hair: 'long', ears: 'fold', legs: 'normal', face: 'normal',
  eyeL: 'amber', eyeR: 'amber', size: 110, mode: 'taskbar',
});

export function makeWorld(over = {}) {
  return {
    width: 1200, height: 700, groundY: 652, now: 0, mouse: null, toy: null, toyMoved: -99,
    petting: false, caught: null, bars: { taskbar: 48 }, shapes: false, parts: {}, ...over,
  };
}

// Lets every routine released by the last update run to its next wait.
export const settle = () => new Promise((resolve) => setImmediate(resolve));

// One frame as the page runs it: clock, cat update, then the released routines.
export async function frame(cat, dt = 1 / 64) {
  cat.world.now += dt;
  cat.update(dt);
  await settle();
}

export async function run(cat, seconds, dt = 1 / 64, each) {
  const n = Math.round(seconds / dt);
  for (let i = 0; i < n; i++) {
    await frame(cat, dt);
    if (each && each(cat) === false) break;
  }
}

// Math.random gives the scripted values in order, then `rest`; returns the undo.
export function script(values, rest = 0.99) {
  const real = Math.random;
  const queue = [...values];
  Math.random = () => (queue.length ? queue.shift() : rest);
  return () => { Math.random = real; };
}

// Puts the cat in a pose with no tween (as the gallery does), ready for `launch`.
export function pose(cat, name) {
  cat.poseName = name;
  cat.P = POSES[name](cat.m);
  cat.tw = null;
  return cat;
}

// Stops the cat's behaviour as the gallery view does, and puts it in a pose.
export function freeze(cat, name = cat.poseName) {
  cat.freeze(name);
  return cat;
}

// Runs `body(tok)` (a routine of the cat's) as the cat's current behaviour, through `start`.
// The record says whether it has finished or ended with an error (the cancel marker included).
export function launch(cat, body) {
  const out = { done: false, error: null };
  cat.idle = function* (tok) {
    try {
      yield* body(tok);
      out.done = true;
    } catch (e) {
      out.error = e;
      throw e;
    }
  };
  try {
    cat.start('test');
  } finally {
    delete cat.idle;
  }
  return out;
}

// Frames until the launched routine has ended; returns how many.
export async function finish(cat, out, dt = 1 / 64, limit = 100000) {
  let n = 0;
  while (!out.done && !out.error && n < limit) {
    await frame(cat, dt);
    n++;
  }
  return n;
}

// Runs the frames and records every new pose tween as [poseName, dur, time it was set].
export async function trace(cat, seconds, dt = 1 / 64) {
  const seen = [];
  let last = cat.tw;
  if (last) seen.push([cat.poseName, last.dur, 0]);
  let time = 0;
  await run(cat, seconds, dt, () => {
    time += dt;
    if (cat.tw && cat.tw !== last) seen.push([cat.poseName, cat.tw.dur, time]);
    last = cat.tw;
  });
  return seen;
}
