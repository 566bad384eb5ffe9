// Runs a TypeScript module of the user interface in Node the way the page build sees it (the
// helper scripts imported as their installed text, the same plugins), for scripts of the
// end-to-end tests that need the interface's own writers.
// Usage: node run-module.mjs <module> [arguments...]; the module reads process.argv.slice(2).
import { createServer } from "vite";

const [module_path, ...rest] = process.argv.slice(2);
process.argv = [process.argv[0], module_path, ...rest];
const server = await createServer({
  configFile: new URL("../vite.config.ts", import.meta.url).pathname,
  server: { middlewareMode: true, hmr: false, ws: false },
  appType: "custom",
  logLevel: "warn",
});
try {
  await server.ssrLoadModule(module_path);
} finally {
  await server.close();
}
