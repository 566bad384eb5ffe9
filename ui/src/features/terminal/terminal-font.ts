/**
 * The terminal's fonts: the page's JetBrains Mono, whose cell the widget measures, then
 * "Terminal Symbols" (terminal.css): the symbols the agents print that the page's JetBrains Mono
 * files (Latin, Greek, Cyrillic) lack, cut from JetBrains Mono itself, DejaVu Sans Mono and the
 * Noto symbol fonts (fonts/agent-symbols.json, fonts/make-symbol-fonts.py).
 */
export const TERMINAL_FONT = {
  fontFamily: `"JetBrains Mono", "Terminal Symbols", monospace`,
  fontSize: 13,
};

/**
 * Loads the terminal's fonts before a widget measures them: it measures its cell once, and each
 * character the first time it draws it, and never again when a font comes later. A font that
 * fails to load leaves its characters to the system's fonts.
 */
export function load_terminal_fonts(): Promise<unknown> {
  return document.fonts.load(`${TERMINAL_FONT.fontSize}px ${TERMINAL_FONT.fontFamily}`).catch(() => undefined);
}
