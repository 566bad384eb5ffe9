// End to end: the real application under WebKitWebDriver, its page calling real commands.
// Run on a display with a session bus: on_virtual_display.sh node --test app.e2e.mjs
// The application binary comes from VARNOK_BINARY, the version it reports from VARNOK_VERSION.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { startDriver, startSession } from "./webdriver.mjs";

const binary = process.env.VARNOK_BINARY;
const version = process.env.VARNOK_VERSION;
const sandbox = mkdtempSync(join(tmpdir(), "varnok-e2e-"));
process.env.HOME = join(sandbox, "home");
process.env.VARNOK_HOME = join(sandbox, "state");

let driver;
let app;

// Calls a command through the page's own bridge and answers {ok} or {error}.
const invokeScript = `
  const [cmd, args, done] = arguments;
  window.__VARNOK_BRIDGE__.invoke(cmd, args).then(
    (ok) => done({ ok: ok === undefined ? null : ok }),
    (error) => done({ error: String(error) }));`;

before(async () => {
  assert.ok(binary, "VARNOK_BINARY names the application");
  assert.ok(version, "VARNOK_VERSION holds the version it reports");
  driver = await startDriver();
  app = await startSession(driver, binary, ["--automation"]);
  await app.setTimeouts({ script: 20000 });
  // The page has mounted its root (and so signalled ready): without a project, the start screen.
  await app.executeAsync(`
    const done = arguments[0];
    const poll = () => document.querySelector(".start h1") ? done(true) : setTimeout(poll, 50);
    poll();`);
});

after(async () => {
  try {
    // Closing the main window only hides it, so the driver reports it gone.
    await app?.end().catch(() => {});
  } finally {
    // Ends the driver and the app it started, whether or not the driver did, before their files go.
    await driver?.stop();
    rmSync(sandbox, { recursive: true, force: true, maxRetries: 5 });
  }
});

test("the main window shows the embedded page at its configured size", async () => {
  assert.equal(await app.url(), "varnok://localhost/index.html");
  assert.equal(await app.title(), "Varnok");
  const rect = await app.rect();
  assert.deepEqual([rect.width, rect.height], [1280, 820]);
});

test("the page calls real commands through the bridge", async () => {
  const os = await app.executeAsync(invokeScript, ["machine_os", {}]);
  assert.equal(typeof os.ok.name, "string");
  assert.equal(os.ok.arch, process.arch === "x64" ? "x86_64" : process.arch);
  assert.deepEqual(await app.executeAsync(invokeScript, ["plugin:app|version", {}]), { ok: version });
  assert.deepEqual(await app.executeAsync(invokeScript, ["plugin:window|start_dragging", {}]), {
    error: "Command plugin:window|start_dragging not allowed by ACL",
  });
  assert.deepEqual(await app.executeAsync(invokeScript, ["plugin:fs|read_text_file", { path: "/etc/hostname" }]), {
    error: "forbidden path: /etc/hostname",
  });
  assert.deepEqual(await app.executeAsync(invokeScript, ["plugin:opener|open_url", { url: "file:///etc/passwd" }]), {
    error: "Not allowed to open url file:///etc/passwd",
  });
});

test("an event emitted by the page comes back through the backend", async () => {
  const heard = await app.executeAsync(`
    const done = arguments[0];
    const stop = window.__VARNOK_BRIDGE__.listen("e2e-ping", (event) => { stop(); done(event.payload); });
    window.__VARNOK_BRIDGE__.invoke("plugin:event|emit", { event: "e2e-ping", payload: { n: 1 } });`);
  assert.deepEqual(heard, { n: 1 });
});

test("the page zooms its own view", async () => {
  const widths = await app.executeAsync(`
    const [invoke, done] = [window.__VARNOK_BRIDGE__.invoke, arguments[0]];
    const before = window.innerWidth;
    invoke("plugin:webview|set_webview_zoom", { value: 2 })
      .then(() => new Promise((resolve) => setTimeout(resolve, 100)))
      .then(() => {
        const zoomed = window.innerWidth;
        return invoke("plugin:webview|set_webview_zoom", { value: 1 }).then(() => done([before, zoomed]));
      });`);
  assert.deepEqual(widths, [1280, 640]);
});

test("inline scripts do not run under the page's policy", async () => {
  const ran = await app.executeAsync(`
    const done = arguments[0];
    window.__inlineRan = false;
    const script = document.createElement("script");
    script.textContent = "window.__inlineRan = true";
    document.body.append(script);
    setTimeout(() => done(window.__inlineRan), 100);`);
  assert.equal(ran, false);
});

