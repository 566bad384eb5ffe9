import { useEffect, useMemo } from "react";
import { useController } from "../../ui/controller";
import { ImageAttachments, type PasteEvent, type PastedImage } from "./image-attachments";

export type { PastedImage } from "./image-attachments";

/** A composing field's pasted images, read and changed from its view. */
export interface PastedImages {
  items: readonly PastedImage[];
  note: string | undefined;
  paste(event: PasteEvent): Promise<void>;
  drop(item: PastedImage): void;
  /** Removes every image and deletes its file; settles once the files are gone (or could not be deleted). */
  discard(): Promise<void>;
  /** Empties the list; the files stay, since the message names them. */
  sent(): void;
  message(text: string): string;
}

/**
 * The images pasted into one field, saved into the folder that `folder` yields. A new `key`
 * (another owner) starts an empty list; the list of the old key, like that of a field that
 * goes away, is emptied with its files kept.
 */
export function usePastedImages(folder: () => Promise<string>, key: string): PastedImages {
  // The folder belongs to the key: a new one comes with a new key.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const attachments = useMemo(() => new ImageAttachments(folder), [key]);
  useEffect(() => () => attachments.sent(), [attachments]);
  const { items, note } = useController(attachments);
  return useMemo(
    () => ({
      items,
      note,
      paste: (event) => attachments.paste(event),
      drop: (item) => attachments.drop(item),
      discard: () => attachments.discard(),
      sent: () => attachments.sent(),
      message: (text) => attachments.message(text),
    }),
    [attachments, items, note],
  );
}
