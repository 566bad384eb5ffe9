/** The main window's zoom. */

import { LARGEST_ZOOM, SMALLEST_ZOOM } from "./limits";

export type ZoomKey = "-" | "=" | "+" | "0";

function clamped(zoom: number): number {
  return Math.min(LARGEST_ZOOM, Math.max(SMALLEST_ZOOM, zoom));
}

/** The zoom after a zoom key: "0" resets, the others step by a tenth, kept to one decimal. */
export function zoom_step(current: number, key: ZoomKey): number {
  if (key === "0") return 1;
  const stepped = key === "-" ? current - 0.1 : current + 0.1;
  // 0.7 + 0.1 is 0.7999… in floating point; one decimal is what the user stepped to.
  return clamped(Math.round(stepped * 10) / 10);
}

/** A zoom read from the settings file; anything but a number within the allowed range reads as 1. */
export function stored_zoom(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) && value >= SMALLEST_ZOOM && value <= LARGEST_ZOOM ? value : 1;
}
