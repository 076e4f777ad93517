// The page controller. Only this module touches the document. It reads top to bottom: first the
// pure rules, exported so that node can test them (the world record and the frame clock, the
// stored look, failure reports, the gallery's address, the wand's string, the bowl, petting, the
// live scene's frame), then the page itself (its state, canvas sizing, the gallery view, the
// redraw bookkeeping, the frame loop, the toys, input, the look editor, the host wiring and
// start-up). Start-up runs only where a document exists.
import { Cat, isDrawableSize } from './cat.js';
import { drawBowl, drawWand } from './draw.js';
import { loadParts } from './sprites.js';
import { POSES } from './poses.js';
import {
  makeBox, emptyBox, copyBox, addBox, deviceBox, area, isFiniteBox, catBox, bowlBox, wandBox,
} from './bounds.js';

// ---------------------------------------------------------------------------------------------
// Pure rules

// ---- the world record and the frame clock ----

export const MAX_STEP = 0.05;

export function makeWorld(shapes = false) {
  return {
    width: 0, height: 0, groundY: 0, now: 0, mouse: null, toy: null, toyMoved: -99,
    petting: false, caught: null, bars: { taskbar: 48 }, shapes, parts: {},
  };
}

// Frame step in seconds: never more than MAX_STEP, so a stall slows the scene down instead of
// making it jump; never negative (the first time stamp may precede the start-up clock reading).
export function frameStep(now, prev) {
  return Math.min(MAX_STEP, Math.max(0, (now - prev) / 1000));
}

// In the host the cat stands on the window's bottom edge (the work area's bottom) unless the
// page's bridge object `velmo` names a line; in a browser it stands on the fake taskbar.
export function groundLine(world, velmo) {
  if (velmo) return velmo.taskbarTop != null ? velmo.taskbarTop : world.height;
  return world.height - world.bars.taskbar;
}

// ---- the look and its store ----

export const DEFAULT = {
  coat: 'white', pattern: 'solid', hair: 'long', ears: 'fold', legs: 'normal', face: 'normal',
  eyeL: 'amber', eyeR: 'amber', size: 110, mode: 'taskbar',
};

const EYE_CHOICES = [['amber', '호박'], ['copper', '구리'], ['green', '초록'], ['blue', '파랑'], ['yellow', '노랑']];

// The editor's choices per field, [value, label], in the order it lists them.
export const OPTS = {
  coat: [['white', '흰색'], ['cream', '크림'], ['gray', '회색'], ['cheese', '치즈'], ['black', '검정']],
  pattern: [['solid', '단색'], ['tabby', '줄무늬'], ['tuxedo', '턱시도'], ['patches', '흰 바탕 얼룩']],
  hair: [['long', '장모'], ['short', '단모']],
  ears: [['fold', '접힌 귀'], ['up', '선 귀']],
  legs: [['normal', '보통 다리'], ['short', '숏다리']],
  face: [['normal', '보통 얼굴'], ['flat', '납작 얼굴']],
  eyeL: EYE_CHOICES,
  eyeR: EYE_CHOICES,
};

export const LABEL = {
  coat: '털색', pattern: '무늬', hair: '털', ears: '귀', legs: '다리', face: '얼굴', eyeL: '왼눈', eyeR: '오른눈',
};

export const LOOK_KEY = 'velmo.look';

function put(o, k, v) {
  // defineProperty keeps a stored "__proto__" an ordinary field rather than a prototype
  Object.defineProperty(o, k, { value: v, enumerable: true, writable: true, configurable: true });
}

// The current look from the stored text: DEFAULT with the stored record laid over it. Anything
// unreadable counts as empty. A look field of the wrong type, or a size the cat cannot be drawn
// at, keeps its default, so the cat always draws and the next store is a sound record; values
// outside the choice lists and unknown fields are kept as they are.
export function readLook(text) {
  const look = { ...DEFAULT };
  let stored = null;
  if (typeof text === 'string' && text !== '') {
    try { stored = JSON.parse(text); } catch { stored = null; }
  }
  if (!stored || typeof stored !== 'object' || Array.isArray(stored)) return look;
  for (const [k, v] of Object.entries(stored)) {
    if (!Object.hasOwn(DEFAULT, k)) put(look, k, v);
    else if (k === 'size' ? isDrawableSize(v) : typeof v === 'string') look[k] = v;
  }
  return look;
}

