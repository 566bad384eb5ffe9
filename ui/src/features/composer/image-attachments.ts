/** The pasted images of one composing field: saved into the owner's folder and named in the message. */

import { clipboard_entries, type ClipboardEntry } from "../../bridge/clipboard";
import { exists, mkdir, remove, write_file } from "../../bridge/fs";
import { join } from "../../bridge/path";
import { failure_text } from "../../bridge/transport";
import { WriteChain } from "../../store/chain";
import { Controller } from "../../ui/controller";
import { classify_paste, NO_IMAGE_HANDED_OVER, paste_stamp, pasted_message, pasted_name } from "./pasted-images";

export interface PastedImage {
  /** The saved file's full path. */
  path: string;
  name: string;
  /** A local object URL of the image, for its preview. */
  preview: string;
}

export interface AttachmentsSnapshot {
  items: readonly PastedImage[];
  /** The last refusal or failure, or none. */
  note: string | undefined;
}

/** The part of a clipboard item a paste reads (a `DataTransferItem`). */
export interface ClipboardItem {
  kind: string;
  type: string;
  getAsFile(): File | null;
}

/** The part of a paste event it reads and stops (a clipboard event). */
export interface PasteEvent {
  clipboardData: { items: ArrayLike<ClipboardItem>; types: readonly string[] } | null;
  preventDefault(): void;
}

// Names past this many tries mean something else is wrong with the folder.
const NAME_TRIES = 1000;

async function free_path(folder: string, stamp: string, extension: string): Promise<string> {
  for (let attempt = 1; attempt <= NAME_TRIES; attempt++) {
    const path = await join(folder, pasted_name(stamp, extension, attempt));
    if (!(await exists(path))) return path;
  }
  throw new Error(`no free name for a pasted image in ${folder}`);
}

export class ImageAttachments extends Controller<AttachmentsSnapshot> {
  /** Saves run one at a time, so two images pasted in one second get two names. */
  private readonly saves = new WriteChain();

  constructor(
    /** The folder to save into. */
    private readonly folder: () => Promise<string>,
    private readonly now: () => Date = () => new Date(),
    /** What the clipboard holds, for a paste whose event the webview kept it from. */
    private readonly read_clipboard: () => Promise<ClipboardEntry[]> = clipboard_entries,
  ) {
    super({ items: [], note: undefined });
  }

  /** Takes an image or a refused file from the paste; text pastes as usual. Resolves once an image is saved. */
  paste(event: PasteEvent): Promise<void> {
    const data = event.clipboardData;
    const items = data ? Array.from(data.items) : [];
    const kind = classify_paste({ has_data: Boolean(data), items, types: data ? data.types : [] });
    if (kind.kind === "text") return Promise.resolve();
    if (kind.kind === "kept") {
      // The clipboard answers only while the paste is under way: it is asked before anything waits.
      const reading = this.read_clipboard();
      event.preventDefault();
      const stamp = paste_stamp(this.now());
      return this.saves.run(() => this.take_from_clipboard(reading, stamp));
    }
    event.preventDefault();
    const file = kind.kind === "image" ? items[kind.index].getAsFile() : null;
    if (kind.kind === "refused" || !file) {
      const note = kind.kind === "refused" ? kind.note : NO_IMAGE_HANDED_OVER;
      this.update((state) => ({ ...state, note }));
      return Promise.resolve();
    }
    this.update((state) => ({ ...state, note: undefined }));
    const stamp = paste_stamp(this.now());
    return this.saves.run(() => this.save(file, stamp, kind.extension));
  }

  /** The clipboard read for a paste that offered nothing: its image is taken as a pasted one would be. */
  private async take_from_clipboard(reading: Promise<ClipboardEntry[]>, stamp: string): Promise<void> {
    const entries = await reading.catch(() => []);
    const types = entries.map((entry) => entry.type);
    const kind = classify_paste({ has_data: true, items: types.map((type) => ({ kind: "file", type })), types });
    if (kind.kind === "refused") this.update((state) => ({ ...state, note: kind.note }));
    if (kind.kind !== "image") return;
    this.update((state) => ({ ...state, note: undefined }));
    const image = await entries[kind.index].read().catch(() => undefined);
    if (image) await this.save(image, stamp, kind.extension);
    else this.update((state) => ({ ...state, note: NO_IMAGE_HANDED_OVER }));
  }

  private async save(file: Blob, stamp: string, extension: string): Promise<void> {
    try {
      const folder = await this.folder();
      await mkdir(folder, { recursive: true });
      const path = await free_path(folder, stamp, extension);
      await write_file(path, new Uint8Array(await file.arrayBuffer()));
      const item = { path, name: path.slice(path.lastIndexOf("/") + 1), preview: URL.createObjectURL(file) };
      this.update((state) => ({ ...state, items: [...state.items, item] }));
    } catch (error) {
      this.update((state) => ({ ...state, note: `The image could not be saved: ${failure_text(error)}` }));
    }
  }

  /** Removes one image and deletes its file. */
  drop(item: PastedImage): void {
    URL.revokeObjectURL(item.preview);
    this.update((state) => ({ items: state.items.filter((known) => known !== item), note: undefined }));
    remove(item.path).catch(() => undefined);
  }

  /** Removes every image and deletes their files; settles once the files are gone (or could not be deleted). */
  async discard(): Promise<void> {
    const { items } = this.snapshot();
    this.sent();
    await Promise.all(items.map((item) => remove(item.path).catch(() => undefined)));
  }

  /** Forgets the images once the message naming them went; their files stay. */
  sent(): void {
    for (const item of this.snapshot().items) URL.revokeObjectURL(item.preview);
    this.update(() => ({ items: [], note: undefined }));
  }

  message(text: string): string {
    return pasted_message(this.snapshot().items.map((item) => item.path), text);
  }
}
