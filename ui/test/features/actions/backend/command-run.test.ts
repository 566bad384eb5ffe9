import * as fsp from "node:fs/promises";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { WindowActions } from "../../../../src/features/actions/window-actions";
import type { Action } from "../../../../src/store/projects";
import { catch_up_card_log } from "../../../../src/features/board/events/catch-up";
import { card_now, enter, log_of, started_fields } from "../../board/support/board-world";
import { BACKEND_BUILT, start_real_backend, type RealBackend } from "../../../real-backend";
import { card, use_action_world, with_actions } from "../support/action-world";

/** Waits until the card's log holds a "died" line, as the session host appends it when the window ends. */
async function died_line(w: ReturnType<typeof use_action_world>, card_id: string): Promise<void> {
  await vi.waitFor(async () => expect(await fsp.readFile(log_of(w, card_id), "utf8")).toContain('"type":"died"'), { timeout: 30_000, interval: 100 });
}

describe.skipIf(!BACKEND_BUILT)("command runs through the real backend", () => {
  const w = use_action_world();
  let backend: RealBackend;
  let actions: WindowActions;
  let uninstall: () => void;
  beforeEach(async () => {
    backend = await start_real_backend(w.f);
    actions = new WindowActions(w.b, w.window);
    uninstall = actions.install();
  }, 60_000);
  afterEach(async () => {
    uninstall();
    await backend.stop();
  }, 30_000);

  async function run(action: Action, id = "c2000001") {
    await with_actions(w, [action]);
    const session = await enter(w, [card(id, await started_fields(w, id))]);
    const records = await actions.cards.run_on(card_now(w, id)!, action);
    return { session, records };
  }

  it("a line that fails after a while: the died line settles the record with its duration and last 20 lines", async () => {
    const action: Action = { kind: "command", name: "Suite", command: 'sleep 1; for i in $(seq 1 25); do echo "$Greeting $i"; done; exit 3', params: [{ name: "Greeting", default: "hi" }] };
    const { session, records } = await run(action);
    expect(records.api).toMatchObject({ session: "varnok-actions", window: "suite-c2000001" });
    expect(records.api.pane).toBeTruthy();
    expect(actions.cards.snapshot().live.c2000001).toMatchObject({ state: "done", window: "suite-c2000001", lines: [`Greeting=hi ${action.command} · suite-c2000001 window`] });

    await died_line(w, "c2000001");
    await catch_up_card_log(w.b, session, "c2000001");
    const record = card_now(w, "c2000001")!.ranByAction!.Suite.api;
    expect(record.pane).toBeUndefined();
    // A died line carries whole seconds, so a run of a second or so may read from 0s to 2s.
    expect(record.error).toMatch(/^Suite exited 3 after [0-2]s:\nhi 6\n/);
    expect(record.error!.split("\n").slice(1)).toEqual(Array.from({ length: 20 }, (_, i) => `hi ${i + 6}`));
    // The live panel follows the window's end; the ended window stays with its output.
    expect(actions.cards.snapshot().live.c2000001).toMatchObject({ state: "failed", window: "suite-c2000001" });
    expect(actions.cards.snapshot().live.c2000001.pane).toBeUndefined();
    expect(await w.f.bridge.commands.has_window({ window: "suite-c2000001" })).toBe(true);
    expect(await w.f.bridge.commands.capture({ at: { window: { card: null, window: "suite-c2000001" } } })).toMatch(/hi 25\n*$/);
  }, 90_000);

  it("a line that ends well at once leaves no pane and keeps its window's output; one that fails at once records its output", async () => {
    const quick = await run({ kind: "command", name: "Quick", command: "echo fine" });
    expect(Object.keys(quick.records.api)).toEqual(["startedAt", "session", "window", "at"]);
    expect(await w.f.bridge.commands.list_windows({})).toEqual(["quick-c2000001"]);
    expect(await w.f.bridge.commands.capture({ at: { window: { card: null, window: "quick-c2000001" } } })).toMatch(/^fine\n*$/);
    const { records } = await run({ kind: "command", name: "Broken", command: "echo broken >&2; exit 7" }, "c2000002");
    expect(records.api.error).toBe("Running echo broken >&2; exit 7 exited 7 straight away:\nbroken");
    expect(await w.f.bridge.commands.list_windows({})).toEqual(["quick-c2000001"]);
  }, 90_000);

  it("Kill it ends a live window", async () => {
    const { records } = await run({ kind: "command", name: "Server", command: "sleep 60" });
    expect(records.api.pane).toBeTruthy();
    w.b.set_selection_state("c2000001", []);
    await actions.cards.kill_window();
    expect(actions.cards.snapshot().live.c2000001.lines.at(-1)).toBe("killed the server-c2000001 window");
    expect(actions.cards.snapshot().live.c2000001.window).toBeUndefined();
    expect(await w.f.bridge.commands.is_dead({ run: records.api.pane })).toBe(false);
  }, 90_000);
});
