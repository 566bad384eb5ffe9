// A small WebDriver client over fetch, enough to drive the app through WebKitWebDriver.

import { spawn } from "node:child_process";
import { createServer } from "node:net";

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

async function request(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await response.json();
  if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(answer.value)}`);
  return answer.value;
}

/** Starts WebKitWebDriver and waits until it answers. */
export async function startDriver(driverBinary = "/usr/bin/WebKitWebDriver") {
  const port = await freePort();
  const process = spawn(driverBinary, [`--port=${port}`], { stdio: ["ignore", "inherit", "inherit"] });
  const base = `http://127.0.0.1:${port}`;
  for (let tries = 0; tries < 100; tries++) {
    try {
      await request(base, "GET", "/status");
      return { base, stop: () => process.kill("SIGTERM") };
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  process.kill("SIGKILL");
  throw new Error("WebKitWebDriver did not start");
}

/** A session driving the application binary started with `args`. */
export async function startSession(driver, binary, args) {
  const created = await request(driver.base, "POST", "/session", {
    capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args } } },
  });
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
    click: (element) => request(driver.base, "POST", `${path}/element/${element}/click`, {}),
    /** Types into the element as a person would; "\uE007" is the Enter key. */
    type: (element, text) => request(driver.base, "POST", `${path}/element/${element}/value`, { text }),
    end: () => request(driver.base, "DELETE", path),
  };
}
