// Bench-only, added by the frame probe with VELMO_PROBE_SCRIPT: times every call of the 2D
// canvas's drawing methods and the page's frame callbacks, and every 5 s writes to the console
//   velmo-calls frame <ms per frame> calls <ms per frame outside them> <name>:<calls per frame>:<ms per frame> ...
// Timer resolution is coarse in the web view, so only sums over many calls mean anything; the
// wrapping itself adds to what it measures (compare against frames without it).
(() => {
  const P = CanvasRenderingContext2D.prototype;
  const spent = new Map();
  let inside = 0, frames = 0, frameMs = 0, since = performance.now();
  for (const name of Object.getOwnPropertyNames(P)) {
    const d = Object.getOwnPropertyDescriptor(P, name);
    if (typeof d.value !== 'function' || name === 'constructor') continue;
    const fn = d.value;
    P[name] = function (...args) {
      if (inside) return fn.apply(this, args);
      // drawImage with a source rect (9 arguments) apart from the plain one
      const key = name === 'drawImage' ? `${name}/${args.length}` : name;
      let slot = spent.get(key);
      if (!slot) spent.set(key, (slot = { n: 0, ms: 0 }));
      inside++;
      const t0 = performance.now();
      try {
        return fn.apply(this, args);
      } finally {
        slot.ms += performance.now() - t0;
        slot.n++;
        inside--;
      }
    };
  }
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((t) => {
    const t0 = performance.now();
    cb(t);
    frameMs += performance.now() - t0;
    frames++;
    if (t - since < 5000) return;
    let calls = 0;
    const parts = [];
    for (const [name, s] of [...spent].sort((a, b) => b[1].ms - a[1].ms)) {
      if (!s.n) continue;
      calls += s.ms;
      parts.push(`${name}:${(s.n / frames).toFixed(1)}:${(s.ms / frames).toFixed(3)}`);
      s.n = 0; s.ms = 0;
    }
    console.log(`velmo-calls frame ${(frameMs / frames).toFixed(3)} calls ${((frameMs - calls) / frames).toFixed(3)} ${parts.join(' ')}`);
    frames = 0; frameMs = 0; since = t;
  });
})();
