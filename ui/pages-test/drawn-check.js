// Why an element is not drawn where a person would see it, or null when it is.
// Shared by the page tests (Chromium) and the end-to-end tests of the real app (WebKit):
// the text is one function expression, called in the page with the element, or with a CSS
// selector and an optional text: then null when one of the elements it finds (holding the text)
// is drawn, else why the first is not.
//
// Drawn means: its box has a usable size, the part of it left inside the boxes of every
// ancestor that clips (overflow, paint containment, a clip path) and inside the window is still
// usable, and the element found at the middle of that part is the element or lies inside it.
function drawn_problem(target, text) {
  if (typeof target === "string") {
    const found = [...document.querySelectorAll(target)].filter((element) => text == null || element.textContent.includes(text));
    if (!found.length) return `nothing matching ${target}` + (text == null ? "" : ` holds ${JSON.stringify(text)}`);
    let first = null;
    for (const element of found) {
      const problem = drawn_problem(element);
      if (!problem) return null;
      first = first ?? problem;
    }
    return first;
  }
  const element = target;
  const usable = 2;
  const name = (node) =>
    node ? node.tagName.toLowerCase() + (node.id ? "#" + node.id : "") + (typeof node.className === "string" && node.className ? "." + node.className.trim().split(/\s+/).join(".") : "") : "nothing";
  if (!element || !element.isConnected) return "not in the page";
  const style = getComputedStyle(element);
  if (style.visibility !== "visible") return `${name(element)} has visibility ${style.visibility}`;
  const box = element.getBoundingClientRect();
  if (box.width < usable || box.height < usable) return `${name(element)} is ${box.width}×${box.height} px`;
  let left = box.left, top = box.top, right = box.right, bottom = box.bottom;
  const clip_to = (edges, by) => {
    left = Math.max(left, edges.left);
    top = Math.max(top, edges.top);
    right = Math.min(right, edges.right);
    bottom = Math.min(bottom, edges.bottom);
    // An element smaller than a few pixels must be whole; a larger one keeps a usable part.
    const wide = Math.min(box.width, 8), high = Math.min(box.height, 8);
    return right - left < wide - 0.5 || bottom - top < high - 0.5 ? `${name(element)} is clipped by ${by}: ${Math.max(0, right - left).toFixed(0)}×${Math.max(0, bottom - top).toFixed(0)} px of ${box.width.toFixed(0)}×${box.height.toFixed(0)} left` : null;
  };
  for (let ancestor = element.parentElement; ancestor; ancestor = ancestor.parentElement) {
    const clipping = getComputedStyle(ancestor);
    if (clipping.opacity === "0") return `${name(ancestor)} around it is transparent`;
    const clips = clipping.overflowX !== "visible" || clipping.overflowY !== "visible" ||
      /paint|strict|content/.test(clipping.contain) || clipping.clipPath !== "none";
    if (!clips) continue;
    const problem = clip_to(ancestor.getBoundingClientRect(), name(ancestor));
    if (problem) return problem;
  }
  const outside = clip_to({ left: 0, top: 0, right: innerWidth, bottom: innerHeight }, "the window");
  if (outside) return outside;
  const x = (left + right) / 2, y = (top + bottom) / 2;
  // An element that takes no pointer events (a terminal's rows) is passed over by the hit test:
  // it is looked for as if it took them, so only what lies over it counts as covering it.
  const passed_over = style.pointerEvents === "none";
  const inline = [element.style.getPropertyValue("pointer-events"), element.style.getPropertyPriority("pointer-events")];
  if (passed_over) element.style.setProperty("pointer-events", "auto", "important");
  const hit = document.elementFromPoint(x, y);
  if (passed_over) element.style.setProperty("pointer-events", ...inline);
  if (!hit || !(hit === element || element.contains(hit))) return `${name(element)} is covered by ${name(hit)} at ${x.toFixed(0)},${y.toFixed(0)}`;
  return null;
}
