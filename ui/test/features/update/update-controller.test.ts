import { describe, expect, it } from "vitest";
import type { QuitPromptTexts } from "../../../src/ui/quit-prompt-texts";
import { UpdateController } from "../../../src/features/update";
import { use_fixture } from "../../fixture";

const RELEASE = { rid: 7, currentVersion: "0.19.1", version: "0.20.0", date: "", body: "" };

/** The window around the update: the quit question's answer and the error lines. */
function host(answer: () => Promise<boolean> = async () => true) {
  const asked: QuitPromptTexts[] = [];
  const errors: string[] = [];
  return {
    asked,
    errors,
    confirm_if_working: (texts: QuitPromptTexts) => {
      asked.push(texts);
      return answer();
    },
    report_error: (text: string) => void errors.push(text),
  };
}

describe("checking for a release", () => {
  const f = use_fixture();

  it("holds what the last check answered and keeps it when a check fails", async () => {
    const updates = new UpdateController(host());
    let answer: unknown = RELEASE;
    f.bridge.commands["plugin:updater|check"] = async () => {
      if (answer instanceof Error) throw answer.message;
      return answer;
    };
    expect(await updates.manual_update_check()).toBe(true);
    expect(updates.snapshot().available).toEqual(RELEASE);
    answer = new Error("Could not resolve host: varnok.dev");
    await expect(updates.manual_update_check()).rejects.toThrow("Could not resolve host: varnok.dev");
    expect(updates.snapshot().available).toEqual(RELEASE);
    await updates.check_at_start(); // a failure at start-up shows nothing
    answer = null;
    expect(await updates.manual_update_check()).toBe(false);
    expect(updates.snapshot().available).toBeUndefined();
  });
});

describe("installing a release", () => {
  const f = use_fixture();

  /** The facility's download: its events, then its answer; the labels the button showed. */
  function serve(window: ReturnType<typeof host>, events: unknown[], failure?: string) {
    const shown: string[] = [];
    let restarted = 0;
    const updates = new UpdateController(window);
    updates.subscribe(() => shown.push(updates.snapshot().progress));
    f.bridge.commands["plugin:updater|download_and_install"] = async (args) => {
      expect(args.rid).toBe(RELEASE.rid);
      for (const event of events) f.bridge.call_back(args.onEvent, event);
      if (failure) throw failure;
      return null;
    };
    f.bridge.commands["plugin:process|restart"] = async () => void restarted++;
    return { updates, shown, restarted: () => restarted };
  }

  it("downloads with a progress label, installs and restarts", async () => {
    const window = host();
    const run = serve(window, [
      { event: "Started", data: { contentLength: 1000 } },
      { event: "Progress", data: { chunkLength: 250 } },
      { event: "Progress", data: { chunkLength: 750 } },
      { event: "Finished" },
    ]);
    await run.updates.install_update(RELEASE);
    expect(window.asked.map((texts) => texts.title)).toEqual(["Install 0.20.0"]);
    expect(run.shown).toEqual(["Downloading…", "Downloading 25%", "Downloading 100%", "Installing…"]);
    expect(run.restarted()).toBe(1);
    expect(window.errors).toEqual([]);
  });

  it("a failed download reports and offers the button again, without a restart", async () => {
    const window = host();
    const run = serve(window, [{ event: "Started", data: { contentLength: null } }], "the signature does not match the downloaded file");
    await run.updates.install_update(RELEASE);
    expect(run.updates.snapshot().progress).toBe("");
    expect(window.errors).toEqual(["Could not install 0.20.0: the signature does not match the downloaded file"]);
    expect(run.restarted()).toBe(0);
  });

  it.each([
    ["a No to the question", async () => false, []],
    ["a question that cannot be shown", async () => Promise.reject(new Error("no dialog")), ["Could not start the update: no dialog"]],
  ])("%s downloads nothing", async (_name, answer, errors) => {
    const window = host(answer);
    const run = serve(window, []);
    await run.updates.install_update(RELEASE);
    expect(f.bridge.calls.some((call) => call.cmd === "plugin:updater|download_and_install")).toBe(false);
    expect(run.shown).toEqual([]);
    expect(window.errors).toEqual(errors);
  });
});
