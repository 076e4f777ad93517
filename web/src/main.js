// The page controller (placeholder until the page lands).
