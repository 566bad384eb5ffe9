import { describe, expect, it, vi } from "vitest";
import {
  drop_queued,
  interrupt_agent,
  queue_message,
  send_queued,
  settle_after_resume,
} from "../../../../src/features/board/messages/message-queue";
import { card } from "../card-fixture";
import { card_now, card_on_disk, enter, give_session, started_fields, use_board_world, worktree_of } from "../support/board-world";

const w = use_board_world();
const ID = "fb000001";

/** Holds `send_text` until the returned function is called. */
function hold_sends(): () => void {
  let release!: () => void;
  w.host.send_gate = new Promise((resolve) => (release = resolve));
  return release;
}

type Step = { queue: string } | { remove: number };

describe("a send in flight", () => {
  it.each<{ what: string; queued: string[]; during: Step[]; sent: string; after: string[] | undefined }>([
    { what: "takes the whole queue", queued: ["a", "b"], during: [], sent: "a\n\nb", after: undefined },
    { what: "leaves a message queued meanwhile", queued: ["a", "b"], during: [{ queue: "c" }], sent: "a\n\nb", after: ["c"] },
    { what: "drops a removed text once", queued: ["a", "b"], during: [{ remove: 0 }], sent: "a\n\nb", after: undefined },
    { what: "keeps what was queued after a removal", queued: ["a", "b"], during: [{ remove: 0 }, { queue: "c" }], sent: "a\n\nb", after: ["c"] },
    { what: "keeps a same text queued again after a removal", queued: ["a", "a"], during: [{ remove: 1 }, { queue: "a" }], sent: "a\n\na", after: ["a"] },
    { what: "keeps a new text when all it took was removed", queued: ["a"], during: [{ remove: 0 }, { queue: "b" }], sent: "a", after: ["b"] },
    { what: "keeps the new one when the new one is removed", queued: ["a"], during: [{ queue: "b" }, { queue: "c" }, { remove: 1 }], sent: "a", after: ["c"] },
  ])("$what", async ({ queued, during, sent, after }) => {
    await enter(w, [card(ID, { column: "development", ...(await started_fields(w, ID)), queued })]);
    give_session(w, ID, { sub: "working" });
    const release = hold_sends();
    const sending = send_queued(w.b, w.project, ID);
    await vi.waitFor(() => expect(w.b.outbox.is_sending(ID)).toBe(true));
    for (const step of during) {
      if ("queue" in step) await queue_message(w.b, w.project, ID, step.queue);
      else await drop_queued(w.b, w.project, ID, step.remove);
    }
    release();
    await sending;
    expect(w.host.sent).toEqual([{ task: ID, text: sent }]);
    expect(card_now(w, ID)?.queued).toEqual(after);
    expect((await card_on_disk(w, ID))?.queued).toEqual(after);
  });

  it("makes a second send wait for the next trigger", async () => {
    await enter(w, [card(ID, { column: "development", queued: ["a"] })]);
    give_session(w, ID, { sub: "working" });
    const release = hold_sends();
    const first = send_queued(w.b, w.project, ID);
    await vi.waitFor(() => expect(w.b.outbox.is_sending(ID)).toBe(true));
    await queue_message(w.b, w.project, ID, "b");
    await send_queued(w.b, w.project, ID);
    release();
    await first;
    expect(w.host.sent.map((one) => one.text)).toEqual(["a"]);
    expect(card_now(w, ID)?.queued).toEqual(["b"]);
  });
});

describe("queue_message", () => {
  it.each([
    { sub: "working" as const, sent: [], queued: ["hello"] },
    { sub: "idle" as const, sent: ["hello"], queued: undefined },
  ])("for an agent that is $sub sends $sent.length", async ({ sub, sent, queued }) => {
    await enter(w, [card(ID, { column: "development" })]);
    give_session(w, ID, { sub });
    await queue_message(w.b, w.project, ID, "hello");
    expect(w.host.sent.map((one) => one.text)).toEqual(sent);
    const saved = await card_on_disk(w, ID);
    expect(saved?.lastActor).toBe("you");
    expect(saved?.queued).toEqual(queued);
  });

  it("resumes the stored session of a card with no live session, the queued text as its prompt", async () => {
    await enter(w, [card(ID, { column: "approved", ...(await started_fields(w, ID)), claudeSessionId: "s-1", stopped: true })]);
    await queue_message(w.b, w.project, ID, "Please add a test.");
    expect(w.host.starts).toHaveLength(1);
    expect(w.host.starts[0]).toMatchObject({ task: ID, cwd: worktree_of(w, ID), resume: "s-1", prompt: "Please add a test." });
    const saved = await card_on_disk(w, ID);
    expect(saved).toMatchObject({ resumed: true, port: 14200 });
    expect(saved).not.toHaveProperty("queued");
    expect(saved).not.toHaveProperty("stopped");
    expect(w.b.live.record(w.project.id, ID)).toMatchObject({ session: true });
    expect(w.b.live.record(w.project.id, ID).sub).toBeUndefined();
  });

  it("keeps the queue whole when the resume fails, and turns an ask under way into the block text", async () => {
    await enter(w, [card(ID, { column: "development", ...(await started_fields(w, ID)), asked: "rebase" })]);
    w.b.live.set_live(w.project.id, ID, { rebasing: true });
    w.host.start_failure = "no agent slot is free";
    await queue_message(w.b, w.project, ID, "go on");
    expect(w.chrome.lines(ID)).toEqual(["Could not send the queued message: no agent slot is free"]);
    const saved = await card_on_disk(w, ID);
    expect(saved).toMatchObject({ queued: ["go on"], mergeBlocked: "no agent slot is free" });
    expect(saved).not.toHaveProperty("asked");
    expect(w.b.live.record(w.project.id, ID).rebasing).toBeFalsy();
  });
});

describe("interrupt_agent", () => {
  it("interrupts, counts the agent idle and sends the queue at once", async () => {
    await enter(w, [card(ID, { column: "development", queued: ["stop that", "do this"] })]);
    give_session(w, ID, { sub: "working" });
    w.chrome.report_error("old", ID);
    await interrupt_agent(w.b, w.project, ID);
    expect(w.host.interrupted).toEqual([ID]);
    expect(w.host.sent).toEqual([{ task: ID, text: "stop that\n\ndo this" }]);
    expect(w.b.live.record(w.project.id, ID).sub).toBe("idle");
    expect(w.chrome.lines(ID)).toEqual([]);
  });

  it("reports a failed interrupt and leaves the sub-state as it was", async () => {
    await enter(w, [card(ID, { column: "development" })]);
    give_session(w, ID, { sub: "working" });
    w.host.interrupt_failure = "no session: varnok-fb000001";
    await interrupt_agent(w.b, w.project, ID);
    expect(w.chrome.lines(ID)).toEqual(["Could not interrupt the agent: no session: varnok-fb000001"]);
    expect(w.b.live.record(w.project.id, ID).sub).toBe("working");
  });
});

it("sends what was queued 3 s after a resumed session reported its start", async () => {
  vi.useFakeTimers();
  try {
    await enter(w, [card(ID, { column: "development", queued: ["next"] })]);
    give_session(w, ID, { sub: undefined });
    settle_after_resume(w.b, w.project, ID, 1_800_000_000);
    await vi.advanceTimersByTimeAsync(2999);
    expect(w.host.sent).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await vi.waitFor(() => expect(w.host.sent).toEqual([{ task: ID, text: "next" }]));
    expect(w.b.live.record(w.project.id, ID)).toMatchObject({ sub: "idle", since: 1_800_000_000_000 });
  } finally {
    vi.useRealTimers();
  }
});
