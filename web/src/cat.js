// The living cat: look, place and facing, the behaviour runtime (tokens, timed waits on the
// animation clock, pose tweens, turning, walking), the per-frame life over the pose, and the
// routines of the three modes "idle", "feed" and "play".
import { clamp, metrics, lerpPose, solve } from './rig.js';
import { POSES, route, isLow } from './poses.js';
import { drawCat } from './draw.js';
import { drawCatSprites } from './sprites.js';

export const rand = (a, b) => a + Math.random() * (b - a);
export const pick = (list) => list[Math.floor(Math.random() * list.length)];
export { clamp }; // kept with the skeleton math so the renderers share it without a cycle
export const ease = (t) => (t < 0.5 ? 2 * t * t : 1 - (2 - 2 * t) ** 2 / 2);

// Sizes the cat can be drawn at: from a quarter of the editor's smallest (a cat about 40 by 25 px)
// to the largest that still fits a small work area (1280 by 720 less its panels): at 300 the cat
// spans at most about 790 by 580 px, tail, tallest pose and jump included. Anything else, 0 and
// non-numbers included, draws at the default size.
export const SIZE_MIN = 15;
export const SIZE_MAX = 300;
export const FALLBACK_SIZE = 110;

export function isDrawableSize(size) {
  return typeof size === 'number' && size >= SIZE_MIN && size <= SIZE_MAX;
}

// Thrown at a stale routine's wait; nothing else in the page can raise it.
const CANCEL = Object.freeze({ cancel: true });

// The momentary life flags that routines raise for a while, each as [raised, lowered].
const FLAGS = Object.freeze({ tongue: [true, false], wiggle: [1, 0], chew: [1, 0], swipe: [1, 0] });

// Speeds in cat units per second (times 0.75 for short legs), stance fraction, stride per leg
// length, body bob and tail raise at full weight, and each leg's offset in the step cycle.
const GAIT = {
  walk: { speed: 24, sf: 0.62, stride: 0.8, bob: 0.6, tail: 0.3, off: { fn: 0.25, ff: 0.75, hn: 0, hf: 0.5 } },
  trot: { speed: 62, sf: 0.45, stride: 1.0, bob: 1.4, tail: 0.15, off: { fn: 0.5, ff: 0.04, hn: 0, hf: 0.54 } },
};
const LEGS = ['fn', 'ff', 'hn', 'hf'];
const gaitOf = (gait) => (gait.kind === 'trot' ? GAIT.trot : GAIT.walk);
// The closest a walk takes the cat's centre to either edge of the window, and the closest it
// wanders there by itself, in cat units: from the second the standing and sitting cat is in
// sight. A lying or pouncing cat reaches up to 76 units to one side, so a cat put back after the
// window narrowed stands WHOLE units off the edge.
const EDGE = 30;
const ROAM = 60;
const WHOLE = 80;

// Which lying pose follows which, when a resting cat shifts ("lie" has no choice to draw for).
const NEXT_LOW = {
  lie: 'belly',
  belly: ['loaf', 'loaf', 'lie', 'sleep'],
  loaf: ['belly', 'lie', 'sleep'],
  sleep: ['loaf', 'belly'],
};

// Routines are generators, so a routine runs without a break up to its next wait however deep
// the wait lies (yield* adds no turn of the event loop, unlike await). A wait yields its length;
// its timer's `res` resumes the routine from the microtask queue, that is after the frame that
// released it has been drawn, or at once when `start` unwinds a stale routine.
function drive(cat, routine) {
  const step = () => {
    let r;
    try {
      r = routine.next();
    } catch (e) {
      if (e !== CANCEL) console.error(e);
      return;
    }
    if (!r.done) cat.timers.push({ t: r.value, res: (now) => (now ? step() : queueMicrotask(step)) });
  };
  step();
}

function makePose(name, m) {
  const make = POSES[name];
  if (typeof make !== 'function') throw new Error(`no pose named "${name}"`);
  return make(m);
}

