/** The install button's label while a release downloads and installs. */

import type { DownloadEvent } from "../../bridge/updater";

export interface Download {
  /** Bytes expected; 0 when the server gave no length. */
  total: number;
  received: number;
  label: string;
}

export const DOWNLOADING = "Downloading…";
export const INSTALLING = "Installing…";

export function download_started(): Download {
  return { total: 0, received: 0, label: DOWNLOADING };
}

/** The download after one of the shell's events. */
export function after_event(download: Download, event: DownloadEvent): Download {
  switch (event.event) {
    case "Started":
      return { total: event.data.contentLength ?? 0, received: 0, label: DOWNLOADING };
    case "Progress": {
      const received = download.received + event.data.chunkLength;
      return { ...download, received, label: downloading_label(download.total, received) };
    }
    case "Finished":
      return { ...download, label: INSTALLING };
  }
}

/** "Downloading <p>%" with halves rounded up, or "Downloading…" without a total. */
export function downloading_label(total: number, received: number): string {
  if (total === 0) return DOWNLOADING;
  return `Downloading ${Math.round((received / total) * 100)}%`;
}