// Stores the look's JSON text with `save`. A record that cannot be stored whole (a huge field
// runs into the storage quota) is tried again without its unknown fields, then also with `mode`,
// which has no editor row, at its default: the fields the user chose are what must be kept. What
// is dropped or reset leaves the current look for good, so the next store succeeds at once and
// the console hears of it once. A store that fails even then is reported.
export function storeLook(look, save, report) {
  const unknown = Object.keys(look).filter((k) => !Object.hasOwn(DEFAULT, k));
  const steps = [];
  if (unknown.length) {
    steps.push([() => { for (const k of unknown) delete look[k]; },
      `without the unknown field(s) ${unknown.slice(0, 5).join(', ')}`
      + `${unknown.length > 5 ? ` and ${unknown.length - 5} more` : ''}`]);
  }
  if (look.mode !== DEFAULT.mode) steps.push([() => { look.mode = DEFAULT.mode; }, 'with its mode at the default']);
  let first = null;
  const done = [];
  for (let i = 0; ; i++) {
    try {
      save(JSON.stringify(look));
      break;
    } catch (err) {
      first ??= err;
      if (i === steps.length) { report('look', err); return; }
      steps[i][0]();
      done.push(steps[i][1]);
    }
  }
  if (done.length) console.warn('look', `stored ${done.join(' and ')}: the whole record could not be stored`, first);
}

// ---- failure reports ----

// Writes each distinct failure to the console once: a fault that recurs every frame would
// otherwise flood it sixty times a second.
export function onceEach(write = console.error, limit = 100) {
  const seen = new Set();
  return (tag, err) => {
    const key = `${tag} ${(err && err.stack) || String(err)}`;
    if (seen.has(key)) return;
    if (seen.size >= limit) seen.clear();
    seen.add(key);
    write(tag, err);
  };
}

// ---- the gallery's address ----

// Rows of the gallery, each laid over DEFAULT.
export const GALLERY_LOOKS = [
  {},
  { coat: 'gray', pattern: 'patches', face: 'flat', ears: 'up', eyeL: 'copper', eyeR: 'copper' },
  { coat: 'black', pattern: 'tuxedo', hair: 'short', ears: 'up', eyeL: 'green', eyeR: 'green' },
  { coat: 'cheese', pattern: 'tabby', hair: 'short', legs: 'short', ears: 'up' },
  { coat: 'white', hair: 'long', eyeL: 'blue', eyeR: 'yellow', legs: 'short' },
];
export const GALLERY_POSES = 'stand,sit,loaf,belly,lie,sleep,crouch,stretch,eat,groom';
const GALLERY_SIZE = 70;

// The gallery's rows (full looks at the gallery size) and columns (pose names) from the address.
export function parseGallery(params) {
  const gs = params.get('gs');
  const size = gs == null || gs === '' ? GALLERY_SIZE : Number(gs);
  const picks = params.has('looks')
    ? params.get('looks').split(',').map((item) => {
      const i = Number(item);
      return Number.isInteger(i) && i >= 0 && i < GALLERY_LOOKS.length ? GALLERY_LOOKS[i] : GALLERY_LOOKS[0];
    })
    : GALLERY_LOOKS;
  const poses = params.get('poses');
  return {
    looks: picks.map((over) => ({ ...DEFAULT, ...over, size })),
    poses: (poses == null || poses === '' ? GALLERY_POSES : poses).split(','),
  };
}

// Only the dictionary's own pose makers count: "constructor" and the like are not poses.
export function isPose(name) {
  return Object.hasOwn(POSES, name) && typeof POSES[name] === 'function';
}

// ---- the wand's string and its lure ----

export const ROPE_POINTS = 14;
export const SEG = 9;
const TIP = { x: -70, y: -60 };
const DAMPING = 0.985;
const GRAVITY = 900;
const FLOOR_LIFT = 2;
const FLOOR_FRICTION = 0.3;
const RELAX_PASSES = 8;
const LURE_MOVE = 1.5;
const PLAY_WINDOW = 0.5;

export function makeRope() {
  return Array.from({ length: ROPE_POINTS }, () => ({ x: 0, y: 0, px: 0, py: 0 }));
}

// Puts the whole string at rest at the rod's tip.
export function bunchRope(rope, hand) {
  const x = hand.x + TIP.x, y = hand.y + TIP.y;
  for (const p of rope) { p.x = p.px = x; p.y = p.py = y; }
}

