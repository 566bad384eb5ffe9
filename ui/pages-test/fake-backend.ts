import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import { chromium, type Browser, type Page } from "playwright-core";
import { check_command } from "../test/fs-scopes";
import { node_bridge, type NodeBridge } from "../test/node-bridge";
import { quiet_backend } from "./quiet-backend";

/**
 * Page tests: the built pages in headless Chromium, with the shell's own bridge script and a
 * fake backend where the shell would be. Pages are served from the build output under a local
 * origin, with the policy their heads carry; nothing reaches the network.
 */

/** Where the build put the pages (the CMake build sets VARNOK_UI_DIST). */
export const dist = process.env.VARNOK_UI_DIST ?? new URL("../dist", import.meta.url).pathname;
const origin = "http://localhost";

const content_types: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
};

/** Answers a command's arguments; a thrown text becomes the command's error text. */
export type Handler = (args: Record<string, any>) => unknown;

export interface FakeBackend {
  page: Page;
  /** The application's and the facilities' commands by name. */
  handlers: Record<string, Handler>;
  calls: { cmd: string; args: Record<string, any> }[];
  /** The machine behind the page: files under a fresh temporary home, answered as the shell would. */
  machine: NodeBridge;
  home: string;
  /** Problems the page reported: console errors, failed loads, policy violations. */
  problems: string[];
  /** Resolves once the page has signalled ready. */
  ready: Promise<void>;
  /** Resolves once the page has said its first content is drawn, with the number of calls it had made by then. */
  content_drawn: Promise<number>;
  /**
   * Resolves once the page has asked nothing for `quiet_ms` and has drawn what the last answers
   * changed: the start-up's later work (the prerequisite check and its notice above the board)
   * no longer moves what a test is about to point at.
   */
  settled(quiet_ms?: number): Promise<void>;
  /** Sends a backend event; held, as the shell holds it, until the page is ready. */
  emit(name: string, payload?: unknown): Promise<void>;
  close(): Promise<void>;
}

let browser: Browser | undefined;

/**
 * A value as the shell writes it into the scripts it runs in the page: JSON with every character
 * past ASCII escaped. Handing the page a script of literals, as the shell does, costs the page
 * what the shell's delivery costs it; the driver's own passing of arguments took about twice as
 * long for a large event (256 KiB of terminal output), and text past ASCII slowed it further.
 */
function script_literal(value: unknown): string {
  // Bytes (a file facility's read) go as the shell sends them: an array of numbers.
  const as_shell_sends = (_key: string, field: unknown) => (field instanceof Uint8Array ? Array.from(field) : field);
  return JSON.stringify(value, as_shell_sends).replace(/[\u0080-\uffff]/g, (char) => `\\u${char.charCodeAt(0).toString(16).padStart(4, "0")}`);
}

async function shared_browser(): Promise<Browser> {
  browser ??= await chromium.launch({ executablePath: "/usr/lib/chromium/chromium", headless: true });
  return browser;
}

export async function close_browser(): Promise<void> {
  await browser?.close();
  browser = undefined;
}

/**
 * Opens "index.html" or "panel.html" behind a fake backend: the given handlers first, then a
 * quiet session host with nothing running, then the file and path facilities over a fresh home,
 * which `prepare` fills before the page loads.
 */
