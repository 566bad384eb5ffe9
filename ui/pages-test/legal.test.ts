import { readFile, readdir } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, afterEach, describe, expect, test } from "vitest";
import { expect_drawn } from "./drawn";
import { close_browser, dist, open_page, type FakeBackend } from "./fake-backend";
import { state_root } from "./state-root";

afterAll(close_browser);
let backend: FakeBackend;
afterEach(() => backend?.close());

const opened: string[] = [];

async function open_legal(detail: string) {
  opened.length = 0;
  backend = await open_page(
    "index.html",
    { "plugin:opener|open_url": (args) => void opened.push(args.url) },
    state_root({ activeProjectId: "aaaa0001" }, [{ id: "aaaa0001", name: "Alpha", cards: [] }]),
  );
  await backend.ready;
  await backend.page.evaluate((id) => window.dispatchEvent(new CustomEvent("varnok-legal", { detail: id })), detail);
  return backend.page;
}

/** The shown tab, the frame's page and its title. */
async function shown(page: FakeBackend["page"]) {
  return page.evaluate(() => {
    const frame = document.querySelector<HTMLIFrameElement>(".legal-frame");
    return {
      open: document.querySelector<HTMLDialogElement>(".legal-dialog")!.open,
      tab: document.querySelector(".legal-dialog .tabs [aria-current=page]")?.textContent ?? null,
      page: frame?.contentDocument?.location.pathname ?? null,
      heading: frame?.contentDocument?.querySelector("h1")?.textContent ?? null,
    };
  });
}

/** Waits until the frame's page has loaded whole (the dialog looks at its links from then on). */
async function loaded(page: FakeBackend["page"]) {
  const state = () =>
    page.evaluate(() => {
      const framed = document.querySelector<HTMLIFrameElement>(".legal-frame")?.contentDocument;
      return framed?.location.pathname.startsWith("/legal/") && framed.body !== null ? framed.readyState : "not yet";
    });
  await expect.poll(state).toBe("complete");
  await page.waitForTimeout(50);
}

/** Clicks a link inside the frame's page (a new one when `href` is given) as the person would. */
async function click_link(page: FakeBackend["page"], selector: string, href?: string) {
  await loaded(page);
  await page.evaluate(
    ([selector, href]) => {
      const document_in_frame = document.querySelector<HTMLIFrameElement>(".legal-frame")!.contentDocument!;
      if (href) document_in_frame.body.insertAdjacentHTML("beforeend", `<a id="added" href="${href}"><span>out</span></a>`);
      document_in_frame.querySelector<HTMLElement>(selector)!.click();
    },
    [selector, href ?? ""],
  );
}

describe("legal dialog", () => {
  test("opens on the document asked for, in a frame that keeps only its own origin", async () => {
    const page = await open_legal("privacy");
    await expect.poll(() => shown(page)).toEqual({ open: true, tab: "Privacy", page: "/legal/privacy.html", heading: "Privacy statement" });
    await expect_drawn(page.locator(".legal-frame"));
    expect(await page.locator(".legal-frame").getAttribute("sandbox")).toBe("allow-same-origin allow-scripts");
    expect(await page.locator(".legal-frame").getAttribute("title")).toBe("Privacy");
    expect(await page.evaluate(() => document.activeElement?.className)).toBe("close");
    await expect_drawn(page.locator(".legal-dialog"));
    const box = (await page.locator(".legal-dialog").boundingBox())!;
    const window_size = page.viewportSize()!;
    expect([Math.round(box.x * 2 + box.width), Math.round(box.y * 2 + box.height)]).toEqual([window_size.width, window_size.height]);
    await loaded(page);
    expect(backend.problems).toEqual([]);
    await page.getByRole("button", { name: "Third-party notices" }).click();
    await expect.poll(async () => (await shown(page)).heading).toBe("Third-party notices");
    await page.keyboard.press("Escape");
    await expect.poll(async () => (await shown(page)).open).toBe(false);
  });

  test("a detail that names no document opens nothing", async () => {
    const page = await open_legal("cookies");
    await page.waitForTimeout(300);
    expect((await shown(page)).open).toBe(false);
  });

  test.each([
    ["a sibling document switches the tab", 'a[href="privacy.html"]', undefined, { tab: "Privacy", page: "/legal/privacy.html" }, []],
    ["another page of the folder opens in the frame", 'a[href="versions.html"]', undefined, { tab: "Terms & EULA", page: "/legal/versions.html" }, []],
    ["a mail address goes to the system", 'a[href^="mailto:"]', undefined, { tab: "Terms & EULA", page: "/legal/terms.html" }, ["mailto:support@varnok.dev"]],
    ["a web address goes to the system", "#added span", "https://example.com/x", { tab: "Terms & EULA", page: "/legal/terms.html" }, ["https://example.com/x"]],
    ["a page outside the folder is not followed", "#added", "../index.html", { tab: "Terms & EULA", page: "/legal/terms.html" }, []],
  ])("in a page, %s", async (_name, selector, href, after, urls) => {
    const page = await open_legal("terms");
    await expect.poll(async () => (await shown(page)).heading).toBe("Terms of use and end-user licence agreement");
    await click_link(page, selector, href);
    await page.waitForTimeout(300);
    await expect.poll(async () => {
      const { tab, page: path } = await shown(page);
      return { tab, page: path };
    }).toEqual(after);
    expect(opened).toEqual(urls);
  });

  test("a script put into a page does not run", async () => {
    const page = await open_legal("terms");
    await loaded(page);
    const ran = await page.evaluate(async () => {
      const framed = document.querySelector<HTMLIFrameElement>(".legal-frame")!.contentDocument!;
      const script = framed.createElement("script");
      script.textContent = "document.title = 'ran'";
      framed.body.append(script);
      await new Promise((resolve) => setTimeout(resolve, 100));
      return framed.title === "ran";
    });
    expect(ran).toBe(false);
  });
});

describe("the legal folder of the build", () => {
  test("holds the fonts, their licences and the licence texts of the bundled packages at their locked versions", async () => {
    const folder = join(dist, "legal");
    expect((await readdir(join(folder, "fonts"))).sort()).toEqual([
      "jetbrains-mono-cyrillic-ext.woff2",
      "jetbrains-mono-cyrillic.woff2",
      "jetbrains-mono-greek.woff2",
      "jetbrains-mono-latin-ext.woff2",
      "jetbrains-mono-latin.woff2",
      "jetbrains-mono-vietnamese.woff2",
      "space-grotesk-latin-ext.woff2",
      "space-grotesk-latin.woff2",
      "space-grotesk-vietnamese.woff2",
    ]);
    for (const licence of ["SpaceGrotesk-OFL.txt", "JetBrainsMono-OFL.txt", "Noto-OFL.txt"]) {
      expect(await readFile(join(folder, licence), "utf8")).toContain("SIL OPEN FONT LICENSE Version 1.1");
    }
    expect(await readFile(join(folder, "DejaVu-LICENSE.txt"), "utf8")).toContain("Bitstream Vera Fonts Copyright");
    const lock = JSON.parse(await readFile(new URL("../package-lock.json", import.meta.url), "utf8"));
    const notices = await readFile(join(folder, "third-party.txt"), "utf8");
    for (const name of ["react", "react-dom", "lucide-react"]) {
      expect(notices).toContain(`\n${name} ${lock.packages[`node_modules/${name}`].version} (npm)\n`);
    }
    expect(notices).not.toMatch(/\n(vite|vitest|typescript|playwright-core) /);
    expect(notices).toContain("Permission is hereby granted, free of charge");
  });
});
