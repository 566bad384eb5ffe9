import { describe, expect, it } from "vitest";
import { classify_paste, paste_stamp, pasted_message, pasted_name } from "../../../src/features/composer/pasted-images";

const file = (type: string) => ({ kind: "file", type });
const text = { kind: "string", type: "text/plain" };

describe("what a paste is", () => {
  it.each([
    ["no clipboard data", { has_data: false, items: [], types: [] }, { kind: "text" }],
    ["data that offers nothing: the webview kept it", { has_data: true, items: [], types: [] }, { kind: "kept" }],
    ["plain text", { has_data: true, items: [text], types: ["text/plain"] }, { kind: "text" }],
    ["a PNG", { has_data: true, items: [file("image/png")], types: ["Files"] }, { kind: "image", index: 0, extension: "png" }],
    ["text with a JPEG beside it attaches the image", { has_data: true, items: [text, file("image/jpeg")], types: ["text/plain", "Files"] }, { kind: "image", index: 1, extension: "jpg" }],
    ["a PDF is refused by its type", { has_data: true, items: [file("application/pdf")], types: ["Files"] }, { kind: "refused", note: "application/pdf cannot be attached. Images only: PNG, JPEG, GIF, WebP." }],
    ["a file without a type", { has_data: true, items: [file("")], types: ["Files"] }, { kind: "refused", note: "That file cannot be attached. Images only: PNG, JPEG, GIF, WebP." }],
    ["a file with text pastes the text", { has_data: true, items: [file("application/pdf"), text], types: ["Files", "text/plain"] }, { kind: "text" }],
  ])("%s", (_, facts, kind) => {
    expect(classify_paste(facts)).toEqual(kind);
  });
});

describe("names and the message", () => {
  it("stamps the local time and numbers later files of the same second", () => {
    const stamp = paste_stamp(new Date(2026, 0, 5, 7, 8, 9));
    expect(stamp).toBe("20260105-070809");
    expect([pasted_name(stamp, "png", 1), pasted_name(stamp, "png", 2)]).toEqual(["pasted-20260105-070809.png", "pasted-20260105-070809-2.png"]);
  });

  it.each([
    [["/s/a.png", "/s/b.png"], "Look", "Pasted image: /s/a.png\n\nPasted image: /s/b.png\n\nLook"],
    [[], "Look", "Look"],
    [["/s/a.png"], "", "Pasted image: /s/a.png"],
  ])("%j with %j", (paths, body, message) => {
    expect(pasted_message(paths, body)).toBe(message);
  });
});
