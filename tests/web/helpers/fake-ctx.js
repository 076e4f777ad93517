// A recording stand-in for a 2D canvas context, for renderer tests in node.
//
// It keeps the state stack (transform, styles, clip count) like a real context and records:
//   calls  every method call, { fn, args }
//   draws  every painting operation, { op, style, lineWidth, lineCap, lineJoin, font, textAlign,
//          textBaseline, alpha, composite, m, clips, path, args }; `path` is the current path
//          for fill/stroke/clip, each command { fn, args, m } with the transform it was issued under
//   bad    calls that carried a non-finite number (a real canvas silently ignores those)
// and exposes `depth` (open saves), `clips` (clips in force), `matrix` (the current transform)
// and `underflows` (restores without a save).
// Like a real context, arc and ellipse throw on a negative radius.

const IDENTITY = Object.freeze([1, 0, 0, 1, 0, 0]);

/** Multiplies two affine matrices [a, b, c, d, e, f] (canvas order): the result applies n, then m. */
export function mul(m, n) {
  return [
    m[0] * n[0] + m[2] * n[1],
    m[1] * n[0] + m[3] * n[1],
    m[0] * n[2] + m[2] * n[3],
    m[1] * n[2] + m[3] * n[3],
    m[0] * n[4] + m[2] * n[5] + m[4],
    m[1] * n[4] + m[3] * n[5] + m[5],
  ];
}

/** The device position of the local point (x, y) under matrix m. */
export function apply(m, x, y) {
  return { x: m[0] * x + m[2] * y + m[4], y: m[1] * x + m[3] * y + m[5] };
}

function initialState() {
  return {
    m: IDENTITY.slice(),
    clips: 0,
    fillStyle: '#000000',
    strokeStyle: '#000000',
    lineWidth: 1,
    lineCap: 'butt',
    lineJoin: 'miter',
    miterLimit: 10,
    lineDashOffset: 0,
    dash: [],
    font: '10px sans-serif',
    textAlign: 'start',
    textBaseline: 'alphabetic',
    globalAlpha: 1,
    globalCompositeOperation: 'source-over',
    imageSmoothingEnabled: true,
    imageSmoothingQuality: 'low',
    filter: 'none',
    shadowBlur: 0,
    shadowColor: 'rgba(0, 0, 0, 0)',
    shadowOffsetX: 0,
    shadowOffsetY: 0,
  };
}

const PROPS = Object.keys(initialState()).filter((k) => k !== 'm' && k !== 'clips' && k !== 'dash');
const PATH_FNS = ['moveTo', 'lineTo', 'quadraticCurveTo', 'bezierCurveTo', 'arc', 'arcTo', 'ellipse', 'rect', 'roundRect', 'closePath'];

/** A fresh recording context; `canvas` is a plain { width, height } record. */
export function fakeCtx({ width = 300, height = 150 } = {}) {
  let state = initialState();
  const stack = [];
  let path = [];
  const ctx = {
    canvas: { width, height },
    calls: [],
    draws: [],
    bad: [],
    underflows: 0,
    get depth() { return stack.length; },
    get clips() { return state.clips; },
    get matrix() { return state.m.slice(); },
  };
  for (const k of PROPS) {
    Object.defineProperty(ctx, k, { get: () => state[k], set: (v) => { state[k] = v; }, enumerable: true });
  }

  const record = (fn, args) => {
    ctx.calls.push({ fn, args });
    if (args.some((a) => typeof a === 'number' && !Number.isFinite(a))) ctx.bad.push({ fn, args });
  };
  const draw = (op, style, extra) => {
    ctx.draws.push({
      op,
      style,
      lineWidth: state.lineWidth,
      lineCap: state.lineCap,
      lineJoin: state.lineJoin,
      font: state.font,
      textAlign: state.textAlign,
      textBaseline: state.textBaseline,
      alpha: state.globalAlpha,
      composite: state.globalCompositeOperation,
      m: state.m.slice(),
      clips: state.clips,
      ...extra,
    });
  };
  const method = (fn, body) => {
    ctx[fn] = (...args) => {
      record(fn, args);
      return body ? body(...args) : undefined;
    };
  };

  method('save', () => { stack.push({ ...state, m: state.m.slice(), dash: state.dash.slice() }); });
  method('restore', () => {
    if (stack.length) state = stack.pop();
    else ctx.underflows++;
  });
  method('translate', (x, y) => { state.m = mul(state.m, [1, 0, 0, 1, x, y]); });
  method('scale', (x, y) => { state.m = mul(state.m, [x, 0, 0, y, 0, 0]); });
  method('rotate', (a) => {
    const c = Math.cos(a), s = Math.sin(a);
    state.m = mul(state.m, [c, s, -s, c, 0, 0]);
  });
  method('transform', (a, b, c, d, e, f) => { state.m = mul(state.m, [a, b, c, d, e, f]); });
  method('setTransform', (a, b, c, d, e, f) => {
    state.m = typeof a === 'object' ? [a.a, a.b, a.c, a.d, a.e, a.f] : [a, b, c, d, e, f];
  });
  method('resetTransform', () => { state.m = IDENTITY.slice(); });
  method('getTransform', () => {
    const [a, b, c, d, e, f] = state.m;
    return { a, b, c, d, e, f };
  });

  method('beginPath', () => { path = []; });
  for (const fn of PATH_FNS) {
    method(fn, (...args) => {
      if (fn === 'arc' && args[2] < 0) throw new RangeError(`arc: negative radius ${args[2]}`);
      if (fn === 'ellipse' && (args[2] < 0 || args[3] < 0)) throw new RangeError(`ellipse: negative radius ${args[2]}, ${args[3]}`);
      path.push({ fn, args, m: state.m.slice() });
    });
  }
  method('fill', () => draw('fill', state.fillStyle, { path: path.slice() }));
  method('stroke', () => draw('stroke', state.strokeStyle, { path: path.slice() }));
  method('clip', () => {
    draw('clip', null, { path: path.slice() });
    state.clips++;
  });
  method('fillRect', (...args) => draw('fillRect', state.fillStyle, { args }));
  method('strokeRect', (...args) => draw('strokeRect', state.strokeStyle, { args }));
  method('clearRect', (...args) => draw('clearRect', null, { args }));
  method('fillText', (...args) => draw('fillText', state.fillStyle, { args }));
  method('strokeText', (...args) => draw('strokeText', state.strokeStyle, { args }));
  method('drawImage', (...args) => draw('drawImage', null, { args }));
  method('putImageData', (...args) => draw('putImageData', null, { args }));
  method('measureText', (text) => ({ width: String(text).length * (parseFloat(state.font) || 10) * 0.6 }));
  method('setLineDash', (d) => { state.dash = d.slice(); });
  method('getLineDash', () => state.dash.slice());
  method('isPointInPath', () => false);
  const imageData = (w, h) => ({ width: w, height: h, data: new Uint8ClampedArray(4 * w * h) });
  method('createImageData', (w, h) => (typeof w === 'object' ? imageData(w.width, w.height) : imageData(w, h)));
  method('getImageData', (x, y, w, h) => imageData(w, h));
  const gradient = (kind, args) => ({ kind, args, stops: [], addColorStop(o, c) { this.stops.push([o, c]); } });
  method('createLinearGradient', (...args) => gradient('linear', args));
  method('createRadialGradient', (...args) => gradient('radial', args));
  method('createPattern', (...args) => ({ kind: 'pattern', args }));
  return ctx;
}
