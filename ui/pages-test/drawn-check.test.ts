import { chromium, type Browser } from "playwright-core";
import { afterAll, beforeAll, expect, test } from "vitest";
import { drawn_problem } from "./drawn";

let browser: Browser;
beforeAll(async () => {
  browser = await chromium.launch({ executablePath: "/usr/lib/chromium/chromium", headless: true });
});
afterAll(() => browser?.close());

const ROW = `<div id="target" style="height: 15px">a row of text</div>`;

/** A box of 400×200 px holding the element under test, with what the case puts around or over it. */
test.each([
  ["a plain element", `<div>${ROW}</div>`, null],
  ["a row whose box took no size", `<div><div id="target" style="height: 0">text</div></div>`, /is \d+×0 px/],
  ["a row below a parent that hides its overflow", `<div style="height: 10px; overflow: hidden"><div style="height: 30px"></div>${ROW}</div>`, /clipped by div/],
  ["a row inside a parent with paint containment that took no height", `<div style="contain: strict; padding-top: 4px">${ROW}</div>`, /clipped by div: \d+×0 px/],
  ["a row under an overlay", `<div>${ROW}<div id="cover" style="position: fixed; inset: 0; background: #000"></div></div>`, /covered by div#cover/],
  ["a row that takes no pointer events", `<div style="pointer-events: none">${ROW}</div>`, null],
  ["a row that takes no pointer events under an overlay", `<div style="pointer-events: none">${ROW}</div><div id="cover" style="position: fixed; inset: 0"></div>`, /covered by div#cover/],
  ["a row in a transparent parent", `<div style="opacity: 0">${ROW}</div>`, /transparent/],
])("%s", async (_name, body, problem) => {
  const page = await browser.newPage({ viewport: { width: 400, height: 200 } });
  await page.setContent(`<body style="margin: 0">${body}</body>`);
  const target = page.locator("#target");
  const found = await drawn_problem(target);
  if (problem === null) expect(found).toBeNull();
  else expect(found).toMatch(problem);
  // The check leaves no style of its own on the element.
  expect(await target.evaluate((element) => (element as HTMLElement).style.pointerEvents)).toBe("");
  await page.close();
});