export async function open_page(
  name: string,
  handlers: Record<string, Handler> = {},
  prepare?: (home: string) => Promise<void>,
  /** Runs in the page before any of its own scripts (instruments for the benchmarks). */
  init?: () => void,
  /** Changes the page's HTML as the shell serves it. */
  served_html?: (html: string) => string,
): Promise<FakeBackend> {
  const home = await mkdtemp(join(tmpdir(), "varnok-page-"));
  await prepare?.(home);
  const machine = node_bridge(home);
  machine.window = name === "panel.html" ? "panel" : "main";
  Object.assign(machine.commands, quiet_backend());
  // The machine's watches call the page's functions, as the shell does.
  machine.call_back = (id, payload) => void run_script(`window.__VARNOK_BRIDGE__._callback(${id},${script_literal(payload)});`).catch(() => undefined);
  const context = await (await shared_browser()).newContext();
  const page = await context.newPage();
  const devtools = await context.newCDPSession(page);
  const bridge_script = await readFile(join(dist, "varnok-bridge.js"), "utf8");
  let mark_ready!: () => void;
  let mark_drawn!: (calls: number) => void;
  let is_ready = false;
  const held: [string, unknown][] = [];
  let answering = 0;

  const backend: FakeBackend = {
    page,
    handlers,
    machine,
    home,
    calls: [],
    problems: [],
    ready: new Promise<void>((resolve) => (mark_ready = resolve)),
    content_drawn: new Promise<number>((resolve) => (mark_drawn = resolve)),
    async settled(quiet_ms = 250) {
      let seen = -1;
      let quiet_since = Date.now();
      while (answering > 0 || seen !== backend.calls.length || Date.now() - quiet_since < quiet_ms) {
        if (answering > 0 || seen !== backend.calls.length) quiet_since = Date.now();
        seen = backend.calls.length;
        await new Promise((resolve) => setTimeout(resolve, 25));
      }
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    },
    async emit(event, payload = null) {
      held.push([event, payload]);
      if (is_ready) await deliver();
    },
    close: async () => {
      await context.close();
      // A call the page made before it closed can still be writing: the removal tries again.
      await rm(home, { recursive: true, force: true, maxRetries: 10 });
    },
  };

  /** Runs a script in the page as the shell does (events and replies alike, so they keep their order). */
  async function run_script(script: string) {
    const { exceptionDetails } = await devtools.send("Runtime.evaluate", { expression: script });
    if (exceptionDetails) throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
  }

  async function deliver() {
    const batch = held.splice(0);
    if (batch.length) await run_script(`window.__VARNOK_BRIDGE__._events(${script_literal(batch)});`);
  }

  async function answer(id: number, cmd: string, args: Record<string, any>) {
    backend.calls.push({ cmd, args });
    answering += 1;
    let ok = true;
    let value: unknown;
    try {
      // The shell's permission check comes before any command, a test's own handlers included.
      check_command(machine.window, cmd, args);
      const handler = backend.handlers[cmd];
      value = (await (handler ? handler(args) : machine.invoke(cmd, args))) ?? null;
    } catch (error) {
      ok = false;
      value = error instanceof Error ? error.message : String(error);
    }
    try {
      await run_script(`window.__VARNOK_BRIDGE__._reply(${id},${ok},${script_literal(value)});`);
    } finally {
      answering -= 1;
    }
  }

  // Where the shell's own listener sits, a binding to this process.
  await page.exposeBinding("__varnokFakeShell", async (_source, text: string) => {
    const message = JSON.parse(text);
    if (message.kind === "ready") {
      is_ready = true;
      mark_ready();
      await deliver();
    } else if (message.kind === "invoke") {
      await answer(message.id, message.cmd, message.args);
    } else if (message.kind === "drawn") {
      mark_drawn(backend.calls.length);
    }
  });
  await page.addInitScript(bridge_script);
  if (init) await page.addInitScript(init);
  await page.addInitScript(() => {
    document.addEventListener("varnok:post", (event) => (window as any).__varnokFakeShell((event as CustomEvent).detail));
  });

  page.on("console", (message) => message.type() === "error" && backend.problems.push(message.text()));
  page.on("pageerror", (error) => backend.problems.push(error.message));
  page.on("requestfailed", (request) => backend.problems.push(`failed: ${request.url()}`));
  await page.route(`${origin}/**`, async (route) => {
    const path = normalize(decodeURIComponent(new URL(route.request().url()).pathname));
    try {
      let body = await readFile(join(dist, path));
      if (served_html && extname(path) === ".html") body = Buffer.from(served_html(body.toString("utf8")));
      await route.fulfill({ body, contentType: content_types[extname(path)] ?? "application/octet-stream" });
    } catch {
      await route.fulfill({ status: 404, body: "" });
    }
  });
  await page.route((url) => !url.href.startsWith(origin), (route) => {
    backend.problems.push(`network: ${route.request().url()}`);
    return route.abort();
  });
  await page.goto(`${origin}/${name}`);
  return backend;
}
