// A part set of plain 4 x 4 images for renderer tests in node (call fakeDocument() first, so
// that tinting finds pixel canvases), and the names of the images a context drew.
import { PARTS, COMMON, trim } from '../../../web/src/sprites.js';
import { pixelImage } from './pixel-canvas.js';

// The hip anchors as shipped: the body is then 59.87 units wide in every pose.
export const ANCHORS = Object.freeze({ body: Object.freeze({ hindHip: [0.2314, 0.6085], frontHip: [0.9171, 0.6085] }) });

export function partSet(hair, anchors = ANCHORS) {
  const names = [...PARTS, ...COMMON, ...(hair === 'long' ? ['ruff'] : [])];
  const imgs = Object.fromEntries(names.map((n) => [n, trim(pixelImage(4, 4, () => [246, 245, 244, 255]))]));
  return { hair, imgs, anchors, tinted: new Map() };
}

// Every image drawn, in order, as { name, d }: name is the part, "far " first for far-side
// copies ("tail", "far leg-hind-upper", ...), d the recorded draw.
export function drawnImages(ctx, set) {
  const names = new Map([...set.tinted].map(([key, img]) => {
    const [name, , , far] = key.split('|');
    return [img, far === '1' ? `far ${name}` : name];
  }));
  return ctx.draws.filter((d) => d.op === 'drawImage').map((d) => ({ name: names.get(d.args[0]) ?? '?', d }));
}
