import { describe, expect, it } from "vitest";
import { can_replace_itself, install_texts, notice_text } from "../../../src/features/update/update-texts";

describe("the update notice's text", () => {
  it.each([
    [null, true, "Varnok 0.20.0 is out. This is 0.19.1."],
    ["appimage", true, "Varnok 0.20.0 is out. This is 0.19.1."],
    ["nsis", true, "Varnok 0.20.0 is out. This is 0.19.1."],
    ["msi", true, "Varnok 0.20.0 is out. This is 0.19.1."],
    ["deb", false, "Varnok 0.20.0 is out. This is 0.19.1. This copy came from the .deb, so it cannot replace itself."],
    ["rpm", false, "Varnok 0.20.0 is out. This is 0.19.1. This copy came from the .rpm, so it cannot replace itself."],
  ])("install kind %j: replaces itself %j", (kind, replaces, text) => {
    expect(can_replace_itself(kind)).toBe(replaces);
    expect(notice_text("0.20.0", "0.19.1", kind)).toBe(text);
  });

  it("asks before the restart with the install's words", () => {
    expect(install_texts("0.20.0")).toEqual({
      title: "Install 0.20.0",
      does: "the restart ends them",
      instead: "The update will still be here when you come back to it.",
      ok: "Restart now",
    });
  });
});
