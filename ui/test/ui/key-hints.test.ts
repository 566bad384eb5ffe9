import { expect, it } from "vitest";
import { command_hint } from "../../src/ui/key-hints";

it.each([
  ["N", "MacIntel", "⌘N"],
  ["⏎", "MacIntel", "⌘⏎"],
  ["N", "Linux x86_64", "Ctrl+N"],
  ["F", "Win32", "Ctrl+F"],
])("%s on %s reads %s", (key, platform, hint) => {
  expect(command_hint(key, platform)).toBe(hint);
});
