import { afterAll, afterEach, describe, expect, test } from "vitest";
import { expect_drawn } from "./drawn";
import { close_browser, open_page, type FakeBackend, type Handler } from "./fake-backend";
import { count_redraws, redrawn } from "./redrawn";
import { read_json, state_path, state_root } from "./state-root";

afterAll(close_browser);
let backend: FakeBackend;
afterEach(() => backend?.close());

const PROJECT = { id: "aaaa0001", name: "Alpha", cards: [] };

async function open_menu(settings: Record<string, unknown>, handlers: Record<string, Handler> = {}) {
  backend = await open_page("index.html", { "plugin:app|version": () => "0.19.1", ...handlers }, state_root(settings, [PROJECT]));
  await backend.ready;
  const { page } = backend;
  await page.locator(".project-tab.on").waitFor();
  // The tab is drawn before the start-up reads what the menu shows (the version): the menu opens once those are in.
  await backend.settled();
  await page.locator(".app-badge .badge").dispatchEvent("mousedown");
  return page.locator(".app-menu");
}

const rows = async (menu: ReturnType<FakeBackend["page"]["locator"]>) =>
  menu.locator(".row").evaluateAll((buttons) =>
    buttons.map((row) => ({
      name: row.querySelector(".menu-name")?.textContent,
      ticked: row.querySelector(".tick svg") !== null,
      shortcut: row.querySelector(".menu-shortcut")?.textContent ?? null,
    })),
  );
const stored = async () => read_json(state_path(backend.home, "active.json"));

