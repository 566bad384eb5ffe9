import { expect, it } from "vitest";
import { accelerator_symbols } from "../../src/ui/key-hints";

const LINUX = "Linux x86_64";
const MAC = "MacIntel";

it.each([
  ["CommandOrControl+Alt+Shift+N", LINUX, "Ctrl+Alt+Shift+N"],
  ["CommandOrControl+Alt+Shift+N", MAC, "⌥⇧⌘N"],
  ["CmdOrCtrl+Shift+N", LINUX, "Ctrl+Shift+N"],
  ["CmdOrCtrl+Shift+N", MAC, "⇧⌘N"],
  ["CmdOrCtrl+j", LINUX, "Ctrl+J"],
  ["CmdOrCtrl+j", MAC, "⌘J"],
  ["Control+1", LINUX, "Ctrl+1"],
  ["Control+1", MAC, "⌃1"],
  ["CmdOrCtrl+Enter", LINUX, "Ctrl+Enter"],
  ["CmdOrCtrl+Enter", MAC, "⌘⏎"],
  ["Shift+Return", LINUX, "Shift+Enter"],
  ["Shift+Return", MAC, "⇧⏎"],
  ["Escape", LINUX, "Esc"],
  ["Escape", MAC, "⎋"],
  ["F", "Win32", "F"],
  ["CmdOrCtrl+F", "Win32", "Ctrl+F"],
  ["shift+ctrl+k", LINUX, "Ctrl+Shift+K"],
  ["shift+ctrl+k", MAC, "⌃⇧K"],
  ["Super + Option + space", LINUX, "Alt+Super+space"],
  ["Super + Option + space", MAC, "⌥⌘space"],
  ["Cmd+AltGr+Meta+F5", LINUX, "Alt+Super+Super+F5"],
  ["Cmd+AltGr+Meta+F5", MAC, "⌥⌘⌘F5"],
  ["Control++Shift+", LINUX, "Ctrl+Shift"],
  ["", LINUX, ""],
])("%j on %s reads %j", (accelerator, platform, shown) => {
  expect(accelerator_symbols(accelerator, platform)).toBe(shown);
});
