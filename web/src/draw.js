// Shape renderer, bowl and wand (placeholder until the renderer lands).
export function drawCat() {}
export function drawBowl() {}
export function drawWand() {}
export const COATS = {};
export const EYES = {};
