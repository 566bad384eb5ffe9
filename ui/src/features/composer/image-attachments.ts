/** The pasted images of one composing field: saved into the owner's folder and named in the message. */

import { exists, remove, write_file } from "../../bridge/fs";
import { join } from "../../bridge/path";
import { failure_text } from "../../bridge/transport";
import { WriteChain } from "../../store/chain";
import { Controller } from "../../ui/controller";
import { paste_kind, type Clipboard } from "./paste-kind";
import { attachment_message, free_pasted_name, paste_stamp } from "./pasted-names";

export interface AttachedImage {
  /** The saved file's full path. */
  path: string;
  name: string;
  /** A local object URL of the image, for the preview. */
  url: string;
}

export interface AttachmentsSnapshot {
  items: readonly AttachedImage[];
  /** The last refusal or failure, or none. */
  note: string | undefined;
}

/** The part of a paste event it reads and stops. */
export interface PasteEvent {
  clipboardData: Clipboard | null;
  preventDefault(): void;
}

export class ImageAttachments extends Controller<AttachmentsSnapshot> {
  /** Saves run one at a time, so two images pasted in one second get two names. */
  private readonly saves = new WriteChain();

  constructor(
    /** The folder to save into, created when missing. */
    private readonly folder: () => Promise<string>,
    private readonly now: () => Date = () => new Date(),
  ) {
    super({ items: [], note: undefined });
  }

  /** Takes an image or a refused file from the paste; text pastes as usual. Resolves once an image is saved. */
  paste(event: PasteEvent): Promise<void> {
    const pasted = paste_kind(event.clipboardData);
    if (pasted.kind === "text") return Promise.resolve();
    event.preventDefault();
    if (pasted.kind === "refused") {
      this.update((state) => ({ ...state, note: pasted.note }));
      return Promise.resolve();
    }
    this.update((state) => ({ ...state, note: undefined }));
    const stamp = paste_stamp(this.now());
    return this.saves.run(() => this.save(pasted.file, stamp, pasted.extension));
  }

  private async save(file: File, stamp: string, extension: string): Promise<void> {
    try {
      const folder = await this.folder();
      const name = await free_pasted_name(stamp, extension, async (candidate) => exists(await join(folder, candidate)));
      const path = await join(folder, name);
      await write_file(path, new Uint8Array(await file.arrayBuffer()));
      const item = { path, name, url: URL.createObjectURL(file) };
      this.update((state) => ({ ...state, items: [...state.items, item] }));
    } catch (error) {
      this.update((state) => ({ ...state, note: `The image could not be saved: ${failure_text(error)}` }));
    }
  }

  /** Removes one image and deletes its file. */
  drop(item: AttachedImage): void {
    URL.revokeObjectURL(item.url);
    this.update((state) => ({ items: state.items.filter((known) => known !== item), note: undefined }));
    remove(item.path).catch(() => undefined);
  }

  /** Removes every image and deletes their files. */
  discard(): void {
    const { items } = this.snapshot();
    this.sent();
    for (const item of items) remove(item.path).catch(() => undefined);
  }

  /** Forgets the images once the message naming them went; their files stay. */
  sent(): void {
    for (const item of this.snapshot().items) URL.revokeObjectURL(item.url);
    this.update(() => ({ items: [], note: undefined }));
  }

  message(text: string): string {
    return attachment_message(
      this.snapshot().items.map((item) => item.path),
      text,
    );
  }
}