test("the window stays on its own origin; other addresses are not loaded", async () => {
  await app.execute(`location.href = "https://example.com/"`);
  await app.executeAsync(`setTimeout(arguments[0], 300)`);
  assert.equal(await app.url(), "varnok://localhost/index.html");
});

test("a frame, even of our own origin, has no bridge and cannot call through the page's", async () => {
  const outcome = await app.executeAsync(`
    const done = arguments[0];
    let heard = false;
    const stop = window.__VARNOK_BRIDGE__.listen("from-frame", () => { heard = true; });
    const frame = document.createElement("iframe");
    frame.src = "/panel.html";
    document.body.append(frame);
    setTimeout(() => {
      const message = { kind: "invoke", id: 1, cmd: "plugin:event|emit", args: { event: "from-frame" } };
      frame.contentDocument.dispatchEvent(new CustomEvent("varnok:post", { detail: JSON.stringify(message) }));
      setTimeout(() => {
        const bridge = typeof frame.contentWindow.__VARNOK_BRIDGE__;
        stop();
        frame.remove();
        done({ bridge, heard });
      }, 300);
    }, 500);`);
  assert.deepEqual(outcome, { bridge: "undefined", heard: false });
});

test("the legal dialog's frame runs no script, switches documents by its links and stays in the legal folder", async () => {
  const outcome = await app.executeAsync(`
    const done = arguments[0];
    const frame = () => document.querySelector(".legal-frame");
    const framed = () => frame() && frame().contentDocument;
    const settle = (test, then) => { const poll = () => test() ? setTimeout(then, 100) : setTimeout(poll, 50); poll(); };
    const ready = () => framed() && framed().location.pathname.startsWith("/legal/") && framed().readyState === "complete";
    const tab = () => document.querySelector(".legal-dialog .tabs [aria-current=page]").textContent;
    window.dispatchEvent(new CustomEvent("varnok-legal", { detail: "terms" }));
    settle(ready, () => {
      const page = framed();
      const script = page.createElement("script");
      script.textContent = "document.title = 'ran'";
      page.body.append(script);
      page.body.insertAdjacentHTML("beforeend", '<a id="out" href="/index.html">out</a>');
      page.getElementById("out").click();
      setTimeout(() => {
        const stayed = framed().location.pathname;
        const ran = framed().title === "ran";
        framed().querySelector('a[href="privacy.html"]').click();
        settle(() => ready() && framed().location.pathname === "/legal/privacy.html", () => {
          done({ ran, stayed, tab: tab(), sandbox: frame().getAttribute("sandbox") });
        });
      }, 300);
    });`);
  assert.deepEqual(outcome, { ran: false, stayed: "/legal/terms.html", tab: "Privacy", sandbox: "allow-same-origin allow-scripts" });
  assert.equal(await app.drawnProblem(".legal-frame"), null);
  await app.execute(`document.querySelector(".legal-dialog").close()`);
});

test("the capture shortcut pressed on the keyboard reaches the page until it is given up", async () => {
  await app.executeAsync(`
    const done = arguments[0];
    const bridge = window.__VARNOK_BRIDGE__;
    window.__presses = [];
    const handler = bridge.callback((event) => window.__presses.push(event));
    bridge.invoke("plugin:global-shortcut|register", { shortcuts: ["CommandOrControl+Alt+Shift+N"], handler }).then(done);`);
  execFileSync("xdotool", ["key", "ctrl+alt+shift+n"]);
  const presses = await app.executeAsync(`
    const done = arguments[0];
    const poll = () => window.__presses.length >= 2 ? done(window.__presses) : setTimeout(poll, 50);
    poll();`);
  assert.deepEqual(presses, [
    { shortcut: "CommandOrControl+Alt+Shift+N", state: "Pressed" },
    { shortcut: "CommandOrControl+Alt+Shift+N", state: "Released" },
  ]);

  await app.executeAsync(invokeScript, ["plugin:global-shortcut|unregister", { shortcuts: ["CommandOrControl+Alt+Shift+N"] }]);
  execFileSync("xdotool", ["key", "ctrl+alt+shift+n"]);
  const after = await app.executeAsync(`setTimeout(() => arguments[0](window.__presses.length), 300)`);
  assert.equal(after, 2);
});