// One step of the string: verlet integration with damping, gravity and a floor, the lure pulled
// into the cat's mouth while it holds it, then relaxation towards the rest length.
export function stepRope(hand, dt, rope, world, cat) {
  const tip = rope[0];
  tip.x = hand.x + TIP.x;
  tip.y = hand.y + TIP.y;
  const floor = world.groundY - FLOOR_LIFT;
  for (let i = 1; i < rope.length; i++) {
    const p = rope[i];
    const vx = (p.x - p.px) * DAMPING, vy = (p.y - p.py) * DAMPING;
    p.px = p.x; p.py = p.y;
    p.x += vx;
    p.y += vy + GRAVITY * dt * dt;
    if (p.y > floor) { p.y = floor; p.x -= FLOOR_FRICTION * vx; }
  }
  if (world.caught && world.now < world.caught.until) {
    const h = cat.headWorld(), lure = rope[rope.length - 1];
    lure.x = h.x + cat.facing * 8 * cat.S;
    lure.y = h.y + 6 * cat.S;
  }
  for (let pass = 0; pass < RELAX_PASSES; pass++) {
    for (let i = 1; i < rope.length; i++) {
      const a = rope[i - 1], b = rope[i];
      const dx = b.x - a.x, dy = b.y - a.y;
      const d = Math.hypot(dx, dy) || 1;
      const diff = (d - SEG) / d;
      if (i === 1) { b.x -= dx * diff; b.y -= dy * diff; continue; }
      a.x += dx * diff / 2; a.y += dy * diff / 2;
      b.x -= dx * diff / 2; b.y -= dy * diff / 2;
    }
  }
}

// Records where the lure is and whether it just moved; a moving lure calls the cat to play
// unless it is already playing or eating.
export function trackLure(world, rope, cat) {
  const e = rope[rope.length - 1];
  if (world.toy && Math.hypot(e.x - world.toy.x, e.y - world.toy.y) > LURE_MOVE) world.toyMoved = world.now;
  world.toy = { x: e.x, y: e.y };
  if (cat.mode !== 'play' && cat.mode !== 'feed' && world.now - world.toyMoved < PLAY_WINDOW) cat.start('play');
}

// ---- the bowl ----

const BOWL_MARGIN = 80;

// The rightmost place for a bowl: BOWL_MARGIN off the right edge, or BOWL_MARGIN from the left
// in a window too narrow for both margins.
function bowlLimit(width) {
  return Math.max(BOWL_MARGIN, width - BOWL_MARGIN);
}

// A full bowl 150 to 400 px to a random side of the cat, kept off the window's edges.
export function placeBowl(catX, width, now) {
  const side = Math.random() < 0.5 ? -1 : 1;
  const dist = 150 + 250 * Math.random();
  const x = Math.max(BOWL_MARGIN, Math.min(bowlLimit(width), catX + side * dist));
  return { x, food: 1, done: false, born: now };
}

// After the window narrows (a smaller screen, a monitor unplugged), what the new right edge cuts
// comes back at once rather than staying out of sight: the cat to the edge it wanders to, the bowl
// to the edge it is put down within. Nothing else moves, and nothing at all when the width did
// not shrink (a change of height or pixel ratio). A feeding cat with food left goes to its bowl
// again when either of them moved; the wand needs nothing, as its string hangs from the pointer.
const bowlEdge = makeBox();

export function keepInside(world, cat, bowl, before) {
  if (!(world.width < before)) return;
  const catMoved = cat.keepInside();
  let bowlMoved = false;
  if (bowl && bowlBox(emptyBox(bowlEdge), bowl.x, world.groundY, 1.1 * cat.S).x1 > world.width) {
    const x = Math.min(bowl.x, bowlLimit(world.width));
    bowlMoved = x !== bowl.x;
    bowl.x = x;
  }
  if ((catMoved || bowlMoved) && cat.mode === 'feed' && bowl && bowl.food > 0) cat.start('feed', bowl);
}

// ---- petting ----

// Seconds without a pointer movement after which petting stops.
export const PET_LAPSE = 0.3;

// Stroking needs a known previous position, so a pointer that merely arrives does not pet.
export function isPetting(p, prev, wandOut, cat) {
  if (wandOut || !prev) return false;
  const h = cat.headWorld();
  return Math.hypot(p.x - h.x, p.y - h.y) < 22 * cat.S;
}

// ---- the live scene's frame ----

// The wand's scale follows the cat's, held at 0.8 for small cats.
function wandScale(cat) {
  return Math.max(0.8, 0.6 * cat.S);
}

