// A small WebDriver client over fetch, enough to drive the app through WebKitWebDriver.
// The driver runs in a process group of its own, and so does the app it starts: stop() ends the
// whole group and waits until it is gone. An app left behind would keep its output open and the
// test runner waiting for it.

import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { createServer } from "node:net";
import { setTimeout as delay } from "node:timers/promises";

// Every request answers or fails within these limits, so a stuck driver or app fails the test.
const requestLimitMs = 30000;
const sessionStartLimitMs = 60000;
// How long the group gets to end on SIGTERM before SIGKILL, and then to be gone.
const groupEndLimitMs = 5000;

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

async function request(base, method, path, body, limitMs = requestLimitMs) {
  const response = await fetch(base + path, {
    method,
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(limitMs),
  });
  const answer = await response.json();
  if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(answer.value)}`);
  return answer.value;
}

/** Signals every process of the group; answers false once none is left. */
function signalGroup(group, signal) {
  try {
    process.kill(-group, signal);
    return true;
  } catch {
    return false;
  }
}

async function groupGone(group, limitMs) {
  for (const until = Date.now() + limitMs; Date.now() < until; await delay(50)) {
    if (!signalGroup(group, 0)) return true;
  }
  return false;
}

/** Ends the group: SIGTERM, then SIGKILL for what is left, and waits until it is gone. */
async function endGroup(group) {
  if (!signalGroup(group, "SIGTERM")) return;
  if (await groupGone(group, groupEndLimitMs)) return;
  signalGroup(group, "SIGKILL");
  await groupGone(group, groupEndLimitMs);
}

/** Starts WebKitWebDriver and waits until it answers. */
export async function startDriver(driverBinary = "/usr/bin/WebKitWebDriver") {
  const port = await freePort();
  const child = spawn(driverBinary, [`--port=${port}`], { stdio: ["ignore", "inherit", "inherit"], detached: true });
  const group = child.pid;
  // Whatever way the test process leaves, the group goes with it.
  const killOnExit = () => signalGroup(group, "SIGKILL");
  process.on("exit", killOnExit);
  const stop = async () => {
    await endGroup(group);
    process.off("exit", killOnExit);
  };
  const base = `http://127.0.0.1:${port}`;
  for (let tries = 0; tries < 100; tries++) {
    try {
      await request(base, "GET", "/status");
      return { base, stop };
    } catch {
      await delay(100);
    }
  }
  await stop();
  throw new Error("WebKitWebDriver did not start");
}

// Whether a person sees an element: the page tests' own check (ui/pages-test/drawn-check.js), run
// on the elements a selector finds (holding a text, when given); null when one of them is drawn.
const drawnCheck = readFileSync(new URL("../../ui/pages-test/drawn-check.js", import.meta.url), "utf8");
const drawnScript = `return (${drawnCheck})(arguments[0], arguments[1]);`;

/** A session driving the application binary started with `args`. */
export async function startSession(driver, binary, args) {
  const created = await request(
    driver.base,
    "POST",
    "/session",
    { capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args } } } },
    sessionStartLimitMs,
  );
  const path = `/session/${created.sessionId}`;
  return {
    /** Runs an async script; the page calls `arguments[arguments.length - 1]` with the answer. */
    executeAsync: (script, args = []) =>
      request(driver.base, "POST", `${path}/execute/async`, { script, args }),
    execute: (script, args = []) => request(driver.base, "POST", `${path}/execute/sync`, { script, args }),
    title: () => request(driver.base, "GET", `${path}/title`),
    url: () => request(driver.base, "GET", `${path}/url`),
    rect: () => request(driver.base, "GET", `${path}/window/rect`),
    setTimeouts: (timeouts) => request(driver.base, "POST", `${path}/timeouts`, timeouts),
    /** The first element the CSS selector finds; fails when there is none. */
    find: async (selector) => {
      const found = await request(driver.base, "POST", `${path}/element`, { using: "css selector", value: selector });
      return Object.values(found)[0];
    },
    /** Why no element the selector finds (holding `text`, when given) is drawn, or null. */
    drawnProblem: (selector, text = null) =>
      request(driver.base, "POST", `${path}/execute/sync`, { script: drawnScript, args: [selector, text] }),
    click: (element) => request(driver.base, "POST", `${path}/element/${element}/click`, {}),
    /** Types into the element as a person would; "\uE007" is the Enter key. */
    type: (element, text) => request(driver.base, "POST", `${path}/element/${element}/value`, { text }),
    end: () => request(driver.base, "DELETE", path),
  };
}
