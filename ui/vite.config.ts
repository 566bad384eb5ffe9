import { readFileSync } from "node:fs";
import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";
import { helper_scripts } from "./vite-plugins/helper-scripts.ts";
import { legal_assets } from "./vite-plugins/legal-assets.ts";

/**
 * The pages' content security policy: scripts only from our own origin, nothing from the
 * network. Styles may be inline because widgets set their own style elements.
 */
export const CONTENT_SECURITY_POLICY = [
  "default-src 'self'",
  "script-src 'self'",
  "style-src 'self' 'unsafe-inline'",
  "img-src 'self' data: blob:",
  "font-src 'self'",
  "connect-src 'self'",
  "frame-src 'self'",
  "object-src 'none'",
  "base-uri 'none'",
  "form-action 'none'",
].join("; ");

/** Writes the policy into each page's head. */
function contentSecurityPolicy(): Plugin {
  return {
    name: "varnok-content-security-policy",
    transformIndexHtml: (html) => html.replace("%VARNOK_CSP%", CONTENT_SECURITY_POLICY),
  };
}

/** Ships the page side of the shell's bridge, which the shell injects into every page it opens. */
function shellBridge(): Plugin {
  return {
    name: "varnok-shell-bridge",
    generateBundle() {
      this.emitFile({
        type: "asset",
        fileName: "varnok-bridge.js",
        source: readFileSync(new URL("./src/bridge/shell-bridge.js", import.meta.url), "utf8"),
      });
    },
  };
}

export default defineConfig({
  plugins: [react(), contentSecurityPolicy(), shellBridge(), helper_scripts(), legal_assets()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // Everything stays a file of our own origin, so the policy needs no data: fonts or scripts.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rollupOptions: {
      input: { main: "index.html", panel: "panel.html" },
      // The chunk both pages share (React, the bridge facades and the shared components; any code
      // several later loads share goes into one such chunk too), and the parts of the main page
      // loaded on first use, each named after its module.
      output: {
        chunkFileNames: (chunk) => (chunk.isDynamicEntry ? "assets/[name]-[hash].js" : "assets/App-[hash].js"),
        // Script text that is all ASCII is kept by the webview at one byte a character, not two.
        charset: "ascii",
      },
    },
  },
});
