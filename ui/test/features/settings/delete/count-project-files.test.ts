import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { count_project_files } from "../../../../src/features/settings/delete/count-project-files";
import { use_fixture } from "../../../fixture";

const f = use_fixture();
const PROJECT = "abcd0001";

/** Lays out the project's folder: a path ending in "/" is a folder, any other a file with that text. */
async function lay_out(entries: Record<string, string>): Promise<void> {
  for (const [relative, text] of Object.entries(entries)) {
    const target = path.join(f.root, "projects", PROJECT, relative);
    if (relative.endsWith("/")) {
      await fsp.mkdir(target, { recursive: true });
    } else {
      await fsp.mkdir(path.dirname(target), { recursive: true });
      await fsp.writeFile(target, text);
    }
  }
}

describe("count_project_files", () => {
  it.each<[string, Record<string, string>, { worktrees: number; events: number; reviews: number }]>([
    ["a project without a folder", {}, { worktrees: 0, events: 0, reviews: 0 }],
    [
      "one card worktree, no event lines and one review round",
      { "work/c0000001/api/": "", "work/c0000001/_scratch/": "", "events/c0000001.jsonl": "", "reviews/c0000001/review-1.md": "# Round 1" },
      { worktrees: 1, events: 0, reviews: 1 },
    ],
    [
      "every kind of worktree, logs and rounds",
      {
        "work/c0000001/api/": "",
        "work/c0000001/web/": "",
        "work/c0000002/api/": "",
        "work/_actions/deploy/api/": "",
        "work/_actions/deploy/_tmp/": "",
        "work/_merge/api/": "",
        "work/_project/_repos/api/": "",
        "work/_project/release/web/": "",
        "work/_project/_scratch/notes/": "",
        "assistant/api/": "",
        "assistant/_scratch/": "",
        "events/c0000001.jsonl": '{"a":1}\n\n{"b":2}\n',
        "events/_project.jsonl": '{"c":3}\n',
        "events/notes.txt": "not a log\n",
        "reviews/c0000001/review-1.md": "",
        "reviews/c0000001/review-12.md": "",
        "reviews/c0000001/review-x.md": "",
        "reviews/c0000001/comments.json": "",
        "reviews/c0000002/review-3.md": "",
      },
      { worktrees: 8, events: 3, reviews: 3 },
    ],
  ])("%s", async (_name, entries, counts) => {
    await lay_out(entries);
    expect(await count_project_files(f.store.root, PROJECT)).toEqual(counts);
  });
});
