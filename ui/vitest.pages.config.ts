import { defineConfig } from "vitest/config";

// Page tests: the built pages in headless Chromium behind a fake backend.
export default defineConfig({
  test: {
    include: ["pages-test/**/*.test.ts"],
    environment: "node",
    // A page test opens the built page and drives it; a machine busy with other builds slows both.
    testTimeout: 60000,
    hookTimeout: 30000,
    // A page starts up against a machine shared with other builds; give it time to draw.
    expect: { poll: { timeout: 30000 } },
  },
});
