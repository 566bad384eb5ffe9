import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, afterEach, describe, expect, test } from "vitest";
import { expect_drawn } from "./drawn";
import { close_browser, dist, open_page, type FakeBackend, type Handler } from "./fake-backend";
import { state_root } from "./state-root";

afterAll(close_browser);
let backend: FakeBackend;
afterEach(() => backend?.close());

const PROJECT = { id: "aaaa0001", name: "Alpha", cards: [] };
const RELEASE = { rid: 3, currentVersion: "0.19.1", version: "0.20.0", date: "", body: "" };
const shots = join(dist, "..", "shots");

async function open_window(kind: string | null, handlers: Record<string, Handler> = {}) {
  backend = await open_page(
    "index.html",
    { "plugin:app|version": () => "0.19.1", bundle_kind: () => kind, "plugin:updater|check": () => RELEASE, ...handlers },
    state_root({ activeProjectId: PROJECT.id }, [PROJECT]),
  );
  await backend.ready;
  await backend.page.locator(".notice.update").waitFor();
  return backend.page.locator(".notice.update");
}

/** Calls the page's channel as the shell does. */
async function call_back(id: number, payload: unknown) {
  await backend.page.evaluate(([id, payload]) => (window as any).__VARNOK_BRIDGE__._callback(id, payload), [id, payload] as const);
}

describe("update notice", () => {
  test("offers the update above the tabs; the menu's check with nothing newer takes it away", { timeout: 60_000 }, async () => {
    const notice = await open_window(null);
    await expect.poll(() => notice.locator("p").textContent()).toBe("Varnok 0.20.0 is out. This is 0.19.1.");
    await expect_drawn(notice.locator("p"));
    expect(await notice.locator(".actions .install").textContent()).toBe("Update and restart");
    await mkdir(shots, { recursive: true });
    await backend.page.screenshot({ path: join(shots, "update-notice.png"), clip: { x: 0, y: 0, width: 1280, height: 260 } });

    backend.handlers["plugin:updater|check"] = () => null;
    await backend.page.locator(".app-badge .badge").dispatchEvent("mousedown");
    const menu = backend.page.locator(".app-menu");
    await menu.getByText("Check for updates…").click();
    await expect.poll(() => menu.getByText("Up to date").count()).toBe(1);
    expect(await backend.page.locator(".notice.update").count()).toBe(0);
    await expect.poll(() => menu.getByText("Check for updates…").count(), { timeout: 8_000 }).toBe(1);
  });

  test("a copy from a .deb sends the person to the maker's page", async () => {
    const opened: string[] = [];
    const notice = await open_window("deb", { "plugin:opener|open_url": ({ url }) => void opened.push(url) });
    await expect.poll(() => notice.locator("p").textContent()).toBe(
      "Varnok 0.20.0 is out. This is 0.19.1. This copy came from the .deb, so it cannot replace itself.",
    );
    expect(await notice.locator(".install").count()).toBe(0);
    expect(await notice.locator(".fix.page code").textContent()).toBe("https://varnok.dev");
    await notice.locator(".fix.page .open").click();
    await expect.poll(() => opened).toEqual(["https://varnok.dev"]);
  });

  test("Update and restart shows the download's progress, then restarts", { timeout: 60_000 }, async () => {
    let finish!: () => void;
    const notice = await open_window(null, {
      "plugin:updater|download_and_install": ({ rid }) => {
        expect(rid).toBe(RELEASE.rid);
        return new Promise<void>((resolve) => (finish = resolve));
      },
      "plugin:process|restart": () => null,
    });
    const button = notice.locator(".install");
    await button.click();
    await expect.poll(() => button.textContent()).toBe("Downloading…");
    expect(await button.isDisabled()).toBe(true);
    const channel = backend.calls.find((call) => call.cmd === "plugin:updater|download_and_install")!.args.onEvent;
    await call_back(channel, { event: "Started", data: { contentLength: 1_000_000 } });
    await call_back(channel, { event: "Progress", data: { chunkLength: 250_000 } });
    await expect.poll(() => button.textContent()).toBe("Downloading 25%");
    await call_back(channel, { event: "Finished" });
    await expect.poll(() => button.textContent()).toBe("Installing…");
    finish();
    await expect.poll(() => backend.calls.some((call) => call.cmd === "plugin:process|restart")).toBe(true);
  });
});
