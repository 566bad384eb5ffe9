import { describe, expect, it } from "vitest";
import { package_dir_of } from "../../vite-plugins/legal-assets";

describe("package_dir_of", () => {
  it.each([
    ["/ui/node_modules/react/cjs/react.production.js", "/ui/node_modules/react"],
    ["/ui/node_modules/@fontsource/jetbrains-mono/files/x.woff2", "/ui/node_modules/@fontsource/jetbrains-mono"],
    ["/ui/node_modules/a/node_modules/@s/b/index.js", "/ui/node_modules/a/node_modules/@s/b"],
    ["/ui/src/main/main.tsx", undefined],
    ["/ui/node_modules/@scope", undefined],
    ["\0vite/preload-helper.js", undefined],
  ])("%j lies in %j", (file, dir) => {
    expect(package_dir_of(file)).toBe(dir);
  });
});