export class Cat {
  constructor(world, look) {
    this.world = world;
    this.setLook(look);
    this.x = world.width * 0.5;
    this.facing = 1;
    this.flip = 1;
    this.poseName = 'loaf';
    this.P = makePose('loaf', this.m);
    this.tw = null;
    this.gait = { phase: 0, w: 0, kind: 'walk', target: null, stopDist: 4 };
    this.air = 0;
    this.vy = 0;
    this.vx = 0;
    this.st = {
      t: 0, blink: 1, breathe: 0, look: { x: 0, y: 0 }, earTwitch: false, purr: 0,
      tongue: false, air: 0, wiggle: 0, chew: 0, swipe: 0,
    };
    this.timers = [];
    this.token = 0;
    this.mode = 'idle';
    this.nextBlink = 2;
    this.drawP = null;
    this.rig = null;
    this.start('idle');
  }

  setLook(look) {
    this.look = { ...look };
    this.m = metrics(this.look);
    const size = this.look.size;
    this.S = (isDrawableSize(size) ? size : FALLBACK_SIZE) / 60;
    if (this.P) {
      this.P = makePose(this.poseName, this.m);
      this.tw = null;
    }
  }

  // ---- behaviour runtime ----

  start(mode, arg) {
    const tok = ++this.token;
    const pending = this.timers;
    this.timers = [];
    for (const w of pending) w.res(true);
    this.gait.target = null;
    this.mode = mode;
    drive(this, mode === 'play' ? this.play(tok) : mode === 'feed' ? this.feed(tok, arg) : this.idle(tok));
  }

  check(tok) {
    if (tok !== this.token) throw CANCEL;
  }

  *wait(sec, tok) {
    this.check(tok);
    yield sec;
    this.check(tok);
  }

  // Runs `steps` with a momentary life flag raised. A routine stopped in one of their waits runs
  // no further step, but lowers the flag all the same.
  *raising(flag, steps) {
    const [on, off] = FLAGS[flag];
    this.st[flag] = on;
    try {
      yield* steps;
    } finally {
      this.st[flag] = off;
    }
  }

  *until(fn, tok, max = 60) {
    let t = 0;
    while (!fn()) {
      yield* this.wait(0.05, tok);
      t += 0.05;
      if (t > max) return;
    }
  }

  setPose(name, dur) {
    const to = makePose(name, this.m);
    this.tw = { from: { ...this.P }, to, t: 0, dur };
    this.poseName = name;
  }

  *pose(name, dur, tok) {
    this.setPose(name, dur);
    yield* this.wait(dur, tok);
  }

  *goPose(name, tok, speed = 1) {
    for (const s of route(this.poseName, name)) {
      const len = (s === 'sit' || this.poseName === 'sit' ? 0.75 : 0.95) / speed;
      yield* this.pose(s, len, tok);
    }
  }

  *face(dir, tok) {
    if (dir === this.facing) return;
    this.facing = dir;
    yield* this.wait(0.28, tok);
  }

  *walkTo(xFn, tok, kind = 'walk', stopDist = 4) {
    const target = typeof xFn === 'function' ? xFn : () => xFn;
    if (this.poseName !== 'stand') yield* this.goPose('stand', tok);
    const d0 = target() - this.x;
    if (Math.abs(d0) < stopDist) return;
    yield* this.face(Math.sign(d0) || this.facing, tok);
    Object.assign(this.gait, { kind, target, stopDist });
    yield* this.until(() => !this.gait.target, tok, 40);
  }

  // Holds the cat in a pose for good (the gallery view): its waits are dropped unreleased, so the
  // routine under way never goes on, and the pose is set without a tween.
  freeze(name) {
    this.token = -1;
    this.timers = [];
    this.poseName = name;
    this.P = makePose(name, this.m);
    this.tw = null;
  }

  // ---- placing ----

  headWorld() {
    if (!this.rig) return { x: this.x, y: this.world.groundY };
    const h = this.rig.head;
    return { x: this.x + h.x * this.S * this.flip, y: this.world.groundY + (h.y - this.st.air) * this.S };
  }

