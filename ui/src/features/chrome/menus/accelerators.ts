/** Accelerators as the menus show them: modifier symbols first, in the order ⌃ ⌥ ⇧ ⌘. */

const MODIFIER_SYMBOLS: Readonly<Record<string, string>> = {
  commandorcontrol: "⌘",
  cmdorctrl: "⌘",
  command: "⌘",
  cmd: "⌘",
  super: "⌘",
  meta: "⌘",
  control: "⌃",
  ctrl: "⌃",
  option: "⌥",
  alt: "⌥",
  altgr: "⌥",
  shift: "⇧",
};
const SYMBOL_ORDER = ["⌃", "⌥", "⇧", "⌘"];

/** "CommandOrControl+Alt+Shift+N" reads "⌥⇧⌘N"; a repeated modifier stays repeated. */
export function accelerator_symbols(accelerator: string): string {
  const parts = accelerator
    .split("+")
    .map((part) => part.trim())
    .filter((part) => part !== "");
  const symbols = parts.flatMap((part) => (Object.hasOwn(MODIFIER_SYMBOLS, part.toLowerCase()) ? [MODIFIER_SYMBOLS[part.toLowerCase()]] : []));
  const keys = parts.filter((part) => !Object.hasOwn(MODIFIER_SYMBOLS, part.toLowerCase()));
  symbols.sort((a, b) => SYMBOL_ORDER.indexOf(a) - SYMBOL_ORDER.indexOf(b));
  return [...symbols, ...keys.map((key) => ([...key].length === 1 ? key.toUpperCase() : key))].join("");
}
