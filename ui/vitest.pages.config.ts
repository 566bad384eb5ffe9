import { defineConfig } from "vitest/config";

// Page tests: the built pages in headless Chromium behind a fake backend.
export default defineConfig({
  test: {
    include: ["pages-test/**/*.test.ts"],
    environment: "node",
    testTimeout: 30000,
    hookTimeout: 30000,
    // A page starts up against a machine shared with other builds; give it time to draw.
    expect: { poll: { timeout: 10000 } },
  },
});
