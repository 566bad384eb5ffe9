import { describe, expect, it } from "vitest";
import { capture_body } from "../../../src/features/capture/capture-body";
import { heading_of } from "../../../src/features/board";

describe("capture_body", () => {
  it.each([
    ["  Fix the login  ", "", "Fix the login", "Fix the login"],
    ["Fix the login", "  \n ", "Fix the login", "Fix the login"],
    ["Fix the login", "The form drops\nthe password.", "Fix the login\n\nThe form drops\nthe password.", "Fix the login"],
    ["## Fix the login", "", "## Fix the login", "Fix the login"],
    ["", "Only details", "\n\nOnly details", ""],
  ])("%j and %j make %j, titled %j", (title, details, body, heading) => {
    expect(capture_body(title, details)).toBe(body);
    expect(heading_of(body)).toBe(heading);
  });
});
