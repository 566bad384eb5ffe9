/**
 * The page's own faces, loaded before the first screen is drawn: drawn in them from its first
 * paint, the board is not laid out again when they come, and no system font is looked for in
 * their place meanwhile. A face that fails to load leaves its text to the system's fonts.
 */
const FIRST_SCREEN_FACES = ["12px 'Space Grotesk Variable'", "9px 'JetBrains Mono'", "500 9px 'JetBrains Mono'"];

export function load_page_fonts(): Promise<unknown> {
  return Promise.all(FIRST_SCREEN_FACES.map((face) => document.fonts.load(face).catch(() => undefined)));
}
