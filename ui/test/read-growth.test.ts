import * as path from "node:path";
import { expect, it } from "vitest";
import { read_growth } from "../src/bridge/fs";
import { use_fixture, write_text } from "./fixture";

const f = use_fixture();
const file = () => path.join(f.root, "projects", "p1", "events", "c1.jsonl");
const text = (bytes: Uint8Array) => new TextDecoder().decode(bytes);
const count = (cmd: string) => f.bridge.calls.filter((call) => call.cmd === cmd).length;

it.each([
  { case: "a file that grew past the offset", offset: 4, size: 10, read: "three\n", reads: 1 },
  { case: "a file as long as the offset", offset: 10, size: 10, read: "", reads: 0 },
  { case: "a file that shrank below the offset", offset: 20, size: 10, read: "", reads: 0 },
])("answers the size and the bytes after the offset of $case, and lets the handle go", async ({ offset, size, read, reads }) => {
  await write_text(file(), "one\nthree\n");
  const grown = await read_growth(file(), offset);
  expect({ size: grown.size, read: text(grown.bytes) }).toEqual({ size, read });
  expect(count("plugin:fs|read")).toBe(reads);
  await new Promise((resolve) => setTimeout(resolve, 0));
  expect(count("plugin:resources|close")).toBe(count("plugin:fs|open"));
});

it("fails with the size's failure and still lets the handle go", async () => {
  await write_text(file(), "one\n");
  f.bridge.fail = (cmd) => (cmd === "plugin:fs|stat" ? "stat refused" : undefined);
  await expect(read_growth(file(), 0)).rejects.toThrow("stat refused");
  await new Promise((resolve) => setTimeout(resolve, 0));
  expect(count("plugin:fs|open")).toBe(1);
  expect(count("plugin:resources|close")).toBe(1);
});
