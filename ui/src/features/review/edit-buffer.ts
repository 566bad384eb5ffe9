/** A file being edited: its text when the edit began (or was last refreshed) and the text being edited. */
export interface EditBuffer {
  was: string;
  text: string;
}
