import { existsSync } from "node:fs";
import { mkdir, readdir } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, describe, expect, test } from "vitest";
import { emitted, form_state, open_panel, OPENED, paste_image, said, SHOP } from "./capture-fixture";
import { expect_drawn } from "./drawn";
import { close_browser, dist, open_page, type FakeBackend } from "./fake-backend";

afterAll(close_browser);

async function shoot(backend: FakeBackend, name: string) {
  const shots = join(dist, "..", "shots");
  await mkdir(shots, { recursive: true });
  await backend.page.screenshot({ path: join(shots, `${name}.png`) });
}

const scratch = (backend: FakeBackend, card = "1a2b3c4d") => join(backend.home, ".varnok/projects", SHOP.id, "work", card, "_scratch");

async function type_card(backend: FakeBackend, title: string, details = "") {
  await backend.page.locator(".capture-title").fill(title);
  if (details) await backend.page.locator(".capture-details").fill(details);
}

describe("the capture panel's form", () => {
  test("shows the project's place, the agent and the start note, with the title focused", async () => {
    const backend = await open_panel(form_state({ slotsFree: false }));
    const page = backend.page;
    await expect_drawn(page.locator(".capture-title"));
    expect(await page.evaluate(() => document.activeElement?.className)).toBe("capture-title");
    expect(await page.locator(".capture-project select").inputValue()).toBe(SHOP.id);
    expect(await page.locator(".capture-project option").allTextContents()).toEqual(["Shop", "Blog"]);
    expect(await page.locator(".capture-bases").textContent()).toBe("· main, trunk");
    expect(await page.locator(".agent-chip").textContent()).toBe("Claude Codedefault");
    expect(await page.locator(".capture-note").textContent()).toBe("No slot · to Ready");
    expect(await page.locator(".capture-act").allTextContents()).toEqual(["Backlog Enter", "Start Shift+Enter"]);
    await type_card(backend, "Fix the login form", "It drops the password on the second try.");
    await shoot(backend, "capture-panel");
    expect(backend.problems).toEqual([]);
    await backend.close();
  });

  test.each([
    ["Enter in the title files to Backlog", ".capture-title", "Enter", false],
    ["Shift+Enter in the title starts", ".capture-title", "Shift+Enter", true],
    ["Ctrl+Enter in the details files", ".capture-details", "Control+Enter", false],
    ["Ctrl+Shift+Enter in the details starts", ".capture-details", "Control+Shift+Enter", true],
  ])("%s, with the card's body made of both fields", async (_, field, keys, start) => {
    const backend = await open_panel(form_state());
    await type_card(backend, "  Fix the login ", "The form drops\nthe password.");
    await backend.page.locator(field).press(keys);
    await expect.poll(() => emitted(backend, "varnok://panel-file")).toEqual([
      {
        taskId: "1a2b3c4d",
        projectId: SHOP.id,
        start,
        fields: {
          title: "Fix the login",
          ticket: "",
          agent: "claude",
          model: "",
          body: "Fix the login\n\nThe form drops\nthe password.",
          repos: ["api", "web"],
          baseByRepo: { api: "main", web: "trunk" },
          startsAfter: [],
        },
      },
    ]);
    // The key that files does not reach the field.
    expect(await backend.page.locator(".capture-details").inputValue()).toBe("The form drops\nthe password.");
    await backend.close();
  });

  test("Enter in the details begins a line; nothing files while the form is not ready", async () => {
    const backend = await open_panel(form_state());
    const page = backend.page;
    await page.locator(".capture-details").fill("Only details");
    await page.locator(".capture-details").press("Enter");
    expect(await page.locator(".capture-details").inputValue()).toBe("Only details\n");
    for (const title of ["", "?!", "## "]) {
      await page.locator(".capture-title").fill(title);
      await page.locator(".capture-title").press("Enter");
      expect(await page.locator(".capture-act").evaluateAll((buttons) => buttons.map((b) => (b as HTMLButtonElement).disabled))).toEqual([true, true]);
    }
    await backend.close();
    // A project without repositories is never ready, and has no bases to show.
    const bare = await open_panel(form_state({ repos: [], branchesByRepo: {} }));
    await type_card(bare, "Fix the login");
    await bare.page.locator(".capture-title").press("Enter");
    expect(await bare.page.locator(".capture-bases").textContent()).toBe("· ");
    expect(await bare.page.locator(".capture-act.primary").isDisabled()).toBe(true);
    expect(emitted(backend, "varnok://panel-file")).toEqual([]);
    expect(emitted(bare, "varnok://panel-file")).toEqual([]);
    await bare.close();
  });

  test("a filed card closes the panel and keeps its pasted image; the close follows the gone", async () => {
    const backend = await open_panel(form_state());
    await type_card(backend, "Fix the login");
    await paste_image(backend, ".capture-title");
    await expect.poll(() => backend.page.locator(".capture-attached .attached-name").count()).toBe(1);
    await backend.page.locator(".capture-act.primary").click();
    await expect.poll(() => emitted(backend, "varnok://panel-file").length).toBe(1);
    const [request] = emitted(backend, "varnok://panel-file") as { fields: { body: string; title: string } }[];
    const [image] = await readdir(scratch(backend));
    expect(request.fields.body).toBe(`Pasted image: ${join(scratch(backend), image)}\n\nFix the login`);
    expect(request.fields.title).toBe("Fix the login");
    await backend.emit("varnok://panel-wrote", {});
    await expect.poll(() => said(backend).slice(-2)).toEqual(["varnok://panel-gone", "panel_close"]);
    expect(await readdir(scratch(backend))).toEqual([image]);
    await backend.close();
  });

  test("a refusal shows word for word, keeps what was typed, and filing again sends the same card", async () => {
    const backend = await open_panel(form_state());
    const page = backend.page;
    await type_card(backend, "Fix the login", "Details");
    await page.locator(".capture-act").first().click();
    await expect.poll(() => page.locator(".capture-act").first().isDisabled()).toBe(true);
    expect(await page.locator(".capture-project select").isDisabled()).toBe(true);
    await backend.emit("varnok://panel-wrote", { error: "That project is gone, so there is nowhere to file this." });
    await expect.poll(() => page.locator(".capture-refused").textContent()).toBe("That project is gone, so there is nowhere to file this.");
    await expect_drawn(page.locator(".capture-refused"));
    expect(await page.locator(".capture-act").first().isDisabled()).toBe(false);
    expect([await page.locator(".capture-title").inputValue(), await page.locator(".capture-details").inputValue()]).toEqual(["Fix the login", "Details"]);
    await page.locator(".capture-act").first().click();
    await expect.poll(() => (emitted(backend, "varnok://panel-file") as { taskId: string }[]).map((one) => one.taskId)).toEqual(["1a2b3c4d", "1a2b3c4d"]);
    await expect.poll(() => page.locator(".capture-refused").count()).toBe(0);
    expect(said(backend)).not.toContain("panel_close");
    await backend.close();
  });

  test("Escape closes the agent menu first, then dismisses the panel, deleting its pasted images", async () => {
    const backend = await open_panel(form_state());
    const page = backend.page;
    await paste_image(backend, ".capture-details");
    await expect.poll(async () => (existsSync(scratch(backend)) ? (await readdir(scratch(backend))).length : 0)).toBe(1);
    await page.locator(".agent-chip").click();
    await expect_drawn(page.locator(".agent-menu"));
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(".agent-menu").count()).toBe(0);
    expect(said(backend)).not.toContain("varnok://panel-gone");
    await page.locator(".capture-title").press("Escape");
    // The panel may still follow its content's size while it goes; what matters is gone before close.
    const without_sizing = () => said(backend).filter((what) => what !== "panel_resize");
    await expect.poll(() => without_sizing().slice(-2)).toEqual(["varnok://panel-gone", "panel_close"]);
    expect(await readdir(scratch(backend))).toEqual([]);
    await backend.close();
  });

  test("the agent picker offers Codex's models from the open state and sends the choice", async () => {
    const backend = await open_panel(form_state({ codexModels: ["gpt-first", "gpt-late"] }));
    const page = backend.page;
    await page.locator(".agent-chip").click();
    await page.locator(".agent-menu .row", { hasText: "gpt-late" }).click();
    expect(await page.locator(".agent-chip").textContent()).toBe("Codexgpt-late");
    await type_card(backend, "Fix the login");
    await page.locator(".capture-title").press("Enter");
    await expect.poll(() => emitted(backend, "varnok://panel-file")).toMatchObject([{ fields: { agent: "codex", model: "gpt-late" } }]);
    await backend.close();
  });

  test("another project: images deleted, the typing, agent and model kept, a new card id", async () => {
    const backend = await open_panel(form_state());
    const page = backend.page;
    await type_card(backend, "Fix the login", "Details");
    await page.locator(".agent-chip").click();
    await page.locator(".agent-menu").getByRole("button", { name: "opus", exact: true }).click();
    await paste_image(backend, ".capture-title");
    await expect.poll(() => page.locator(".attached-name").count()).toBe(1);
    await page.locator(".capture-project select").selectOption(SHOP.id);
    expect(emitted(backend, "varnok://panel-project")).toEqual([]);
    await page.locator(".capture-project select").selectOption("6a0b0c0d");
    await expect.poll(() => emitted(backend, "varnok://panel-project")).toEqual(["6a0b0c0d"]);
    expect(await readdir(scratch(backend))).toEqual([]);
    // The chooser shows the project of the open state until the main window answers.
    expect(await page.locator(".capture-project select").inputValue()).toBe(SHOP.id);
    await backend.emit(
      "varnok://panel-open",
      form_state({ taskId: "9e8d7c6b", project: "Blog", projectId: "6a0b0c0d", repos: [{ name: "site", path: "/work/site", defaultBranch: "main" }], branchesByRepo: {} }),
    );
    await expect.poll(() => page.locator(".capture-bases").textContent()).toBe("· main");
    expect(await page.locator(".attached-name").count()).toBe(0);
    expect(await page.evaluate(() => document.activeElement?.className)).toBe("capture-title");
    await page.locator(".capture-title").press("Enter");
    await expect.poll(() => emitted(backend, "varnok://panel-file")).toMatchObject([
      { taskId: "9e8d7c6b", projectId: "6a0b0c0d", fields: { title: "Fix the login", body: "Fix the login\n\nDetails", agent: "claude", model: "opus", repos: ["site"] } },
    ]);
    await backend.close();
  });

  test("with one project the place is its name; a second press puts the caret back in the title", async () => {
    const backend = await open_panel(form_state({ projects: [SHOP] }));
    const page = backend.page;
    expect(await page.locator(".capture-project").count()).toBe(0);
    expect(await page.locator(".capture-where").textContent()).toBe("Shop· main, trunk");
    await type_card(backend, "Half typed", "and more");
    await page.locator(".capture-details").focus();
    await backend.emit("varnok://panel-again");
    await expect.poll(() => page.evaluate(() => document.activeElement?.className)).toBe("capture-title");
    expect(await page.locator(".capture-title").inputValue()).toBe("Half typed");
    await backend.close();
  });
});

