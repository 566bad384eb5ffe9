import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["src/**/*.test.ts", "test/**/*.test.ts"],
    environment: "node",
    // Several tests run real git, sh and python3 processes, which a busy machine slows down.
    testTimeout: 30_000,
  },
});
