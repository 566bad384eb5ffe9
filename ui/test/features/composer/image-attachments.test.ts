import * as fs from "node:fs";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { ImageAttachments, type ClipboardItem, type PasteEvent } from "../../../src/features/composer/image-attachments";
import type { ClipboardEntry } from "../../../src/bridge/clipboard";
import { card_scratch_dir } from "../../../src/store/paths";
import { use_fixture } from "../../fixture";

const f = use_fixture();
const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]);

function file_item(type: string, file: File | null = new File([PNG], "x", { type })): ClipboardItem {
  return { kind: "file", type, getAsFile: () => file };
}

/** A paste event with these items; `stopped` says whether its default was prevented. */
function paste_of(items: ClipboardItem[], types: string[] = items.length ? ["Files"] : []): PasteEvent & { stopped: boolean } {
  const event = { clipboardData: { items, types }, stopped: false, preventDefault: () => (event.stopped = true) };
  return event;
}

const at = (seconds: number) => () => new Date(2026, 4, 1, 9, 5, seconds);

async function attachments(now = at(7), clipboard?: () => Promise<ClipboardEntry[]>) {
  const folder = await card_scratch_dir(f.store.root, { project: "p1", card: "c1" });
  return { folder, images: new ImageAttachments(() => card_scratch_dir(f.store.root, { project: "p1", card: "c1" }), now, clipboard) };
}

it("saves images pasted in the same second under the same stamp, the second with -2, and names them in the message", async () => {
  const { folder, images } = await attachments();
  const first = paste_of([file_item("image/png")]);
  await images.paste(first);
  await images.paste(paste_of([file_item("image/webp")]));
  await images.paste(paste_of([file_item("image/png")]));
  expect(first.stopped).toBe(true);
  const names = images.snapshot().items.map((item) => item.name);
  expect(names).toEqual(["pasted-20260501-090507.png", "pasted-20260501-090507.webp", "pasted-20260501-090507-2.png"]);
  expect(new Uint8Array(fs.readFileSync(path.join(folder, names[0])))).toEqual(PNG);
  expect(images.message("Look at these.")).toBe(
    names.map((name) => `Pasted image: ${path.join(folder, name)}`).join("\n\n") + "\n\nLook at these.",
  );
});

it.each([
  { what: "a PDF", items: [file_item("application/pdf")], types: ["Files"], note: "application/pdf cannot be attached. Images only: PNG, JPEG, GIF, WebP.", stopped: true },
  { what: "a file without a type", items: [file_item("")], types: ["Files"], note: "That file cannot be attached. Images only: PNG, JPEG, GIF, WebP.", stopped: true },
  { what: "an image the clipboard keeps", items: [file_item("image/gif", null)], types: ["Files"], note: "The clipboard did not hand over the image.", stopped: true },
  { what: "text beside a file", items: [file_item("application/pdf")], types: ["text/plain", "Files"], note: undefined, stopped: false },
  { what: "plain text", items: [{ kind: "string", type: "text/plain", getAsFile: () => null }], types: ["text/plain"], note: undefined, stopped: false },
])("a paste of $what attaches nothing", async ({ items, types, note, stopped }) => {
  const { images } = await attachments();
  const event = paste_of(items, types);
  await images.paste(event);
  expect(images.snapshot()).toEqual({ items: [], note });
  expect(event.stopped).toBe(stopped);
});

it("attaches the image of a paste that also offers text", async () => {
  const { images } = await attachments();
  await images.paste(paste_of([{ kind: "string", type: "text/plain", getAsFile: () => null }, file_item("image/jpeg")], ["text/plain", "Files"]));
  expect(images.snapshot().items.map((item) => item.name)).toEqual(["pasted-20260501-090507.jpg"]);
});

it("deletes the file of a removed or discarded image, and keeps the files of a sent message", async () => {
  const { images } = await attachments();
  for (let i = 0; i < 3; i++) await images.paste(paste_of([file_item("image/png")]));
  const [dropped, ...rest] = images.snapshot().items;
  images.drop(dropped);
  await expect.poll(() => fs.existsSync(dropped.path)).toBe(false);
  images.sent();
  expect(images.snapshot().items).toEqual([]);
  expect(rest.every((item) => fs.existsSync(item.path))).toBe(true);

  await images.paste(paste_of([file_item("image/png")]));
  const [discarded] = images.snapshot().items;
  await images.discard();
  expect(fs.existsSync(discarded.path)).toBe(false);
});

it("says why an image could not be saved", async () => {
  const images = new ImageAttachments(async () => "/outside/the/scope", at(1));
  await images.paste(paste_of([file_item("image/png")]));
  expect(images.snapshot().note).toBe("The image could not be saved: forbidden path: /outside/the/scope");
});

describe("a paste whose event the webview kept the clipboard from", () => {
  const entry = (type: string, content: Blob | null = new Blob([PNG], { type })): ClipboardEntry => ({
    type,
    read: () => (content ? Promise.resolve(content) : Promise.reject(new Error("gone"))),
  });

  it.each<{ what: string; clipboard: () => Promise<ClipboardEntry[]>; saved: boolean; note: string | undefined }>([
    { what: "an image is taken from the clipboard", clipboard: async () => [entry("image/bmp"), entry("image/png")], saved: true, note: undefined },
    { what: "another file is refused", clipboard: async () => [entry("application/pdf")], saved: false, note: "application/pdf cannot be attached. Images only: PNG, JPEG, GIF, WebP." },
    { what: "an image the clipboard keeps", clipboard: async () => [entry("image/png", null)], saved: false, note: "The clipboard did not hand over the image." },
    { what: "a clipboard that cannot be read takes nothing", clipboard: () => Promise.reject(new Error("denied")), saved: false, note: undefined },
  ])("$what", async ({ clipboard, saved, note }) => {
    const { folder, images } = await attachments(at(7), clipboard);
    const event = paste_of([], []);
    await images.paste(event);
    expect(event.stopped).toBe(true);
    expect(images.snapshot().note).toBe(note);
    expect(images.snapshot().items.map((item) => item.name)).toEqual(saved ? ["pasted-20260501-090507.png"] : []);
    if (saved) expect(new Uint8Array(fs.readFileSync(path.join(folder, "pasted-20260501-090507.png")))).toEqual(PNG);
  });
});
