/**
 * The shell's updater: a check of the update endpoint, and the download and install of the
 * release it found, which the shell verifies against the built-in key before installing.
 */

import { call, transport } from "./transport";

/** A newer release than the running one, as the check found it. */
export interface AvailableUpdate {
  /** The shell's handle on the found release. */
  rid: number;
  currentVersion: string;
  version: string;
  date: string;
  body: string;
}

/** What the download reports, in order: one "Started", "Progress" per batch of bytes, one "Finished". */
export type DownloadEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

/** Answers the newer release the endpoint offers, or null when there is none. */
export function check(): Promise<AvailableUpdate | null> {
  return call<AvailableUpdate | null>("plugin:updater|check");
}

/** Downloads, verifies and installs the release; resolves once the install step is done. */
export async function download_and_install(update: AvailableUpdate, on_event: (event: DownloadEvent) => void): Promise<void> {
  const bridge = transport();
  const onEvent = bridge.callback((payload) => on_event(payload as DownloadEvent));
  try {
    await call<void>("plugin:updater|download_and_install", { rid: update.rid, onEvent });
  } finally {
    bridge.uncallback(onEvent);
  }
}
