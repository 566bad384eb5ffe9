import { afterAll, describe, expect, test } from "vitest";
import { close_browser, open_page } from "./fake-backend";

afterAll(close_browser);

describe.each(["index.html", "panel.html"])("%s", (name) => {
  test("loads under its policy, fetches nothing from the network and signals ready", async () => {
    const backend = await open_page(name);
    await backend.ready;
    expect(backend.problems).toEqual([]);
    const policy = await backend.page.locator('meta[http-equiv="Content-Security-Policy"]').getAttribute("content");
    expect(policy).toContain("script-src 'self'");
    await backend.close();
  });
});

test("the main page mounts its root with the interface face", async () => {
  const backend = await open_page("index.html");
  await backend.ready;
  await expect.poll(() => backend.page.locator(".start h1").textContent()).toBe("Varnok");
  const face = await backend.page.evaluate(async () => {
    await document.fonts.ready;
    const faces: FontFace[] = [];
    document.fonts.forEach((face) => faces.push(face));
    return faces.some((face) => face.family.includes("Space Grotesk") && face.status === "loaded");
  });
  expect(face).toBe(true);
  await backend.close();
});

test("calls reach the backend and come back as values or error texts", async () => {
  const backend = await open_page("index.html", {
    machine_os: () => ({ name: "Debian", version: "12", arch: "x86_64" }),
    git_run: () => {
      throw "not a git repository";
    },
  });
  await backend.ready;
  const answers = await backend.page.evaluate(async () => {
    const bridge = (window as any).__VARNOK_BRIDGE__;
    const os = await bridge.invoke("machine_os", {});
    const refused = await bridge.invoke("git_run", { repo: "/r", args: [] }).catch((error: unknown) => String(error));
    return { os, refused };
  });
  expect(answers).toEqual({ os: { name: "Debian", version: "12", arch: "x86_64" }, refused: "not a git repository" });
  const asked = backend.calls.filter((call) => call.cmd === "machine_os" || call.args.repo === "/r");
  expect(asked.map((call) => call.cmd)).toEqual(["machine_os", "git_run"]);
  await backend.close();
});

test("events reach the page's listeners in order", async () => {
  const backend = await open_page("index.html");
  await backend.ready;
  await backend.page.evaluate(() => {
    (window as any).heard = [];
    (window as any).__VARNOK_BRIDGE__.listen("turns", (event: any) => (window as any).heard.push(event.payload));
  });
  await backend.emit("turns", [1]);
  await backend.emit("other", "ignored");
  await backend.emit("turns", [2]);
  expect(await backend.page.evaluate(() => (window as any).heard)).toEqual([[1], [2]]);
  await backend.close();
});

test("an inline script injected into the page does not run", async () => {
  const backend = await open_page("index.html");
  await backend.ready;
  const ran = await backend.page.evaluate(async () => {
    const script = document.createElement("script");
    script.textContent = "window.inlineRan = true";
    document.body.append(script);
    await new Promise((resolve) => setTimeout(resolve, 50));
    return (window as any).inlineRan === true;
  });
  expect(ran).toBe(false);
  await backend.close();
});
