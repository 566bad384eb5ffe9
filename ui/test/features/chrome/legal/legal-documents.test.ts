import { describe, expect, it } from "vitest";
import { link_decision } from "../../../../src/features/chrome/legal/legal-documents";

const app_page = new URL("varnok://localhost/index.html");
const in_terms = (href: string) => link_decision(href, new URL(href, "varnok://localhost/legal/terms.html"), app_page);

describe("a link inside a legal page", () => {
  it.each([
    ["privacy.html", { kind: "document", id: "privacy" }],
    ["notices", { kind: "document", id: "notices" }],
    ["https://example.com/a?b", { kind: "external", url: "https://example.com/a?b" }],
    ["http://example.com", { kind: "external", url: "http://example.com/" }],
    ["mailto:support@varnok.dev", { kind: "external", url: "mailto:support@varnok.dev" }],
    ["versions.html", { kind: "follow" }],
    ["fonts/../third-party.txt", { kind: "follow" }],
    ["../index.html", { kind: "refuse" }],
    ["%2e%2e/index.html", { kind: "refuse" }],
    ["/assets/main.js", { kind: "refuse" }],
    ["javascript:alert(1)", { kind: "refuse" }],
    ["file:///etc/passwd", { kind: "refuse" }],
    ["varnok://elsewhere/legal/terms.html", { kind: "refuse" }],
    ["HTTPS://example.com", { kind: "refuse" }],
  ])("%j: %j", (href, decision) => {
    expect(in_terms(href)).toEqual(decision);
  });
});
