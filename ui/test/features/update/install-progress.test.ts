import { describe, expect, it } from "vitest";
import type { DownloadEvent } from "../../../src/bridge/updater";
import { after_event, download_started } from "../../../src/features/update/install-progress";

const started = (contentLength: number | null): DownloadEvent => ({ event: "Started", data: { contentLength } });
const progress = (chunkLength: number): DownloadEvent => ({ event: "Progress", data: { chunkLength } });
const finished: DownloadEvent = { event: "Finished" };

/** The labels after each event, from a download that has just begun. */
function labels(events: DownloadEvent[]): string[] {
  let download = download_started();
  return events.map((event) => (download = after_event(download, event)).label);
}

describe("the install button's progress label", () => {
  it.each([
    ["a known total counts up", [started(1_000_000), progress(250_000), progress(500_000)], ["Downloading…", "Downloading 25%", "Downloading 75%"]],
    ["half a percent rounds up", [started(1_000_000), progress(5_000)], ["Downloading…", "Downloading 1%"]],
    ["no total stays without a figure", [started(null), progress(5_000), progress(70_000), finished], ["Downloading…", "Downloading…", "Downloading…", "Installing…"]],
    ["the end of the download installs", [started(10), progress(10), finished], ["Downloading…", "Downloading 100%", "Installing…"]],
  ])("%s", (_name, events, shown) => {
    expect(labels(events)).toEqual(shown);
  });
});