// Draws the live scene in its fixed order: the bowl behind the cat, the wand over it; the wand
// only while it is out and the pointer's position is known.
export function drawLiveScene(ctx, world, cat, bowl, wandOn, rope) {
  if (bowl) drawBowl(ctx, bowl.x, world.groundY, 1.1 * cat.S, bowl.food);
  cat.draw(ctx);
  if (wandOn && world.mouse) drawWand(ctx, world.mouse, rope, wandScale(cat));
}

// The live scene's share of a frame: the cat moves on by `dt`, `paint` draws the frame, then a
// bowl the cat has finished with is dropped. The cat marks it done between frames, so the frame
// that finds it done still shows it, empty, and the next one no longer does. Gives the bowl to
// keep.
export function liveFrame(cat, bowl, dt, paint) {
  cat.update(dt);
  paint();
  return bowl && bowl.done ? null : bowl;
}

// ---------------------------------------------------------------------------------------------
// The page

// ---- page state ----

export let world = null;
export let cat = null;
export let look = null;
export let bowl = null;
export let wandOn = false;
export let gallery = null;
export const rope = makeRope();

// The page's bridge object, window.velmo; made only in the host (see wireHost), null in a
// browser. Its two fields are hooks kept for a host that wants them, and nothing sets either
// today: `taskbarTop` (a number there becomes the ground line instead of the window's bottom
// edge) and `setMode` (a function there gets the look's mode after every edit).
let velmo = null;

let canvas, ctx, panel, desktop = false, ratio = 1;
let prevFrame = 0, lastMove = 0, drawn = false;
const report = onceEach();

// ---- canvas sizing and the ground line ----

export function resize() {
  const before = world.width;
  ratio = window.devicePixelRatio || 1;
  repaint.full = true;
  world.width = window.innerWidth;
  world.height = window.innerHeight;
  const bw = Math.floor(world.width * ratio), bh = Math.floor(world.height * ratio);
  // resizing the backing store clears it, so only do it when it really changes
  if (canvas.width !== bw || canvas.height !== bh) {
    canvas.width = bw;
    canvas.height = bh;
    repaint.fresh = true;
  }
  canvas.style.width = `${world.width}px`;
  canvas.style.height = `${world.height}px`;
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  updateGround();
  if (cat && !gallery) keepInside(world, cat, bowl, before);
  // redraw at once so the cleared store is never shown
  if (drawn && gallery) drawGallery();
  else if (drawn) drawScene();
}

export function updateGround() {
  world.groundY = groundLine(world, velmo);
}

// ---- the gallery view ----

export function buildGallery(params) {
  const { looks, poses } = parseGallery(params);
  const out = [];
  looks.forEach((lk, r) => poses.forEach((pn, c) => {
    // a name the dictionary lacks keeps its column and label but gets no cat
    if (!isPose(pn)) { out.push({ k: null, r, c, pn }); return; }
    const view = Object.create(world);
    view.groundY = 0;
    const k = new Cat(view, lk);
    k.freeze(pn);
    out.push({ k, r, c, pn });
  }));
  return { out, cols: poses.length, rows: looks.length };
}

function drawGallery() {
  ctx.clearRect(0, 0, world.width, world.height);
  repaint.area = canvas.width * canvas.height;
  const cw = world.width / gallery.cols, ch = world.height / gallery.rows;
  for (const cell of gallery.out) {
    if (cell.k) {
      cell.k.world.groundY = ch * (cell.r + 0.82);
      cell.k.x = cw * (cell.c + 0.5);
      cell.k.update(0);
      cell.k.draw(ctx);
    }
    if (cell.r === 0) {
      ctx.font = '10px sans-serif';
      ctx.fillStyle = '#334';
      ctx.fillText(cell.pn, cw * cell.c + 6, 14);
    }
  }
}

// ---- the redraw bookkeeping ----

export const TASKBAR_FILL = 'rgba(30,32,40,.88)';

// Device pixels added around the redrawn region for antialiasing.
const REDRAW_PAD = 2;

// A frame clears and redraws only the union of what it draws and what the last frame drew, so
// the window's damaged region stays small. `partial` false redraws every frame in full; `full`
// asks the next frame for a full redraw; `area` is the last frame's redrawn device pixels;
// `fresh` says the canvas was sized since it was last drawn, so it holds nothing yet.
export const repaint = {
  partial: true, full: true, fresh: false, area: 0, ground: NaN,
  box: makeBox(), last: makeBox(), clip: makeBox(),
};

