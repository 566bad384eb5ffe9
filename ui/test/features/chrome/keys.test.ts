import { describe, expect, it } from "vitest";
import { key_intent, type KeyContext, type KeyFacts, type KeyIntent } from "../../../src/features/chrome/keys";

const context: KeyContext = { open_tabs: ["p1", "p2", "gone"], open_project: "p1", known_projects: new Set(["p1", "p2", "p3"]) };

type Mods = "meta" | "ctrl" | "shift" | "alt";
const press = (key: string, ...mods: Mods[]): KeyFacts => ({
  key,
  metaKey: mods.includes("meta"),
  ctrlKey: mods.includes("ctrl"),
  shiftKey: mods.includes("shift"),
  altKey: mods.includes("alt"),
});

describe("key_intent", () => {
  it.each<[string, KeyFacts, KeyIntent | undefined]>([
    ["Ctrl+N files a card", press("n", "ctrl"), { kind: "new_card" }],
    ["Meta+N files a card", press("n", "meta"), { kind: "new_card" }],
    ["Ctrl+Alt+N files a card: Alt is not looked at", press("n", "ctrl", "alt"), { kind: "new_card" }],
    ["Ctrl+Shift+N adds a project", press("N", "ctrl", "shift"), { kind: "new_project" }],
    ["N alone is typing", press("n"), undefined],
    ["Ctrl+F searches", press("f", "ctrl"), { kind: "search" }],
    ["Meta+Shift+F searches", press("F", "meta", "shift"), { kind: "search" }],
    ["Meta+= zooms in", press("=", "meta"), { kind: "zoom", key: "=" }],
    ["Meta++ zooms in", press("+", "meta", "shift"), { kind: "zoom", key: "+" }],
    ["Meta+- zooms out", press("-", "meta"), { kind: "zoom", key: "-" }],
    ["Meta+0 resets the zoom", press("0", "meta"), { kind: "zoom", key: "0" }],
    ["Ctrl+= zooms in", press("=", "ctrl"), { kind: "zoom", key: "=" }],
    ["Ctrl+Shift+= (Ctrl++) zooms in", press("+", "ctrl", "shift"), { kind: "zoom", key: "+" }],
    ["Ctrl and the keypad's plus zoom in", press("+", "ctrl"), { kind: "zoom", key: "+" }],
    ["Ctrl+- zooms out", press("-", "ctrl"), { kind: "zoom", key: "-" }],
    ["Ctrl+0 resets the zoom", press("0", "ctrl"), { kind: "zoom", key: "0" }],
    ["= alone is typing", press("="), undefined],
    ["- with Shift alone is typing", press("-", "shift"), undefined],
    ["F11 toggles full screen", press("F11"), { kind: "full_screen" }],
    ["Ctrl+F11 too: modifiers are not looked at", press("F11", "ctrl"), { kind: "full_screen" }],
    ["F1 is no key of the window", press("F1"), undefined],
    ["Ctrl+2 opens the second tab", press("2", "ctrl"), { kind: "open_tab", project: "p2" }],
    ["Ctrl+Shift+2 opens it too", press("2", "ctrl", "shift"), { kind: "open_tab", project: "p2" }],
    ["Ctrl+1 on the open project's own tab does nothing", press("1", "ctrl"), undefined],
    ["Ctrl+3 on a tab of a deleted project does nothing", press("3", "ctrl"), undefined],
    ["Ctrl+4 beyond the tabs does nothing", press("4", "ctrl"), undefined],
    ["Ctrl+Alt+2 is not a tab key", press("2", "ctrl", "alt"), undefined],
    ["Meta+Ctrl+2 is not a tab key", press("2", "ctrl", "meta"), undefined],
    ["Meta+2 is not a tab key", press("2", "meta"), undefined],
    ["Ctrl+J opens or closes the assistant dock", press("j", "ctrl"), { kind: "assistant_dock" }],
    ["Meta+J too", press("J", "meta"), { kind: "assistant_dock" }],
    ["Ctrl+Q quits", press("q", "ctrl"), { kind: "quit" }],
    ["Meta+Shift+Q quits", press("Q", "meta", "shift"), { kind: "quit" }],
    ["Q alone is typing", press("q"), undefined],
    ["Ctrl+K is no key of the window", press("k", "ctrl"), undefined],
  ])("%s", (_, facts, intent) => {
    expect(key_intent(facts, context)).toEqual(intent);
  });

  it("opens the first tab from another project", () => {
    expect(key_intent(press("1", "ctrl"), { ...context, open_project: "p2" })).toEqual({ kind: "open_tab", project: "p1" });
    expect(key_intent(press("1", "ctrl"), { ...context, open_project: undefined })).toEqual({ kind: "open_tab", project: "p1" });
  });
});
