/** What a paste into a composing field is: text that pastes as usual, an image to attach, or a refused file. */

/** The part of a clipboard item the classification reads (a `DataTransferItem`). */
export interface ClipboardItem {
  kind: string;
  type: string;
  getAsFile(): File | null;
}

/** The part of the clipboard it reads (a `DataTransfer`). */
export interface Clipboard {
  items: ArrayLike<ClipboardItem>;
  types: readonly string[];
}

export type PasteKind =
  | { kind: "text" }
  | { kind: "image"; file: File; extension: string }
  | { kind: "refused"; note: string };

const IMAGE_EXTENSIONS: Readonly<Record<string, string>> = {
  "image/png": "png",
  "image/jpeg": "jpg",
  "image/gif": "gif",
  "image/webp": "webp",
};

export const IMAGE_NOT_HANDED_OVER = "The clipboard did not hand over the image.";

export function refused_file_note(type: string): string {
  return `${type || "That file"} cannot be attached. Images only: PNG, JPEG, GIF, WebP.`;
}

export function paste_kind(clipboard: Clipboard | null | undefined): PasteKind {
  if (!clipboard) return { kind: "text" };
  const files = Array.from(clipboard.items).filter((item) => item.kind === "file");
  const image = files.find((item) => Object.hasOwn(IMAGE_EXTENSIONS, item.type));
  if (image) {
    const file = image.getAsFile();
    return file ? { kind: "image", file, extension: IMAGE_EXTENSIONS[image.type] } : { kind: "refused", note: IMAGE_NOT_HANDED_OVER };
  }
  if (clipboard.types.includes("text/plain")) return { kind: "text" };
  if (files.length > 0) return { kind: "refused", note: refused_file_note(files[0].type) };
  return { kind: "text" };
}
