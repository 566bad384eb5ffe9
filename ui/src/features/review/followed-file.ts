import { diff_file_path, type DiffFile } from "./diff-records";

/** The file open while the pane follows the diff: the chosen one while the diff still holds it, else the diff's first. */
export function followed_file(files: DiffFile[], chosen: string | undefined): string | undefined {
  if (chosen !== undefined && files.some((file) => diff_file_path(file) === chosen)) return chosen;
  return files[0] && diff_file_path(files[0]);
}
