import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { expect, it } from "vitest";
import { AppendedLines } from "../src/store/appended-lines";
import { use_fixture, write_text } from "./fixture";

const f = use_fixture();
const file = () => path.join(f.root, "projects", "p1", "events", "c1.jsonl");
const texts = (lines: Uint8Array[]) => lines.map((line) => new TextDecoder().decode(line));

it("reads a long file in pieces without losing or cutting a line at a piece's edge", async () => {
  // Lines of every length around the 4 MiB pieces, one longer than a piece, and a half-written last one.
  const lines = ["a".repeat(4 * 1024 * 1024 - 3), "bb", "c".repeat(5 * 1024 * 1024), "", "é".repeat(1000)];
  await write_text(file(), lines.join("\n") + "\nhalf");
  const reader = new AppendedLines(file());
  const first = await reader.read();
  expect(first.restarted).toBe(false);
  expect(texts(first.lines)).toEqual(lines.filter((line) => line !== ""));

  await fsp.appendFile(file(), "-line\nnext\n");
  expect(texts((await reader.read()).lines)).toEqual(["half-line", "next"]);
  expect((await reader.read()).lines).toEqual([]);
});

it("starts again from the first line of a file that was cut", async () => {
  await write_text(file(), "one\ntwo\n");
  const reader = new AppendedLines(file());
  await reader.read();
  await write_text(file(), "new\n");
  const again = await reader.read();
  expect(again.restarted).toBe(true);
  expect(texts(again.lines)).toEqual(["new"]);
});

it("passes over lines longer than the longest it hands on, also one first read while still being written", async () => {
  await write_text(file(), `one\n${"x".repeat(20)}\ntwo\n${"y".repeat(15)}`);
  const reader = new AppendedLines(file(), 10);
  expect(texts((await reader.read()).lines)).toEqual(["one", "two"]);
  await fsp.appendFile(file(), "y".repeat(30));
  await fsp.appendFile(file(), "\nthree\n");
  expect(texts((await reader.read()).lines)).toEqual(["three"]);
  await fsp.appendFile(file(), "four\n");
  expect(texts((await reader.read()).lines)).toEqual(["four"]);
});
