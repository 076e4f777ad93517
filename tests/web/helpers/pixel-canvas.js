// A tiny pixel canvas for node: enough of a 2D surface for trimming and tinting
// (draw an image at its size or scaled by nearest pixel, read and write RGBA bytes).

export function pixelCanvas(w = 0, h = 0) {
  const c = { width: w, height: h, px: null };
  const buf = () => {
    if (!c.px || c.px.length !== c.width * c.height * 4) c.px = new Uint8ClampedArray(c.width * c.height * 4);
    return c.px;
  };
  c.getContext = (kind, opts) => {
    c.opts = opts;
    return {
      drawImage(src, ...a) {
        const [sx, sy, sw, sh, dx, dy, dw, dh] = a.length === 2
          ? [0, 0, src.width, src.height, a[0], a[1], src.width, src.height]
          : a.length === 4 ? [0, 0, src.width, src.height, ...a] : a;
        const to = buf();
        for (let y = 0; y < dh; y++) {
          for (let x = 0; x < dw; x++) {
            const fx = sx + Math.floor(x * sw / dw);
            const fy = sy + Math.floor(y * sh / dh);
            for (let k = 0; k < 4; k++) to[((dy + y) * c.width + dx + x) * 4 + k] = src.px[(fy * src.width + fx) * 4 + k];
          }
        }
      },
      getImageData: (x, y, w2, h2) => ({ width: w2, height: h2, data: new Uint8ClampedArray(buf()) }),
      createImageData: (w2, h2) => ({ width: w2, height: h2, data: new Uint8ClampedArray(w2 * h2 * 4) }),
      putImageData(img) { buf().set(img.data); },
    };
  };
  return c;
}

/** An image of w x h pixels whose colour comes from fill(x, y) -> [r, g, b, a]. */
export function pixelImage(w, h, fill) {
  const c = pixelCanvas(w, h);
  c.px = new Uint8ClampedArray(w * h * 4);
  for (let i = 0; i < w * h; i++) c.px.set(fill(i % w, Math.floor(i / w)), i * 4);
  return c;
}

/** Makes `document.createElement('canvas')` hand out pixel canvases; returns an undo. */
export function fakeDocument() {
  const saved = globalThis.document;
  globalThis.document = { createElement: (tag) => { if (tag !== 'canvas') throw new Error(tag); return pixelCanvas(); } };
  return () => { globalThis.document = saved; };
}
