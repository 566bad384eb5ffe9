import { useEffect, useLayoutEffect, useState, type RefObject } from "react";
import { CABLES_SETTLE_MS } from "./limits";
import { lay_cables, same_cables, type Cable, type CableLayout, type CableLink, type Rect } from "./cables";

function relative(box: DOMRect, origin: DOMRect, strip: HTMLElement): Rect {
  const dx = strip.scrollLeft - origin.left;
  const dy = strip.scrollTop - origin.top;
  return { left: box.left + dx, top: box.top + dy, right: box.right + dx, bottom: box.bottom + dy };
}

/** Where the link's cards and columns are drawn now, in the strip's own coordinates. */
function measure(strip: HTMLElement, links: readonly CableLink[]): CableLayout & { width: number } {
  const origin = strip.getBoundingClientRect();
  const cards = new Map<string, Rect>();
  const columns = new Map<string, { column: Rect; list: Rect }>();
  for (const link of links) {
    for (const card of [link.blocker, link.waiter]) {
      const tile = strip.querySelector<HTMLElement>(`[data-card="${card.id}"]`);
      if (tile && !cards.has(card.id)) cards.set(card.id, relative(tile.getBoundingClientRect(), origin, strip));
      const column = strip.querySelector<HTMLElement>(`[data-column="${CSS.escape(card.column)}"]`);
      const list = column?.querySelector<HTMLElement>(".column-list");
      if (column && list && !columns.has(card.column)) {
        columns.set(card.column, { column: relative(column.getBoundingClientRect(), origin, strip), list: relative(list.getBoundingClientRect(), origin, strip) });
      }
    }
  }
  const last = strip.querySelector<HTMLElement>(".column:last-of-type");
  const width = last ? relative(last.getBoundingClientRect(), origin, strip).right : strip.scrollWidth;
  return { cards, columns, height: strip.scrollHeight, width };
}

/**
 * The cables overlay: drawn over the columns strip without taking pointer events, recomputed after
 * every layout, on scroll and on resize, and stored only when a cable changed. While the columns
 * change their collapse it hides until they have settled.
 */
export function Cables({ strip, links, settle_key }: { strip: RefObject<HTMLElement | null>; links: readonly CableLink[]; settle_key: string }) {
  const [drawn, set_drawn] = useState<{ cables: Cable[]; width: number; height: number }>({ cables: [], width: 0, height: 0 });
  const [settling, set_settling] = useState(false);

  const recompute = () => {
    const element = strip.current;
    if (!element || links.length === 0) {
      set_drawn((was) => (was.cables.length === 0 ? was : { cables: [], width: 0, height: 0 }));
      return;
    }
    const layout = measure(element, links);
    const cables = lay_cables(links, layout);
    set_drawn((was) =>
      same_cables(was.cables, cables) && was.width === layout.width && was.height === layout.height ? was : { cables, width: layout.width, height: layout.height },
    );
  };

  useLayoutEffect(recompute);

  useEffect(() => {
    const element = strip.current;
    if (!element || links.length === 0) return;
    element.addEventListener("scroll", recompute, { passive: true });
    window.addEventListener("resize", recompute);
    return () => {
      element.removeEventListener("scroll", recompute);
      window.removeEventListener("resize", recompute);
    };
  }, [links, strip]);

  const [last_key, set_last_key] = useState(settle_key);
  if (last_key !== settle_key) {
    set_last_key(settle_key);
    set_settling(true);
  }
  useEffect(() => {
    if (!settling) return;
    const timer = setTimeout(() => set_settling(false), CABLES_SETTLE_MS);
    return () => clearTimeout(timer);
  }, [settling, settle_key]);

  if (links.length === 0 || drawn.cables.length === 0 || settling) return null;
  return (
    <svg className="cables" width={drawn.width} height={drawn.height} aria-hidden>
      <defs>
        <marker id="cable-tie-pending" viewBox="-3 -3 6 6" markerWidth="6" markerHeight="6" markerUnits="userSpaceOnUse">
          <circle r="2.75" className="cable-tie pending" />
        </marker>
        <marker id="cable-head-pending" viewBox="0 -4 8 8" refX="7" markerWidth="8" markerHeight="8" orient="auto" markerUnits="userSpaceOnUse">
          <path d="M0 -4 L8 0 L0 4 z" className="cable-head pending" />
        </marker>
        <marker id="cable-tie-landed" viewBox="-3 -3 6 6" markerWidth="6" markerHeight="6" markerUnits="userSpaceOnUse">
          <circle r="2.25" className="cable-tie landed" />
        </marker>
        <marker id="cable-head-landed" viewBox="0 -4 8 8" refX="7" markerWidth="7" markerHeight="7" orient="auto" markerUnits="userSpaceOnUse">
          <path d="M0 -4 L8 0 L0 4 z" className="cable-head landed" />
        </marker>
      </defs>
      {drawn.cables.map((cable) => {
        const kind = cable.pending ? "pending" : "landed";
        return (
          <path
            key={cable.key}
            d={cable.path}
            className={`cable ${kind}`}
            markerStart={`url(#cable-tie-${kind})`}
            markerEnd={`url(#cable-head-${kind})`}
          />
        );
      })}
    </svg>
  );
}
