import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { NOT_OF_THIS_WORKTREE, path_segments } from "../../../src/features/review/confined-path";
import { anchor_comment } from "../../../src/features/review/anchor-comment";
import { read_card_diff } from "../../../src/features/review/diff-loading";
import { diff_file_path } from "../../../src/features/review/diff-records";
import { too_large } from "../../../src/features/review/large-files";
import { CHANGED_ON_DISK, list_tree_dir, read_review_file, reveal_review_file, save_review_file } from "../../../src/features/review/file-reading";
import { submit_review } from "../../../src/features/review/review-rounds";
import { round_text, round_message } from "../../../src/features/review/comment-texts";
import type { ReviewComment } from "../../../src/store/board-types";
import { reviews_dir } from "../../../src/store/paths";
import { commit_all, PROJECT, run, use_review_world, write } from "./review-world";

describe("the files of a card", () => {
  const w = use_review_world();
  const worktree = () => ({ kind: "worktree" as const, root: w.worktree });

  it("draws a file up to 1 MiB and 5,000 lines, and refuses what is larger or not text", async () => {
    const cases: [string, string | Uint8Array, object][] = [
      ["mib", "x".repeat(1_048_575) + "\n", { text: "x".repeat(1_048_575) + "\n" }],
      ["over", "x".repeat(1_048_577), { refused: "1,024 KB, over the 1 MB this pane draws." }],
      ["lines", "l\n".repeat(5_000), { text: "l\n".repeat(5_000) }],
      ["more", "l\n".repeat(5_001), { refused: "5,001 lines, over the 5,000 this pane draws." }],
      ["zero", new Uint8Array([97, 0, 98]), { refused: "Not a text file." }],
      ["latin1", new Uint8Array([0xe9, 0x74, 0xe9]), { refused: "Not a text file." }],
    ];
    for (const [name, content, expected] of cases) {
      await write(w.worktree, name, content);
      expect(await read_review_file(worktree(), name), name).toEqual(expected);
    }
  });

  it("reads a landed commit's files with git, never from the checkout", async () => {
    await write(w.repo.path, "a.txt", "changed in the checkout\n");
    await write(w.worktree, "bad.txt", new Uint8Array([0xff, 0x41]));
    await commit_all(w.worktree, "bad bytes");
    const rev = run(w.worktree, "rev-parse", "HEAD");
    const commit = { kind: "commit" as const, root: w.repo.path, rev };
    expect(await read_review_file(commit, "a.txt")).toEqual({ text: "one\ntwo\n" });
    expect(await read_review_file(commit, "bad.txt")).toEqual({ refused: "Not a text file." });
    await expect(read_review_file(commit, "missing")).rejects.toThrow(/cat-file -s --end-of-options .*:missing exited 128/);
  });

  it("refuses paths that leave the worktree or pass through a link, and reads, saves or reveals nothing there", async () => {
    await fsp.mkdir(path.join(w.f.home, "outside"));
    await write(path.join(w.f.home, "outside"), "secret", "s\n");
    await fsp.symlink(path.join(w.f.home, "outside", "secret"), path.join(w.worktree, "to-secret"));
    await fsp.symlink(path.join(w.f.home, "outside"), path.join(w.worktree, "to-dir"));
    await fsp.symlink(path.join(w.worktree, "a.txt"), path.join(w.worktree, "to-inside"));
    const link = (name: string) => `${name} is a link; only files of the worktree itself are opened`;
    const cases: [string, string][] = [
      ["/etc/passwd", NOT_OF_THIS_WORKTREE],
      ["../../x", NOT_OF_THIS_WORKTREE],
      ["a/../../b", NOT_OF_THIS_WORKTREE],
      ["..", NOT_OF_THIS_WORKTREE],
      ["", NOT_OF_THIS_WORKTREE],
      ["C:/x", NOT_OF_THIS_WORKTREE],
      ["to-secret", link("to-secret")],
      ["to-dir/secret", link("to-dir")],
      ["to-inside", link("to-inside")],
    ];
    for (const [bad, refusal] of cases) {
      await expect(read_review_file(worktree(), bad), bad).rejects.toThrow(refusal);
      await expect(save_review_file(w.worktree, bad, { was: "s\n", text: "t" }), bad).rejects.toThrow(refusal);
    }
    await expect(reveal_review_file(worktree(), "to-secret")).rejects.toThrow(`Could not reveal ${w.worktree}/to-secret: ${link("to-secret")}`);
    expect(await fsp.readFile(path.join(w.f.home, "outside", "secret"), "utf8")).toBe("s\n");
    expect(await fsp.readdir(path.join(w.f.home, "outside"))).toEqual(["secret"]);
    expect(await fsp.readFile(path.join(w.worktree, "a.txt"), "utf8")).toBe("one\ntwo\n");
    expect(path_segments("./a//b/./c")).toEqual(["a", "b", "c"]);
  });

  it("lists a link as a file and never enters it, and leaves a link out of the diff's sizes", async () => {
    await fsp.mkdir(path.join(w.f.home, "outside"));
    await write(path.join(w.f.home, "outside"), "big", "x".repeat(2_000_000));
    await fsp.symlink(path.join(w.f.home, "outside"), path.join(w.worktree, "to-dir"));
    await fsp.symlink(path.join(w.f.home, "outside", "big"), path.join(w.worktree, "to-big"));
    expect((await list_tree_dir(worktree(), "")).filter((entry) => entry.name.startsWith("to-"))).toEqual([
      { name: "to-big", path: "to-big", dir: false },
      { name: "to-dir", path: "to-dir", dir: false },
    ]);
    await expect(list_tree_dir(worktree(), "to-dir")).rejects.toThrow("to-dir is a link; only files of the worktree itself are opened");
    await commit_all(w.worktree, "links");
    const diff = await read_card_diff(w.card, w.repo, w.worktree, "fork");
    const big = diff.files.find((file) => diff_file_path(file) === "to-big");
    expect(big && too_large(big)).toBeUndefined();
  });

  it("saves an edit only over the text it began from", async () => {
    await save_review_file(w.worktree, "a.txt", { was: "one\ntwo\n", text: "edited\n" });
    expect(await fsp.readFile(path.join(w.worktree, "a.txt"), "utf8")).toBe("edited\n");
    await expect(save_review_file(w.worktree, "a.txt", { was: "one\ntwo\n", text: "again\n" })).rejects.toThrow(CHANGED_ON_DISK);
  });

  it("lists a directory as git would track it, folders first; a commit's tree without submodules", async () => {
    await write(w.worktree, "z-dir/f", "f\n");
    await write(w.worktree, "skip.log", "x\n");
    await write(w.worktree, "only-ignored/x.log", "x\n");
    expect(await list_tree_dir(worktree(), "")).toEqual([
      { name: "only-ignored", path: "only-ignored", dir: true },
      { name: "z-dir", path: "z-dir", dir: true },
      { name: ".gitignore", path: ".gitignore", dir: false },
      { name: "a.txt", path: "a.txt", dir: false },
      { name: "b.txt", path: "b.txt", dir: false },
    ]);
    expect(await list_tree_dir(worktree(), "only-ignored")).toEqual([]);
    await commit_all(w.worktree, "dirs");
    run(w.worktree, "update-index", "--add", "--cacheinfo", `160000,${run(w.worktree, "rev-parse", "HEAD")},sub`);
    run(w.worktree, "commit", "-q", "-m", "submodule");
    const commit = { kind: "commit" as const, root: w.repo.path, rev: run(w.worktree, "rev-parse", "HEAD") };
    expect((await list_tree_dir(commit, "")).map((entry) => entry.path)).toEqual(["z-dir", ".gitignore", "a.txt", "b.txt"]);
    expect(await list_tree_dir(commit, "z-dir")).toEqual([{ name: "f", path: "z-dir/f", dir: false }]);
  });

  it("anchors an agent's comment on its diff line, else on its unchanged file line, else nowhere", async () => {
    await write(w.worktree, "a.txt", "one\ntwo\nthree\n");
    const at = (file: string, context: string, line: number) => anchor_comment(w.card, w.repo, w.worktree, { file, context, line });
    expect(await at("a.txt", "three", 0)).toEqual({ changeKey: "I3", line: 3, context: "three" });
    expect(await at("b.txt", "bee", 7)).toEqual({ changeKey: "", line: 1, context: "bee" });
    expect(await at("b.txt", "not there", 1)).toBeUndefined();
    expect(await at("../../etc/passwd", "root", 1)).toBeUndefined();
    await fsp.symlink(path.join(w.worktree, "a.txt"), path.join(w.worktree, "to-a"));
    expect(await at("to-a", "two", 2)).toBeUndefined();
  });
});

