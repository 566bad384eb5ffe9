import { describe, expect, it } from "vitest";
import { branch_suffix, card_branch, card_branch_from, column_id, slug, ticket_branch } from "../src/store/names";

describe("slug", () => {
  it.each([
    ["Fix the login page for users with very long names", "fix-the-login-page-for-users"],
    ["  Hello, World!  ", "hello-world"],
    ["Ünïcode", "n-code"],
    ["日本語", ""],
    // The only "-" within the first 32 characters stands at index 10: no cut back to it.
    ["abcdefghij-klmnopqrstuvwxyzabcdefghijklmn", "abcdefghij-klmnopqrstuvwxyzabcde"],
    // A cut that ends on "-" loses it.
    ["abcdefghijklmnopqrstuvwxyzabcde fghij", "abcdefghijklmnopqrstuvwxyzabcde"],
  ])("%j gives %j", (text, expected) => {
    expect(slug(text)).toBe(expected);
  });
});

describe("card branches", () => {
  it("builds the branch from the title, or task when the title has no slug", () => {
    expect(card_branch("1a2b3c4d", "Fix it!")).toBe("varnok/1a2b3c4d-fix-it");
    expect(card_branch("1a2b3c4d", "   ")).toBe("varnok/1a2b3c4d-task");
    expect(card_branch("1a2b3c4d", "Ünïcode")).toBe("varnok/1a2b3c4d-n-code");
  });

  it.each([
    ["varnok/1a2b3c4d-fix-it", "fix-it"],
    ["varnok/ffffffff-x", "ffffffff-x"],
    ["feature/x", "feature/x"],
  ])("branch_suffix of %j is %j", (branch, suffix) => {
    expect(branch_suffix(branch, "1a2b3c4d")).toBe(suffix);
  });

  it("turns a typed branch into a card branch", () => {
    expect(card_branch_from("1a2b3c4d", "Feature/Login Page")).toBe("varnok/1a2b3c4d-feature-login-page");
    expect(card_branch_from("1a2b3c4d", "varnok/1a2b3c4d-keep-me")).toBe("varnok/1a2b3c4d-keep-me");
    expect(card_branch_from("1a2b3c4d", "///")).toBe("varnok/1a2b3c4d-task");
  });
});

describe("ticket_branch", () => {
  it.each([
    ["feature/{key}-{key}", " 42 ", "feature/42-42"],
    ["", "42", undefined],
    ["feature/{key}", "  ", undefined],
  ])("%j with %j gives %j", (pattern, ticket, expected) => {
    expect(ticket_branch(pattern, ticket)).toBe(expected);
  });
});

describe("column_id", () => {
  const builtin = ["backlog", "ready", "development", "review", "approved", "done", "project"];
  it.each([
    ["Review", builtin, "review-2"],
    ["Review", [...builtin, "review-2"], "review-3"],
    ["!!!", [], "column"],
    ["QA / Staging", builtin, "qa-staging"],
  ])("%j gives %j", (name, taken, expected) => {
    expect(column_id(name, taken)).toBe(expected);
  });
});
