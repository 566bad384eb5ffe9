/**
 * Keys as the machine's system writes them: on macOS the modifier symbols run together in the
 * order ⌃ ⌥ ⇧ ⌘ ("⌥⇧⌘N", "⌘⏎"); elsewhere the modifiers are words joined by "+" in the order
 * Ctrl, Alt, Shift, Super ("Ctrl+Alt+Shift+N", "Ctrl+Enter").
 */

export function on_mac(platform: string = typeof navigator === "undefined" ? "" : navigator.platform): boolean {
  return platform.startsWith("Mac");
}

type Modifier = "control" | "alt" | "shift" | "command";

/** What each modifier of an accelerator means here; "CmdOrCtrl" is Command on macOS and Ctrl elsewhere. */
const MODIFIERS: Readonly<Record<string, (mac: boolean) => Modifier>> = {
  commandorcontrol: (mac) => (mac ? "command" : "control"),
  cmdorctrl: (mac) => (mac ? "command" : "control"),
  command: () => "command",
  cmd: () => "command",
  super: () => "command",
  meta: () => "command",
  control: () => "control",
  ctrl: () => "control",
  option: () => "alt",
  alt: () => "alt",
  altgr: () => "alt",
  shift: () => "shift",
};
const ORDER: readonly Modifier[] = ["control", "alt", "shift", "command"];
const MAC_MODIFIERS: Readonly<Record<Modifier, string>> = { control: "⌃", alt: "⌥", shift: "⇧", command: "⌘" };
const OTHER_MODIFIERS: Readonly<Record<Modifier, string>> = { control: "Ctrl", alt: "Alt", shift: "Shift", command: "Super" };

/** Keys with a name of their own: the symbol macOS draws, the word elsewhere. */
const NAMED_KEYS: Readonly<Record<string, { mac: string; other: string }>> = {
  enter: { mac: "⏎", other: "Enter" },
  return: { mac: "⏎", other: "Enter" },
  escape: { mac: "⎋", other: "Esc" },
  esc: { mac: "⎋", other: "Esc" },
};

function key_name(key: string, mac: boolean): string {
  const named = NAMED_KEYS[key.toLowerCase()];
  if (named) return mac ? named.mac : named.other;
  return [...key].length === 1 ? key.toUpperCase() : key;
}

/**
 * An accelerator ("CommandOrControl+Alt+Shift+N", "Control+1", "Enter") as the machine's system
 * shows it. Parts are trimmed and empty ones dropped; a repeated modifier stays repeated.
 */
export function accelerator_symbols(accelerator: string, platform?: string): string {
  const mac = on_mac(platform);
  const parts = accelerator
    .split("+")
    .map((part) => part.trim())
    .filter((part) => part !== "");
  const is_modifier = (part: string) => Object.hasOwn(MODIFIERS, part.toLowerCase());
  const modifiers = parts.filter(is_modifier).map((part) => MODIFIERS[part.toLowerCase()](mac));
  modifiers.sort((a, b) => ORDER.indexOf(a) - ORDER.indexOf(b));
  const keys = parts.filter((part) => !is_modifier(part)).map((key) => key_name(key, mac));
  if (mac) return [...modifiers.map((modifier) => MAC_MODIFIERS[modifier]), ...keys].join("");
  return [...modifiers.map((modifier) => OTHER_MODIFIERS[modifier]), ...keys].join("+");
}