describe("a review round", () => {
  const w = use_review_world();
  const comment = (id: string, fields: Partial<ReviewComment> = {}): ReviewComment => ({ id, status: "open", replies: [], repo: "api", file: "a.txt", changeKey: "N1", line: 1, context: "one", body: `b ${id}`, ...fields });

  it("writes review-<n>.md after the largest round, sends the line naming it, and marks every open comment sent", async () => {
    const dir = await reviews_dir(w.f.store.root, { project: PROJECT, card: "k1" });
    for (const name of ["review-1.md", "review-3.md", "notes-review-9.md", "review-8.md.tmp"]) await write(dir, name, "old");
    const draft = [comment("c1"), comment("c2", { resolved: true }), comment("c3", { status: "sent", sentRound: 3 }), comment("c4", { file: undefined, repo: undefined, changeKey: undefined, line: undefined, context: undefined })];
    const sent: string[] = [];
    const round = await submit_review(w.f.store.root, PROJECT, w.card, draft, async (text) => void sent.push(text));
    expect(round.path).toBe(path.join(dir, "review-4.md"));
    expect(await fsp.readFile(round.path, "utf8")).toBe(round_text([draft[0], draft[3]], 4));
    expect(sent).toEqual([round_message(round.path)]);
    expect(round.comments.map((one) => [one.id, one.status, one.sentRound])).toEqual([["c1", "sent", 4], ["c2", "sent", 4], ["c3", "sent", 3], ["c4", "sent", 4]]);
    expect(Object.keys(round.comments[0])).toEqual([...Object.keys(draft[0]), "sentRound"]);
  });

  it("refuses a round with nothing ready, and leaves the file but not the comments when the send fails", async () => {
    await expect(submit_review(w.f.store.root, PROJECT, w.card, [comment("c1", { status: "sent" })], async () => undefined)).rejects.toThrow("Every comment has already been sent.");
    const failing = async () => {
      throw new Error("no session");
    };
    await expect(submit_review(w.f.store.root, PROJECT, w.card, [comment("c1")], failing)).rejects.toThrow("no session");
    const again = await submit_review(w.f.store.root, PROJECT, w.card, [comment("c1")], async () => undefined);
    expect(again.round).toBe(2);
  });
});