// What this frame will draw, in page pixels; false when some of it cannot be bounded.
function sceneBox(box) {
  emptyBox(box);
  if (bowl) bowlBox(box, bowl.x, world.groundY, 1.1 * cat.S);
  if (!catBox(box, cat, world.groundY)) return false;
  if (wandOn && world.mouse) wandBox(box, world.mouse, rope, wandScale(cat));
  return isFiniteBox(box);
}

// Clips to the union of this frame's and the last frame's boxes in whole device pixels and
// clears it; false when the whole canvas has to be redrawn instead.
function clipDirty(bounded) {
  const rp = repaint;
  if (!rp.partial || rp.full || !bounded || world.groundY !== rp.ground) return false;
  addBox(copyBox(rp.clip, rp.box), rp.last);
  deviceBox(rp.clip, rp.clip, ratio, REDRAW_PAD, canvas.width, canvas.height);
  const { x0, y0, x1, y1 } = rp.clip;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.beginPath();
  ctx.rect(x0, y0, x1 - x0, y1 - y0);
  ctx.clip();
  ctx.clearRect(x0, y0, x1 - x0, y1 - y0);
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  rp.area = area(rp.clip);
  return true;
}

function drawScene() {
  const rp = repaint;
  const bounded = sceneBox(rp.box);
  ctx.save();
  const partial = clipDirty(bounded);
  if (!partial) {
    // a store just sized is already clear; clearing it again would make every page of it resident
    if (!rp.fresh) ctx.clearRect(0, 0, world.width, world.height);
    rp.area = canvas.width * canvas.height;
  }
  rp.fresh = false;
  if (!desktop) {
    ctx.fillStyle = TASKBAR_FILL;
    if (!partial) {
      ctx.fillRect(0, world.groundY, world.width, world.height - world.groundY);
    } else {
      // only the part inside the clip, a page pixel wider on the cut sides so that the clip
      // makes those edges: the rest of the band stays out of the frame's damage
      const x0 = Math.max(0, rp.clip.x0 / ratio - 1), x1 = Math.min(world.width, rp.clip.x1 / ratio + 1);
      const y0 = Math.max(world.groundY, rp.clip.y0 / ratio - 1), y1 = Math.min(world.height, rp.clip.y1 / ratio + 1);
      if (x1 > x0 && y1 > y0) ctx.fillRect(x0, y0, x1 - x0, y1 - y0);
    }
  }
  try {
    drawLiveScene(ctx, world, cat, bowl, wandOn, rope);
  } finally {
    // a failed draw must not leave its clip on the next frames
    ctx.restore();
  }
  copyBox(rp.last, rp.box);
  rp.ground = world.groundY;
  // with something unbounded on the canvas, the next frame cannot know what to clear
  rp.full = !bounded;
}

// ---- the frame loop ----

// One pass of the frame loop without asking for the next display frame.
export function tick(now) {
  const dt = frameStep(now, prevFrame);
  prevFrame = now;
  world.now += dt;
  updateGround();
  if (wandOn && world.mouse) {
    stepRope(world.mouse, dt, rope, world, cat);
    trackLure(world, rope, cat);
  }
  if (world.now - lastMove > PET_LAPSE) world.petting = false;
  if (gallery) {
    drawGallery();
  } else {
    bowl = liveFrame(cat, bowl, dt, drawScene);
  }
  drawn = true;
}

// A frame that fails is reported and the loop goes on: the next frame redraws in full, so
// nothing half-drawn stays on the canvas.
export function frame(now) {
  try {
    tick(now);
  } catch (err) {
    repaint.full = true;
    report('frame', err);
  }
  requestAnimationFrame(frame);
}

// ---- the toys ----

export function setWand(on) {
  wandOn = on;
  document.body.classList.toggle('wand', on);
  document.getElementById('wand').classList.toggle('on', on);
  if (on && world.mouse) bunchRope(rope, world.mouse);
  if (!on) {
    world.toy = null;
    if (cat.mode === 'play') cat.start('idle');
  }
}

export function feed() {
  bowl = placeBowl(cat.x, world.width, world.now);
  cat.start('feed', bowl);
}

// ---- pointer and keys ----

function onPointerMove(e) {
  const prev = world.mouse;
  world.mouse = { x: e.clientX, y: e.clientY };
  lastMove = world.now;
  world.petting = isPetting(world.mouse, prev, wandOn, cat);
}

