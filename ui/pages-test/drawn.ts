import { readFileSync } from "node:fs";
import { expect } from "vitest";
import type { Locator } from "playwright-core";

/**
 * Whether a person sees an element: the page-side check of drawn-check.js (shared with the
 * end-to-end tests of the real app) run on the element a locator finds.
 */
const drawn_check = new Function("element", `return (${readFileSync(new URL("./drawn-check.js", import.meta.url), "utf8")})(element);`) as (
  element: Element,
) => string | null;

/** Why the element is not drawn, or null when it is. */
export async function drawn_problem(element: Locator): Promise<string | null> {
  return element.evaluate(drawn_check);
}

/** Waits until the element is drawn; fails with the last reason it was not. */
export async function expect_drawn(element: Locator): Promise<void> {
  let problem: string | null = "not looked at yet";
  try {
    await expect.poll(async () => (problem = await drawn_problem(element.first()).catch((error: Error) => error.message))).toBeNull();
  } catch {
    throw new Error(`not drawn: ${problem}`);
  }
}
