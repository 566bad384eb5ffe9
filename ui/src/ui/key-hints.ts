/** Key hints as the system writes them: the command key is "⌘" on macOS and "Ctrl" elsewhere. */

export function on_mac(platform: string = typeof navigator === "undefined" ? "" : navigator.platform): boolean {
  return platform.startsWith("Mac");
}

/** "⌘N" on macOS, "Ctrl+N" elsewhere. */
export function command_hint(key: string, platform?: string): string {
  return on_mac(platform) ? `⌘${key}` : `Ctrl+${key}`;
}
