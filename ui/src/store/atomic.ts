import { exists, remove, rename, write_text_file } from "../bridge/fs";
import { new_id } from "./ids";

/**
 * Replaces a file's content whole: the text goes to "<file>.<id>.tmp" beside it, which is
 * then renamed over the file. On any failure the temporary file is removed and the old
 * file stays as it was.
 */
export async function write_atomic(file: string, text: string): Promise<void> {
  const temporary = `${file}.${new_id()}.tmp`;
  try {
    await write_text_file(temporary, text);
    await rename(temporary, file);
  } catch (error) {
    await remove_if_present(temporary);
    throw error;
  }
}

async function remove_if_present(path: string): Promise<void> {
  try {
    if (await exists(path)) await remove(path);
  } catch {
    // The write's own error is the one to report.
  }
}
