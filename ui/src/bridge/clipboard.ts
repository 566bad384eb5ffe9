/** One form of one item on the clipboard: its type, and its content when asked. */
export interface ClipboardEntry {
  type: string;
  read(): Promise<Blob>;
}

/**
 * Every form of every item on the clipboard. WebKitGTK hands a paste event the clipboard's text
 * but keeps its images from it; asked while the paste is under way, the clipboard hands them over.
 */
export async function clipboard_entries(): Promise<ClipboardEntry[]> {
  const items = await navigator.clipboard.read();
  return items.flatMap((item) => item.types.map((type) => ({ type, read: () => item.getType(type) })));
}
