import { availableParallelism } from "node:os";
import { defineConfig } from "vitest/config";
import { helper_scripts } from "./vite-plugins/helper-scripts.ts";

export default defineConfig({
  plugins: [helper_scripts()],
  test: {
    include: ["src/**/*.test.ts", "test/**/*.test.ts"],
    environment: "node",
    // Several tests run real git, sh and python3 processes, which a busy machine slows down.
    testTimeout: 30_000,
    // Vitest leaves one core free by default, which on a two-core machine runs the files one at a
    // time; the tests spend much of their time waiting on those processes, so use every core.
    maxWorkers: availableParallelism(),
  },
});
