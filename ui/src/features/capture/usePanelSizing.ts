import { useEffect, useRef, useState, type RefObject } from "react";
import { panel_resize, type PanelSize } from "../../backend/desktop";
import { emit_panel_event, type PanelOpenState } from "../../backend/panel-events";
import { SIZE_REPORT_DELAY_MS } from "./limits";
import { fit_on_screen, make_sizing, measured, resized } from "./panel-sizing";

const inner_size = (): PanelSize => ({ width: window.innerWidth, height: window.innerHeight });

/**
 * Sizes the panel's window to its content (the root element's height) until the window has a
 * size of the person's: one the open state brings, or one they resize it to. Answers whether
 * the panel is sized, which is final.
 */
export function usePanelSizing(root: RefObject<HTMLElement | null>, open: PanelOpenState | undefined): boolean {
  const [sized, set_sized] = useState(false);
  const sized_now = useRef(false);
  const sizing = useRef(make_sizing(inner_size(), false));
  const report = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const become_sized = () => {
    sized_now.current = true;
    set_sized(true);
  };
  const cancel_report = () => clearTimeout(report.current);

  useEffect(() => {
    cancel_report();
    if (!open || sized_now.current) return;
    sizing.current = make_sizing(inner_size(), open.size !== undefined);
    if (open.size) {
      become_sized();
      return;
    }
    const element = root.current;
    if (!element) return;
    const watch = new ResizeObserver(() => {
      if (sized_now.current) return watch.disconnect();
      const height = Math.min(Math.ceil(element.getBoundingClientRect().height), window.screen.availHeight);
      if (height === sizing.current.seen.height) return;
      sizing.current = measured(sizing.current, height);
      panel_resize(height).catch(() => undefined);
    });
    watch.observe(element);
    return () => watch.disconnect();
  }, [open, root]);

  useEffect(() => {
    if (!open) return;
    const on_resize = () => {
      const size = inner_size();
      sizing.current = resized(sizing.current, size);
      if (!sizing.current.taken) return;
      become_sized();
      cancel_report();
      const kept = fit_on_screen(size, window.screen);
      report.current = setTimeout(() => emit_panel_event("varnok://panel-sized", kept).catch(() => undefined), SIZE_REPORT_DELAY_MS);
    };
    window.addEventListener("resize", on_resize);
    return () => window.removeEventListener("resize", on_resize);
  }, [open]);

  useEffect(() => cancel_report, []);
  return sized;
}