describe("application menu", () => {
  test("shows its rows with their ticks and the capture shortcut in symbols", async () => {
    const menu = await open_menu({ activeProjectId: "aaaa0001" });
    await expect_drawn(menu.locator(".menu-head"));
    // The version is asked once the first board is drawn: it may come after the menu opens.
    await expect.poll(() => menu.locator(".menu-head").textContent()).toBe("Varnokv0.19.1");
    await expect.poll(() => rows(menu)).toEqual([
      { name: "Notify when a card needs you", ticked: true, shortcut: null },
      { name: "File a task from anywhere", ticked: true, shortcut: "Ctrl+Alt+Shift+N" },
      { name: "Check for updates…", ticked: false, shortcut: null },
      { name: "Legal information", ticked: false, shortcut: null },
      { name: "Send feedback…", ticked: false, shortcut: null },
    ]);
  });

  test("draws the capture row whole, its shortcut beside its name", async () => {
    const menu = await open_menu({ activeProjectId: "aaaa0001" });
    const row = menu.locator(".row", { hasText: "File a task from anywhere" });
    await expect_drawn(row.locator(".menu-name"));
    await expect_drawn(row.locator(".menu-shortcut"));
    const [name, shortcut] = await Promise.all([row.locator(".menu-name").boundingBox(), row.locator(".menu-shortcut").boundingBox()]);
    expect(name!.x + name!.width).toBeLessThanOrEqual(shortcut!.x);
    expect(await row.evaluate((element) => Array.from(element.children).every((part) => part.scrollWidth <= part.clientWidth + 1))).toBe(true);
  });

  test("toggles store their setting first; turning the shortcut on again stores the default accelerator", async () => {
    const menu = await open_menu({ activeProjectId: "aaaa0001", notify: true, fileAnywhere: "Control+Shift+K" });
    await expect.poll(async () => (await rows(menu))[1].shortcut).toBe("Ctrl+Shift+K");
    await menu.getByText("Notify when a card needs you").click();
    await expect.poll(async () => (await stored()).notify).toBe(false);
    await menu.getByText("File a task from anywhere").click();
    await expect.poll(async () => (await stored()).fileAnywhere).toBe("");
    await expect.poll(async () => (await rows(menu))[1]).toEqual({ name: "File a task from anywhere", ticked: false, shortcut: "Ctrl+Alt+Shift+N" });
    await menu.getByText("File a task from anywhere").click();
    await expect.poll(async () => (await stored()).fileAnywhere).toBe("CommandOrControl+Alt+Shift+N");
    expect((await rows(menu))[0].ticked).toBe(false);
    expect(await menu.isVisible()).toBe(true);
  });

  test("a failed write keeps the old value and says so", async () => {
    const menu = await open_menu({ activeProjectId: "aaaa0001" });
    await expect.poll(async () => (await rows(menu))[0].ticked).toBe(true);
    // Only the write that turns notifications off fails.
    backend.machine.fail = (cmd, args) =>
      cmd === "plugin:fs|replace_text_file" && String(args.path).includes("active.json") && String(args.data).includes('"notify": false') ? "disk full" : undefined;
    await menu.getByText("Notify when a card needs you").click();
    await expect.poll(() => backend.page.locator(".error-line pre").allTextContents()).toEqual(["Could not save the notification setting: disk full"]);
    expect((await rows(menu))[0].ticked).toBe(true);
  });

  test("opens and closes without drawing the board again", async () => {
    const cards = [{ id: "b0000001", title: "Write the changelog" }, { id: "b0000002", title: "Tidy the README", column: "development" }];
    backend = await open_page("index.html", { "plugin:app|version": () => "0.19.1" }, state_root({ activeProjectId: "aaaa0001" }, [{ ...PROJECT, cards }]), count_redraws);
    const { page } = backend;
    await page.locator('[data-card="b0000002"]').waitFor();
    await backend.settled();
    await redrawn(page);
    const board_parts = (drawn: Record<string, number>) => Object.keys(drawn).filter((name) => /^(split|board-|column|card)/.test(name));

    await page.locator(".app-badge .badge").dispatchEvent("mousedown");
    await expect_drawn(page.locator(".app-menu .menu-head"));
    expect(board_parts(await redrawn(page))).toEqual([]);
    await page.mouse.click(600, 400);
    await expect.poll(() => page.locator(".app-menu").count()).toBe(0);
    expect(board_parts(await redrawn(page))).toEqual([]);
  });

  test("closes on a mousedown elsewhere, not on Escape", async () => {
    const menu = await open_menu({ activeProjectId: "aaaa0001" });
    await backend.page.keyboard.press("Escape");
    await expect_drawn(menu.locator(".menu-head"));
    await backend.page.mouse.click(600, 400);
    await expect.poll(() => menu.count()).toBe(0);
  });

  test.each([
    ["a packaged build", { name: "Debian GNU/Linux", version: "12", arch: "x86_64" }, "deb", "Debian GNU/Linux 12 (x86_64)", "deb"],
    ["failed queries", null, null, "unknown", "unbundled"],
  ])("feedback from %s opens a mail with the version, system and install", async (_name, os, kind, system, install) => {
    const opened: string[] = [];
    const menu = await open_menu(
      { activeProjectId: "aaaa0001" },
      {
        machine_os: () => {
          if (os === null) throw "no answer";
          return os;
        },
        bundle_kind: () => kind,
        "plugin:opener|open_url": (args) => void opened.push(args.url),
      },
    );
    await menu.getByText("Send feedback…").click();
    await expect.poll(() => opened.length).toBe(1);
    const mail = new URL(opened[0]);
    expect(mail.protocol + mail.pathname).toBe("mailto:support@varnok.dev");
    expect(mail.searchParams.get("subject")).toBe("Varnok feedback");
    expect(mail.searchParams.get("body")).toBe(`What happened?\r\n\r\nVersion: 0.19.1\r\nSystem: ${system}\r\nInstall: ${install}`);
    expect(opened[0]).toContain("subject=Varnok%20feedback&body=What%20happened%3F%0D%0A");
    expect(await menu.count()).toBe(0);
  });

  test.each([
    [
      "lets no app take the shortcut",
      "this desktop lets no app take a key combination",
      "This desktop lets no app take that key combination.",
      "This desktop lets no app take Ctrl+Alt+Shift+N for filing a task from anywhere.",
    ],
    [
      "refused it",
      "the desktop portal refused it",
      "The desktop refused that key combination.",
      "The desktop refused Ctrl+Alt+Shift+N for filing a task from anywhere.",
    ],
    [
      "had its dialog cancelled",
      "it was cancelled in the desktop's dialog",
      "Binding that key combination was cancelled in the desktop's dialog.",
      "Binding Ctrl+Alt+Shift+N for filing a task from anywhere was cancelled in the desktop's dialog.",
    ],
  ])("where the desktop %s, says so in an error line and under the shortcut's row with the command to bind, drawn whole", async (_, refusal, noted, line) => {
    const menu = await open_menu(
      { activeProjectId: "aaaa0001" },
      {
        "plugin:global-shortcut|register": () => {
          throw refusal;
        },
        mcp_server: () => "/home/ann/My Apps/varnok-0.19.1/varnok",
      },
    );
    const command = "'/home/ann/My Apps/varnok-0.19.1/varnok' --capture";
    const note = menu.locator(".capture-command");
    await expect_drawn(note.locator("code"));
    expect(await note.textContent()).toBe(`${noted} To file a task from anywhere, bind this command to a key in the desktop's keyboard settings: ${command}`);
    expect(await note.locator("code").textContent()).toBe(command);
    expect(await note.evaluate((element) => element.scrollWidth <= element.clientWidth + 1)).toBe(true);
    const error = backend.page.locator(".error-line pre");
    await expect_drawn(error);
    expect(await error.allTextContents()).toEqual([`${line} To file one from anywhere, bind the command ${command} to a key in the desktop's keyboard settings.`]);
  });

  test("a shortcut the desktop takes on a later try drops the command to bind", async () => {
    let refusals = 1;
    const menu = await open_menu(
      { activeProjectId: "aaaa0001" },
      {
        "plugin:global-shortcut|register": () => {
          if (refusals-- > 0) throw "it was cancelled in the desktop's dialog";
        },
        "plugin:global-shortcut|unregister": () => null,
        mcp_server: () => "/usr/lib/varnok/varnok",
      },
    );
    await expect_drawn(menu.locator(".capture-command"));
    const row = menu.locator(".menu-name", { hasText: "File a task from anywhere" });
    await row.click();
    await expect.poll(async () => (await rows(menu))[1].ticked).toBe(false);
    await row.click();
    await expect.poll(() => menu.locator(".capture-command").count()).toBe(0);
    expect((await rows(menu))[1].ticked).toBe(true);
  });
});