  // After the window narrows, a cat beyond the reach of its own walks (cut by the new right
  // edge) is put back at once, whole in any pose, instead of staying out of sight until it next
  // walks (in the middle of a window too narrow for that); a cat its walks could have taken where
  // it stands stays. The left edge never moves, so nothing can fall out that way. A walk, leap or
  // pounce under way was aimed with the old width and would carry the cat back to the edge, so
  // the leap stops and a wander or a game starts afresh (a meal is main's business). Gives
  // whether the cat moved.
  keepInside() {
    const W = this.world.width;
    if (this.x <= W - EDGE * this.S) return false;
    this.x = Math.min(this.x, Math.max(W - WHOLE * this.S, W / 2));
    this.vx = 0;
    if (this.mode === 'idle' || this.mode === 'play') this.start(this.mode);
    return true;
  }

  hit(px, py) {
    const g = this.world.groundY, S = this.S, w = 45 * S;
    const top = g - (this.m.L + 50) * S - this.st.air * S;
    return this.x - w < px && px < this.x + w && top < py && py < g + 4;
  }

  // ---- frame ----

  // One frame in named steps: the clock, the waits, the pose tween, the mirror, the walk and the
  // jump move the cat on; then the drawn pose is the current pose with the walking legs, the
  // per-frame life, the gaze, the purr and the pupils laid over a copy of it, and the skeleton is
  // solved from that copy.
  update(dt) {
    this.st.t += dt;
    this.#releaseWaits(dt);
    this.#tween(dt);
    this.flip += (this.facing - this.flip) * Math.min(1, 14 * dt);
    this.#walk(dt);
    this.#jump(dt);
    const p = { ...this.P };
    this.#gait(p);
    this.#life(p, dt);
    this.#gaze(p, dt);
    this.#purr(p, dt);
    if (this.mode === 'play') p.pupil = Math.max(p.pupil, 0.95);
    this.drawP = p;
    this.rig = solve(p, this.m);
  }

