// Part-image renderer (placeholder until the part images land).
export async function loadParts(hair) { throw new Error(`parts: no part images for ${hair}`); }
export function drawCatSprites() {}
