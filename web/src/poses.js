// Pose dictionary and routes (placeholder until the body model lands).
export const POSES = {};