function onPointerDown(e) {
  if (e.target !== canvas) return;
  if (!wandOn && cat.hit(e.clientX, e.clientY)) cat.st.purr = 1;
}

function onKey(e) {
  if (e.key === 'w') setWand(!wandOn);
  else if (e.key === 'f') feed();
}

// ---- the look editor and the page buttons ----

function storedText() {
  try {
    return localStorage.getItem(LOOK_KEY);
  } catch (err) {
    console.error('look', err);
    return null;
  }
}

export function apply() {
  storeLook(look, (text) => localStorage.setItem(LOOK_KEY, text), report);
  cat.setLook(look);
  if (velmo && typeof velmo.setMode === 'function') velmo.setMode(look.mode);
}

function buildEditor() {
  const rows = panel.querySelector('.opts');
  for (const [field, choices] of Object.entries(OPTS)) {
    const row = document.createElement('div');
    row.className = 'row';
    const text = document.createElement('span');
    text.textContent = LABEL[field];
    const list = document.createElement('select');
    list.name = field;
    for (const [value, label] of choices) list.add(new Option(label, value));
    list.selectedIndex = choices.findIndex(([value]) => value === look[field]);
    list.addEventListener('change', () => { look[field] = list.value; apply(); });
    row.append(text, list);
    rows.append(row);
  }
  const slider = panel.querySelector('input[name=size]');
  slider.value = String(look.size);
  slider.addEventListener('input', () => { look.size = Number(slider.value); apply(); });
}

function wireButtons() {
  document.getElementById('gear').addEventListener('click', () => panel.classList.toggle('open'));
  document.getElementById('feed').addEventListener('click', () => feed());
  document.getElementById('wand').addEventListener('click', () => setWand(!wandOn));
}

// ---- the host wiring ----
// `hostScript` is the host's script interface, window.__velmoHost: what the host puts into the
// page so that it can listen to the host's events and invoke its commands (its calls post to the
// host's message handler). It is not the page's own bridge object `velmo` above.

// The host's cursor feed becomes an ordinary pointer movement, so the one handler serves both.
function raisePointerMove(x, y) {
  const Move = window.PointerEvent || MouseEvent;
  window.dispatchEvent(new Move('pointermove', { clientX: x, clientY: y }));
}

function subscribe(hostScript, name, handler) {
  try {
    Promise.resolve(hostScript.listen(name, handler)).catch((err) => console.error('host', name, err));
  } catch (err) {
    console.error('host', name, err);
  }
}

function wireHost(hostScript) {
  velmo = window.velmo = { taskbarTop: null };
  subscribe(hostScript, 'cursor', (p) => {
    if (p && Number.isFinite(p.x) && Number.isFinite(p.y)) raisePointerMove(p.x, p.y);
  });
  subscribe(hostScript, 'feed', () => feed());
  subscribe(hostScript, 'wand', () => setWand(!wandOn));
  subscribe(hostScript, 'settings', () => panel.classList.add('open'));
  document.getElementById('done').addEventListener('click', () => {
    panel.classList.remove('open');
    // the editor is closed whatever the host answers
    try {
      Promise.resolve(hostScript.invoke('set_interactive', { on: false })).catch(() => {});
    } catch { /* closed all the same */ }
  });
}

// ---- start-up ----

function start() {
  const params = new URLSearchParams(location.search);
  desktop = params.has('desktop');
  canvas = document.getElementById('c');
  ctx = canvas.getContext('2d');
  panel = document.getElementById('panel');
  look = readLook(storedText());
  world = makeWorld();
  window.addEventListener('resize', resize);
  resize();
  cat = new Cat(world, look);
  world.shapes = params.has('shapes');
  world.parts = {};
  for (const hair of ['long', 'short']) {
    loadParts('assets/parts', hair).then(
      (set) => { world.parts[hair] = set; },
      (err) => console.error('parts', err),
    );
  }
  if (params.has('gallery')) gallery = buildGallery(params);
  window.addEventListener('pointermove', onPointerMove);
  window.addEventListener('pointerdown', onPointerDown);
  window.addEventListener('keydown', onKey);
  buildEditor();
  wireButtons();
  document.body.classList.add(desktop ? 'desktop' : 'tab');
  if (window.__velmoHost) wireHost(window.__velmoHost);
  prevFrame = performance.now();
  requestAnimationFrame(frame);
}

if (typeof document !== 'undefined') start();
