/** Which key press in the panel's fields files the card, and how. */

export type CaptureField = "title" | "details";

export interface FieldKey {
  field: CaptureField;
  key: string;
  shift: boolean;
  ctrl: boolean;
  meta: boolean;
  /** The key ends an input method's composition (an Enter that picks a word). */
  composing: boolean;
}

/** "backlog" or "start" for a press that files, else nothing: the key belongs to the field. */
export function filing_key(press: FieldKey): "backlog" | "start" | undefined {
  if (press.key !== "Enter" || press.composing) return undefined;
  // In the details box a bare Enter begins a new line; the command key files.
  if (press.field === "details" && !press.ctrl && !press.meta) return undefined;
  return press.shift ? "start" : "backlog";
}