  // Waits whose time has run out are released; their routines go on after this frame.
  #releaseWaits(dt) {
    for (const w of [...this.timers]) {
      w.t -= dt;
      if (w.t <= 0) {
        this.timers.splice(this.timers.indexOf(w), 1);
        w.res();
      }
    }
  }

  #tween(dt) {
    const tw = this.tw;
    if (!tw) return;
    tw.t += dt;
    if (tw.t >= tw.dur) {
      // a + (b - a)·1 can miss b in the last bit; the finished pose is exactly the target
      this.P = { ...tw.to };
      this.tw = null;
    } else {
      this.P = lerpPose(tw.from, tw.to, ease(tw.t / tw.dur));
    }
  }

  // Towards the walk target, turning at once for one well behind; the gait weight fades in and
  // out, and at full weight a stance foot moves back exactly as fast as the body moves on.
  #walk(dt) {
    const W = this.world, S = this.S, gait = this.gait;
    const G = gaitOf(gait);
    const speed = G.speed * (this.m.L < 20 ? 0.75 : 1);
    const A = G.stride * this.m.L;
    if (gait.target) {
      const tx = clamp(gait.target(), EDGE * S, W.width - EDGE * S);
      const d = tx - this.x;
      if (Math.sign(d) !== this.facing && Math.abs(d) > 30 * S) this.facing = Math.sign(d);
      if (Math.abs(d) <= gait.stopDist) gait.target = null;
      else this.x += Math.sign(d) * Math.min(Math.abs(d), speed * S * dt * gait.w + 0.001);
      gait.w = Math.min(1, gait.w + 4 * dt);
    } else {
      gait.w = Math.max(0, gait.w - 5 * dt);
    }
    if (gait.w > 0) gait.phase = (gait.phase + (speed * dt * gait.w) / (A / G.sf)) % 1;
  }

  #jump(dt) {
    if (this.air > 0) {
      this.vy -= 260 * dt;
      this.air += this.vy * dt;
      this.x = clamp(this.x + this.vx * dt, 20, this.world.width - 20);
      if (this.air <= 0) { this.air = 0; this.vy = 0; }
    }
    this.st.air = this.air;
  }

  // The walking legs and the body's bob, as far as the walk is blended in.
  #gait(p) {
    const gait = this.gait, w = gait.w, L = this.m.L;
    if (!(w > 0)) return;
    const G = gaitOf(gait);
    const A = G.stride * L;
    for (const leg of LEGS) {
      const ph = (gait.phase + G.off[leg]) % 1;
      let off, lift = 0;
      if (ph < G.sf) {
        off = A * (0.5 - ph / G.sf);
      } else {
        const u = (ph - G.sf) / (1 - G.sf);
        off = A * (-0.5 + (1 - Math.cos(Math.PI * u)) / 2);
        lift = L * (leg[0] === 'f' ? 0.26 : 0.2) * Math.sin(Math.PI * u);
      }
      p[leg + 'x'] += off * w;
      p[leg + 'y'] -= lift * w;
    }
    const bob = Math.cos(4 * Math.PI * gait.phase) * G.bob;
    p.cy += bob * w;
    p.neck -= 0.02 * bob * w;
    p.tailA += G.tail * w;
  }

  // Wiggle, paw swat, grooming paw, chewing, tail wave, breathing, blinking and the ear twitch.
  #life(p, dt) {
    const W = this.world, st = this.st, S = this.S, m = this.m, t = st.t;
    if (st.wiggle) {
      const s = Math.sin(22 * t);
      p.ba += 0.02 * s;
      p.cx += 0.6 * s;
      p.tailCurl += 0.05 * Math.sin(9 * t);
    }
    if (st.swipe) {
      const root = solve(p, m).B.rootF;
      const aim = W.toy
        ? { x: ((W.toy.x - this.x) / S) * this.facing, y: (W.toy.y - W.groundY) / S }
        : { x: root.x + 20, y: root.y - 12 };
      const dx = aim.x - root.x, dy = aim.y - root.y, d = Math.hypot(dx, dy), r = 0.98 * m.L;
      const k = d <= r ? 1 : r / d;
      p.fnx = root.x + dx * k;
      p.fny = root.y + dy * k;
    }
    if (this.poseName === 'groom' && !this.tw) {
      const head = solve(p, m).head;
      p.fnx = head.x + 4;
      p.fny = head.y + 9 + 1.5 * Math.sin(9 * t);
    }
    if (st.chew) {
      p.tilt += 0.06 * Math.sin(14 * t);
      p.mouth = 0.15 + 0.15 * Math.max(0, Math.sin(14 * t));
    }
    p._t = t;
    p._tailWave = this.mode === 'play' ? 0.12 : isLow(this.poseName) ? 0.025 : 0.06;
    st.breathe = 0.035 * Math.sin((2 * Math.PI * t) / (this.poseName === 'sleep' ? 3.6 : 2.8));

    this.nextBlink -= dt;
    if (this.nextBlink < 0) {
      st.blink = 0;
      if (this.nextBlink < -0.12) { st.blink = 1; this.nextBlink = rand(2.5, 6); }
    }
    st.earTwitch = t % 7.3 < 0.18;
  }

  // The eyes turn to the lure in play, else to the pointer, within 600 px; a still cat's head follows.
  #gaze(p, dt) {
    const W = this.world, st = this.st;
    const target = W.toy && this.mode === 'play' ? W.toy : W.mouse;
    if (!target || !this.rig) return;
    const hw = this.headWorld();
    const lx = (target.x - hw.x) * this.flip, ly = target.y - hw.y;
    const d = Math.hypot(lx, ly) || 1;
    const near = d < 600 ? 1 : 0, k = Math.min(1, 6 * dt);
    st.look.x += ((lx / d) * near - st.look.x) * k;
    st.look.y += ((0.8 * ly) / d * near - st.look.y) * k;
    if (near && this.gait.w < 0.2 && p.eye > 0.3) p.tilt += 0.25 * clamp(-ly / d, -0.4, 0.5);
  }

  // Petting raises the purr, which narrows the eyes and tilts the head; it fades without.
  #purr(p, dt) {
    const st = this.st;
    st.purr = this.world.petting ? Math.min(1, st.purr + 2 * dt) : Math.max(0, st.purr - dt);
    if (st.purr > 0.2) {
      p.eye = Math.min(p.eye, 0.15 + 0.8 * (1 - st.purr));
      p.tilt += 0.12 * st.purr + 0.008 * st.purr * Math.sin(40 * st.t);
      p.ear = Math.max(p.ear, 0.1);
    }
  }

  draw(ctx) {
    const W = this.world;
    // own entries only: a hair of "constructor" must not find Object's
    const hair = this.look.hair;
    const parts = W.parts && Object.hasOwn(W.parts, hair) ? W.parts[hair] : null;
    ctx.save();
    try {
      ctx.translate(this.x, W.groundY);
      ctx.scale(this.S * this.flip, this.S);
      if (parts && !W.shapes) drawCatSprites(ctx, this.rig, this.drawP, this.m, this.look, this.st, parts);
      else drawCat(ctx, this.rig, this.drawP, this.m, this.look, this.st);
    } finally {
      ctx.restore();
    }
  }

  // ---- idle ----

  *idle(tok) {
    if (['pounce', 'crouch', 'eat'].includes(this.poseName)) yield* this.goPose('sit', tok);
    for (;;) {
      const r = rand(0, 1);
      if (isLow(this.poseName)) {
        if (r < 0.55) {
          const options = NEXT_LOW[this.poseName];
          const next = typeof options === 'string' ? options : pick(options);
          yield* this.goPose(next, tok, 0.8);
          yield* this.rest(tok, next === 'sleep' ? rand(25, 60) : rand(12, 35));
        } else {
          yield* this.goPose('stand', tok);
          if (rand(0, 1) < 0.7) yield* this.stretch(tok);
          yield* this.wander(tok);
        }
      } else if (r < 0.35) {
        yield* this.wander(tok);
      } else if (r < 0.55) {
        yield* this.goPose('sit', tok);
        yield* this.groom(tok);
      } else if (r < 0.7) {
        yield* this.goPose('sit', tok);
        yield* this.wait(rand(4, 10), tok);
      } else {
        yield* this.goPose(pick(['lie', 'belly', 'loaf', 'loaf']), tok);
        yield* this.rest(tok, rand(15, 40));
      }
    }
  }

  *rest(tok, sec) {
    let spent = 0;
    while (spent < sec) {
      const d = rand(3, 7);
      yield* this.wait(d, tok);
      spent += d;
      if (rand(0, 1) < 0.18) yield* this.yawn(tok);
    }
  }

  *yawn(tok) {
    const from = { ...this.P };
    // A yawn is laid over the current pose, so the pose keeps its name.
    this.tw = { from: { ...from }, to: { ...from, mouth: 1, eye: 0, neck: from.neck + 0.25 }, t: 0, dur: 0.6 };
    yield* this.wait(1.3, tok);
    this.setPose(this.poseName, 0.6);
    yield* this.wait(0.6, tok);
  }

  *stretch(tok) {
    yield* this.pose('stretch', 0.9, tok);
    yield* this.wait(1.4, tok);
    yield* this.pose('stand', 0.8, tok);
  }

  *wander(tok) {
    const W = this.world.width, mg = ROAM * this.S;
    let tx = clamp(this.x + rand(-1, 1) * 0.4 * W, mg, W - mg);
    if (Math.abs(tx - this.x) < 80) tx = clamp(this.x + (rand(0, 1) < 0.5 ? 200 : -200), mg, W - mg);
    yield* this.walkTo(tx, tok, rand(0, 1) < 0.12 ? 'trot' : 'walk');
    if (rand(0, 1) < 0.5) {
      yield* this.goPose('sit', tok);
      yield* this.wait(rand(2, 6), tok);
    }
  }

  *groom(tok) {
    yield* this.pose('groom', 0.5, tok);
    const n = Math.floor(rand(5, 10));
    yield* this.licks(tok, n, 0.22, 0.28);
    yield* this.pose('sit', 0.5, tok);
  }

  // Tongue out for `out` s, in for `gap` s, n times.
  *licks(tok, n, out, gap) {
    for (let i = 0; i < n; i++) {
      yield* this.raising('tongue', this.wait(out, tok));
      yield* this.wait(gap, tok);
    }
  }

  // ---- feed ----

  *feed(tok, bowl) {
    if (!bowl) throw new Error('feed: no bowl');
    yield* this.goPose('stand', tok, 1.3);
    const reach = 31 * this.S, side = bowl.x >= this.x ? 1 : -1;
    yield* this.walkTo(bowl.x - side * reach, tok, Math.abs(bowl.x - this.x) > 500 ? 'trot' : 'walk', 3);
    yield* this.face(side, tok);
    yield* this.pose('eat', 0.6, tok);
    yield* this.raising('chew', this.eatUp(bowl, tok));
    yield* this.goPose('sit', tok);
    yield* this.licks(tok, 4, 0.2, 0.25);
    yield* this.groom(tok);
    bowl.done = true;
    this.start('idle');
  }

  // A bite every 0.25 s until the bowl is empty.
  *eatUp(bowl, tok) {
    while (bowl.food > 0) {
      yield* this.wait(0.25, tok);
      bowl.food = Math.max(0, bowl.food - 0.03);
    }
  }

  // ---- play ----

  *play(tok) {
    this.P.pupil = 1;
    if (isLow(this.poseName)) yield* this.goPose('stand', tok, 1.6);
    const W = this.world;
    for (;;) {
      const toy = W.toy;
      if (!toy || W.now - W.toyMoved > 5) {
        this.start('idle');
        return;
      }
      const S = this.S;
      const dist = Math.abs(toy.x - this.x) / S, h = (W.groundY - toy.y) / S;
      const dir = Math.sign(toy.x - this.x) || this.facing;
      if (dist > 75) {
        const near = () => (W.toy ? W.toy.x - Math.sign(W.toy.x - this.x) * 45 * this.S : this.x);
        yield* this.walkTo(near, tok, dist > 160 ? 'trot' : 'walk', 12 * S);
        continue;
      }
      yield* this.face(dir, tok);
      if (h < 40 && dist > 20) {
        yield* this.pounce(tok, toy.x);
      } else if (h < 95 && dist < 45) {
        yield* this.swats(tok);
      } else {
        if (this.poseName !== 'sit') yield* this.pose('sit', 0.4, tok);
        yield* this.wait(0.3, tok);
      }
    }
  }

  *pounce(tok, x0) {
    const W = this.world, st = this.st;
    yield* this.pose('crouch', 0.35, tok);
    yield* this.raising('wiggle', this.wait(rand(0.5, 1.3), tok));
    const tx = W.toy ? W.toy.x : x0;
    this.vx = (tx - this.x - this.facing * 22 * this.S) / 0.5;
    this.vy = 95;
    this.air = 0.01;
    this.setPose('pounce', 0.15);
    yield* this.until(() => this.air <= 0, tok, 3);
    this.vx = 0;
    yield* this.pose('crouch', 0.18, tok);
    const toy = W.toy, S = this.S;
    if (toy && Math.abs(toy.x - (this.x + this.facing * 30 * S)) < 30 * S && (W.groundY - toy.y) / S < 30) {
      W.caught = { until: W.now + 1.2 };
      st.purr = 0.6;
      yield* this.wait(1.2, tok);
      st.purr = 0;
    }
    yield* this.pose('sit', 0.4, tok);
  }

  *swats(tok) {
    yield* this.pose('sit', 0.35, tok);
    const n = Math.floor(rand(1, 4));
    for (let i = 0; i < n; i++) {
      yield* this.raising('swipe', this.wait(0.22, tok));
      yield* this.wait(rand(0.15, 0.4), tok);
    }
  }
}
