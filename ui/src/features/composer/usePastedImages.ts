import { useCallback, useEffect, useRef, useState, type ClipboardEvent } from "react";
import { exists, mkdir, remove, write_file } from "../../bridge/fs";
import { join } from "../../bridge/path";
import { failure_text } from "../../bridge/transport";
import { classify_paste, NO_IMAGE_HANDED_OVER, paste_stamp, pasted_message, pasted_name } from "./pasted-images";

export interface PastedImage {
  path: string;
  name: string;
  /** A local address of the image for its preview. */
  preview: string;
}

export interface PastedImages {
  items: readonly PastedImage[];
  note: string | undefined;
  paste(event: ClipboardEvent): void;
  drop(item: PastedImage): void;
  /** Removes every image and deletes its file; settles once the files are gone (or could not be deleted). */
  discard(): Promise<void>;
  /** Empties the list; the files stay, since the message names them. */
  sent(): void;
  message(text: string): string;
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

/**
 * The images pasted into one field, saved into the folder `folder` names. The list is emptied
 * (the files kept) when `key` changes or the field goes away.
 */
export function usePastedImages(folder: () => Promise<string>, key: string): PastedImages {
  const [items, set_items] = useState<readonly PastedImage[]>([]);
  const [note, set_note] = useState<string | undefined>(undefined);
  const current = useRef(items);
  current.current = items;
  const folder_ref = useRef(folder);
  folder_ref.current = folder;

  const release = useCallback((list: readonly PastedImage[]) => list.forEach((item) => URL.revokeObjectURL(item.preview)), []);

  useEffect(
    () => () => {
      release(current.current);
      set_items([]);
      set_note(undefined);
    },
    [key, release],
  );

  const save = useCallback(async (file: File, extension: string) => {
    try {
      const dir = await folder_ref.current();
      await mkdir(dir, { recursive: true });
      const path = await free_path(dir, paste_stamp(new Date()), extension);
      await write_file(path, new Uint8Array(await file.arrayBuffer()));
      const name = path.slice(path.lastIndexOf("/") + 1);
      set_items((list) => [...list, { path, name, preview: URL.createObjectURL(file) }]);
    } catch (error) {
      set_note(`The image could not be saved: ${failure_text(error)}`);
    }
  }, []);

  const paste = useCallback(
    (event: ClipboardEvent) => {
      const data = event.clipboardData;
      const items = data ? Array.from(data.items) : [];
      const kind = classify_paste({
        has_data: Boolean(data),
        items: items.map((item) => ({ kind: item.kind, type: item.type })),
        types: data ? Array.from(data.types) : [],
      });
      if (kind.kind === "text") return;
      event.preventDefault();
      if (kind.kind === "refused") {
        set_note(kind.note);
        return;
      }
      const file = items[kind.index].getAsFile();
      if (!file) {
        set_note(NO_IMAGE_HANDED_OVER);
        return;
      }
      set_note(undefined);
      void save(file, kind.extension);
    },
    [save],
  );

  const drop = useCallback(
    (item: PastedImage) => {
      release([item]);
      set_items((list) => list.filter((known) => known.path !== item.path));
      set_note(undefined);
      remove(item.path).catch(() => undefined);
    },
    [release],
  );

  const discard = useCallback(async () => {
    const list = current.current;
    release(list);
    set_items([]);
    set_note(undefined);
    await Promise.all(list.map((item) => remove(item.path).catch(() => undefined)));
  }, [release]);

  const sent = useCallback(() => {
    release(current.current);
    set_items([]);
    set_note(undefined);
  }, [release]);

  const message = useCallback((text: string) => pasted_message(current.current.map((item) => item.path), text), []);

  return { items, note, paste, drop, discard, sent, message };
}
