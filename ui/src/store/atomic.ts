import { replace_text_file } from "../bridge/fs";

/**
 * Replaces a file's content whole: the text goes to "<file>.<id>.tmp" beside it, which is
 * then renamed over the file, under the lock its other writers take too. On any failure the
 * temporary file is removed and the old file stays as it was.
 */
export async function write_atomic(file: string, text: string): Promise<void> {
  await replace_text_file(file, text);
}
