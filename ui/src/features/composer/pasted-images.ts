/** Images pasted into a text field: which pastes are images, what their files are called, how a message names them. */

/** The image types a paste may attach, with the extension each is saved under. */
export const IMAGE_TYPES: Readonly<Record<string, string>> = {
  "image/png": "png",
  "image/jpeg": "jpg",
  "image/gif": "gif",
  "image/webp": "webp",
};

/** What a paste's clipboard holds, as far as attaching goes. */
export interface ClipboardFacts {
  /** The paste came with clipboard data at all. */
  has_data: boolean;
  /** Its items, in order. */
  items: readonly { kind: string; type: string }[];
  /** The types it offers ("text/plain", ...). */
  types: readonly string[];
}

export type PasteKind =
  | { kind: "text" }
  | { kind: "image"; index: number; extension: string }
  | { kind: "refused"; note: string }
  /** The paste offers nothing at all: the webview kept what the clipboard holds from it. */
  | { kind: "kept" };

/**
 * An image goes to the attachments; another file is refused when no text comes with it; data
 * that offers nothing is kept by the webview; anything else pastes as text.
 */
export function classify_paste(facts: ClipboardFacts): PasteKind {
  if (!facts.has_data) return { kind: "text" };
  if (facts.items.length === 0 && facts.types.length === 0) return { kind: "kept" };
  const image = facts.items.findIndex((item) => item.kind === "file" && Object.hasOwn(IMAGE_TYPES, item.type));
  if (image >= 0) return { kind: "image", index: image, extension: IMAGE_TYPES[facts.items[image].type] };
  if (facts.types.includes("text/plain")) return { kind: "text" };
  const other = facts.items.find((item) => item.kind === "file");
  if (other) return { kind: "refused", note: `${other.type || "That file"} cannot be attached. Images only: PNG, JPEG, GIF, WebP.` };
  return { kind: "text" };
}

export const NO_IMAGE_HANDED_OVER = "The clipboard did not hand over the image.";

const two = (n: number) => String(n).padStart(2, "0");

/** The local time as YYYYMMDD-HHMMSS. */
export function paste_stamp(at: Date): string {
  return `${at.getFullYear()}${two(at.getMonth() + 1)}${two(at.getDate())}-${two(at.getHours())}${two(at.getMinutes())}${two(at.getSeconds())}`;
}

/** The file name of a pasted image; from the second try on, "-2", "-3", … stand before the extension. */
export function pasted_name(stamp: string, extension: string, attempt: number): string {
  return `pasted-${stamp}${attempt > 1 ? `-${attempt}` : ""}.${extension}`;
}

/** One "Pasted image: <path>" line per image, then the text; empty parts left out, parts a blank line apart. */
export function pasted_message(paths: readonly string[], text: string): string {
  return [...paths.map((path) => `Pasted image: ${path}`), text].filter((part) => part !== "").join("\n\n");
}