describe("the capture panel's start", () => {
  test("a page made ahead in a hidden window says it is ready only once its window is shown with the focus", async () => {
    // The webview may call a page in a never-shown window visible; such a window never has the focus.
    const backend = await open_page("panel.html", {}, undefined, () => {
      (window as any).__shown = false;
      document.hasFocus = () => (window as any).__shown;
    });
    await backend.ready;
    await backend.page.waitForTimeout(300);
    expect(emitted(backend, "varnok://panel-ready")).toEqual([]);
    await backend.page.evaluate(() => {
      (window as any).__shown = true;
      window.dispatchEvent(new Event("focus"));
      window.dispatchEvent(new Event("focus"));
    });
    await expect.poll(() => emitted(backend, "varnok://panel-ready").length).toBe(1);
    await backend.page.waitForTimeout(100);
    expect(emitted(backend, "varnok://panel-ready")).toHaveLength(1);
    await backend.close();
  });

  test("a window the shell showed without the focus (a compositor that gives none) says it is ready, once", async () => {
    const backend = await open_page("panel.html", {}, undefined, () => {
      document.hasFocus = () => false;
    });
    await backend.ready;
    await backend.page.waitForTimeout(300);
    expect(emitted(backend, "varnok://panel-ready")).toEqual([]);
    await backend.emit("varnok://panel-shown");
    await expect.poll(() => emitted(backend, "varnok://panel-ready").length).toBe(1);
    await backend.emit("varnok://panel-shown");
    await backend.page.waitForTimeout(100);
    expect(emitted(backend, "varnok://panel-ready")).toHaveLength(1);
    await backend.close();
  });
});

