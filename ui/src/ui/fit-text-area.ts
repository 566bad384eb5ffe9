/** Text areas that grow with their text. */

const fitted_lengths = new WeakMap<HTMLTextAreaElement, number>();

/**
 * Makes the text area as high as its text, up to `max` pixels. Setting the height to "auto" to
 * measure lays the whole page out once more, so that happens only when the text got shorter and
 * the box may have to shrink; a longer text that still fits changes nothing.
 */
export function fit_text_area(area: HTMLTextAreaElement, max = Number.POSITIVE_INFINITY): void {
  const before = fitted_lengths.get(area);
  fitted_lengths.set(area, area.value.length);
  const may_shrink = before === undefined || area.value.length < before;
  if (!may_shrink && area.scrollHeight <= area.clientHeight) return;
  const borders = area.offsetHeight - area.clientHeight;
  if (may_shrink) area.style.height = "auto";
  const height = `${Math.min(area.scrollHeight + borders, max)}px`;
  if (area.style.height !== height) area.style.height = height;
}
