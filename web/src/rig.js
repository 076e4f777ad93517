// Skeleton, metrics and pose record (placeholder until the body model lands).
export const KEYS = [];
