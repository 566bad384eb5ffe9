import { describe, expect, it } from "vitest";
import { feedback_address, percent_encode } from "../../../../src/features/chrome/menus/feedback";

describe("feedback mail", () => {
  it.each([
    ["Varnok feedback", "Varnok%20feedback"],
    ["a-b_c.d!e~f*g'h(i)j", "a-b_c.d!e~f*g'h(i)j"],
    ["x\r\ny?&=#/+", "x%0D%0Ay%3F%26%3D%23%2F%2B"],
    ["Débian ⌘", "D%C3%A9bian%20%E2%8C%98"],
  ])("percent-encodes %j as %j", (text, encoded) => {
    expect(percent_encode(text)).toBe(encoded);
  });

  it("addresses the support mailbox with the subject and a body of the facts", () => {
    expect(feedback_address({ version: "0.19.1", system: "Debian 12 (x86_64)", install: "unbundled" })).toBe(
      "mailto:support@varnok.dev?subject=Varnok%20feedback&body=What%20happened%3F%0D%0A%0D%0AVersion%3A%200.19.1%0D%0ASystem%3A%20Debian%2012%20(x86_64)%0D%0AInstall%3A%20unbundled",
    );
  });
});