describe("the capture panel's notice", () => {
  test("says there is nowhere to file; Open the board asks the main window and does nothing else", async () => {
    const backend = await open_panel({ mode: "notice" });
    const page = backend.page;
    expect(await page.locator(".capture-notice").textContent()).toBe("No project is open, so there is nowhere to file this.");
    await expect_drawn(page.locator(".capture-notice"));
    await shoot(backend, "capture-notice");
    await page.locator(".capture-foot.end button.primary", { hasText: "Open the board" }).click();
    await expect.poll(() => emitted(backend, "varnok://panel-board").length).toBe(1);
    expect(said(backend)).not.toContain("panel_close");
    await page.locator(".capture-close").click();
    await expect.poll(() => said(backend).slice(-2)).toEqual(["varnok://panel-gone", "panel_close"]);
    await backend.close();
  });
});

describe("the capture panel's size", () => {
  const resizes = (backend: FakeBackend) => backend.calls.filter((call) => call.cmd === "panel_resize").map((call) => call.args.height);
  const root_height = (backend: FakeBackend) => backend.page.locator(".capture").evaluate((root) => Math.ceil(root.getBoundingClientRect().height));

  test("follows its content until resized by hand; a one- or two-pixel change is the window's rounding", async () => {
    const backend = await open_panel(form_state());
    const page = backend.page;
    await expect.poll(() => resizes(backend).length).toBe(1);
    expect(resizes(backend)).toEqual([await root_height(backend)]);
    // The content grows: an error line appears.
    await type_card(backend, "Fix the login");
    await page.locator(".capture-title").press("Enter");
    await backend.emit("varnok://panel-wrote", { error: "Could not file the task: disk full" });
    await expect.poll(() => resizes(backend).length).toBe(2);
    expect(resizes(backend)[1]).toBe(await root_height(backend));
    const height = page.viewportSize()!.height;
    await page.setViewportSize({ width: OPENED.width + 2, height: height - 2 });
    await page.locator(".capture-refused").evaluate((line) => line.remove());
    const shrunk = await root_height(backend);
    await expect.poll(() => resizes(backend).at(-1)).toBe(shrunk);
    expect(await page.locator(".capture.sized").count()).toBe(0);
    // A drag: several resize events, one report 300 ms after the last.
    for (const width of [600, 640, 680]) await page.setViewportSize({ width, height: 400 });
    await expect.poll(() => page.locator(".capture.sized").count()).toBe(1);
    await expect.poll(() => emitted(backend, "varnok://panel-sized")).toEqual([{ width: 680, height: 400 }]);
    await page.waitForTimeout(400);
    expect(emitted(backend, "varnok://panel-sized")).toHaveLength(1);
    // Sized, the page is the window's height and stops asking for heights.
    expect(await root_height(backend)).toBe(400);
    const asked = resizes(backend).length;
    await paste_image(backend, ".capture-title");
    await expect.poll(() => page.locator(".attached-name").count()).toBe(1);
    expect(resizes(backend)).toHaveLength(asked);
    await backend.close();
  });

  test("a size past its screen is reported, and asked for, as the screen's", async () => {
    const backend = await open_panel(form_state());
    const page = backend.page;
    await expect.poll(() => resizes(backend).length).toBe(1);
    await page.setViewportSize({ width: 3000, height: 2400 });
    await expect.poll(() => emitted(backend, "varnok://panel-sized")).toEqual([{ width: 1400, height: 900 }]);
    await backend.close();
  });

  test("an open state with a size is sized at once: no height asked, the details fill the window", async () => {
    const backend = await open_panel(undefined);
    const page = backend.page;
    await page.setViewportSize({ width: 700, height: 420 });
    await backend.emit("varnok://panel-open", form_state({ size: { width: 700, height: 420 } }));
    await page.locator(".capture.sized").waitFor();
    expect(resizes(backend)).toEqual([]);
    expect(await root_height(backend)).toBe(420);
    const details = await page.locator(".capture-details").boundingBox();
    const foot = await page.locator(".capture-foot").boundingBox();
    expect(Math.round(details!.y + details!.height + 11)).toBe(Math.round(foot!.y));
    expect(details!.height).toBeGreaterThan(150);
    await backend.close();
  });
});
