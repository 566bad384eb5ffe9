import { useCallback, useEffect, useMemo, useReducer, useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import { failure_text } from "../../bridge/transport";
import { save_project } from "../../store/projects";
import { assistant_scratch_dir } from "../../store/paths";
import { useController, useControllerPart } from "../../ui/controller";
import { accelerator_symbols } from "../../ui/key-hints";
import type { CardName } from "../../ui/card-mentions";
import { AgentPicker, column_label, select_card, type BoardController } from "../board";
import { AttachmentStrip, history_walk, leave_walk, NOT_WALKING, usePastedImages, with_reference, type WalkState } from "../composer";
import { TranscriptView } from "../transcript";
import type { AssistantController, WrittenAnswer } from "./assistant-controller";
import {
  AGENT_PICKER_TITLE,
  behind_note,
  dock_fit,
  dock_meta,
  dragged_height,
  EXAMPLES,
  is_dock_key,
  is_interrupt_key,
  PLACEHOLDER,
  prompt_hint,
  REFUSING_PLACEHOLDER,
  said_messages,
  shown_state,
} from "./dock-model";
import { DOCK_DEFAULT_HEIGHT, PROMPT_MAX_HEIGHT } from "./limits";
import type { Proposal } from "./proposal";
import { AnsweredLine, AppliedProposalCard, OpenProposalCard, RefusedProposalCard } from "./ProposalCard";
import { auto_title, refusal_message } from "./proposal-rules";
import { useDockRoom } from "./use-dock-room";

export interface AssistantDockProps {
  assistant: AssistantController;
  board: BoardController;
}

/** The strip under the board where the person talks to the project assistant. */
export function AssistantDock({ assistant: a, board: b }: AssistantDockProps) {
  const { project, board } = useControllerPart(b, (state) => ({ project: state.project, board: state.board }));
  const snapshot = useController(a);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const [text, set_text] = useState("");
  const [refusing, set_refusing] = useState<Proposal | undefined>(undefined);
  const [answered, set_answered] = useState<Map<string, WrittenAnswer>>(new Map());
  const [live_height, set_live_height] = useState<number | undefined>(undefined);
  const [walk, set_walk] = useState<WalkState>(NOT_WALKING);
  const prompt = useRef<HTMLTextAreaElement>(null);
  const [room, dock] = useDockRoom();
  const transcript = useRef<HTMLDivElement>(null);
  const project_id = project?.id ?? "";
  const attach = usePastedImages(() => assistant_scratch_dir(b.root, project_id), project_id);
  const conversation = project ? a.conversation() : undefined;
  const cards = useMemo(
    () => new Map<string, CardName>(board.tasks.map((card) => [card.id, { title: card.title, column: column_label(card.column, project?.columns ?? []) }])),
    [board.tasks, project?.columns],
  );
  const open_card = useCallback((card: string) => void select_card(b, card), [b]);

  useEffect(() => (project_id ? a.sessions.watch_conversation(project_id, redraw) : undefined), [a, project_id]);
  useEffect(() => {
    set_text("");
    set_walk(NOT_WALKING);
    set_refusing(undefined);
    set_answered(new Map());
  }, [project_id]);
  useEffect(() => {
    if (conversation) void a.sessions.show_resumed(conversation);
  });
  useEffect(() => a.take_next_ask(), [a, snapshot.asks, conversation?.state, conversation?.remote]);
  useEffect(() => a.show_proposal_rows(), [a, conversation]);

  const open = board.dockOpen === true;
  const save_open = useCallback(
    (value: boolean) => void b.change_board(project_id, (current) => ({ ...current, dockOpen: value })).catch(() => undefined),
    [b, project_id],
  );
  useEffect(() => {
    const on_key = (event: globalThis.KeyboardEvent) => {
      if (!is_dock_key(event)) return;
      event.preventDefault();
      save_open(!(b.snapshot().board.dockOpen === true));
    };
    window.addEventListener("keydown", on_key);
    return () => window.removeEventListener("keydown", on_key);
  }, [b, save_open]);
  useEffect(() => {
    const card = snapshot.reference;
    if (card === undefined) return;
    a.reference_card(undefined);
    set_text((current) => with_reference(current, card));
    set_walk(leave_walk);
    save_open(true);
    requestAnimationFrame(() => {
      const field = prompt.current;
      field?.focus();
      field?.setSelectionRange(field.value.length, field.value.length);
    });
  }, [a, snapshot.reference, save_open]);

  useEffect(() => {
    const field = prompt.current;
    if (!field) return;
    field.style.height = "auto";
    field.style.height = `${Math.min(field.scrollHeight, PROMPT_MAX_HEIGHT)}px`;
  }, [text]);

  const entries = conversation?.entries ?? [];
  const state = shown_state(snapshot.open.length, conversation?.state ?? "idle");
  useEffect(() => {
    const node = transcript.current;
    if (node) node.scrollTop = node.scrollHeight;
  }, [open, entries, snapshot.open.length, state]);

  if (!project || !conversation) return null;
  const ids = board.assistant ?? {};
  const content = entries.length > 0 || Boolean(conversation.agent === "codex" ? ids.codexSessionId : ids.claudeSessionId);
  const auto = board.assistant?.auto === true;
  const working = conversation.state === "working";
  const behind = behind_note(snapshot.behind);
  const height = live_height ?? board.dockHeight ?? DOCK_DEFAULT_HEIGHT;
  const fit = dock_fit(height, room);

  const send = (message_text: string, opens: boolean) => {
    const message = attach.message(message_text.trim());
    if (message.trim() === "") return;
    set_text("");
    attach.sent();
    set_walk(leave_walk);
    if (opens) save_open(true);
    if (refusing) {
      set_refusing(undefined);
      void a.sessions.send_to_assistant(conversation, refusal_message(refusing.tool, message));
    } else {
      void a.sessions.send_to_assistant(conversation, message);
    }
  };
  const example = (example_text: string) => void a.sessions.send_to_assistant(conversation, example_text);

  const on_prompt_key = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    const field = event.currentTarget;
    if (event.key === "Enter" && !event.shiftKey) {
      event.preventDefault();
      send(text, true);
    } else if (is_interrupt_key(event, field.selectionStart !== field.selectionEnd)) {
      if (working) {
        event.preventDefault();
        void a.sessions.interrupt_assistant(conversation);
      }
    } else if (event.key === "Escape") {
      save_open(false);
      field.blur();
    } else {
      walk_history(event, field);
    }
  };
  const walk_history = (event: KeyboardEvent<HTMLTextAreaElement>, field: HTMLTextAreaElement) => {
    const area = { text, selection_start: field.selectionStart, selection_end: field.selectionEnd };
    const step = history_walk(walk, said_messages(entries), event, area);
    if (!step.handled) return;
    event.preventDefault();
    set_walk(step.state);
    set_text(step.text);
    requestAnimationFrame(() => prompt.current?.setSelectionRange(step.text.length, step.text.length));
  };

  const note_answer = (proposal: Proposal, answer: WrittenAnswer) => set_answered((known) => new Map(known).set(proposal.id, answer));
  const refuse = (proposal: Proposal) => {
    note_answer(proposal, { ok: false });
    set_refusing(proposal);
    void a.answer_proposal(proposal, false);
    prompt.current?.focus();
  };
  const allow = async (proposal: Proposal) => {
    note_answer(proposal, { ok: true });
    // A Yes that changed nothing is logged as not ok with why; the row says so too.
    const written = await a.answer_proposal(proposal, true);
    if (written) note_answer(proposal, written);
  };
  const clear = async () => {
    set_answered((known) => {
      const next = new Map(known);
      for (const proposal of snapshot.open) next.set(proposal.id, { ok: false });
      return next;
    });
    await a.clear(conversation);
    set_answered(new Map());
    set_refusing(undefined);
  };
  const proposal_row = (id: string) => {
    const waiting = snapshot.open.find((proposal) => proposal.id === id);
    if (waiting) {
      return (
        <OpenProposalCard
          proposal={waiting}
          description={a.describe(waiting)}
          auto={auto}
          answered={answered.has(id)}
          confirmed_outside={snapshot.confirmed_outside.has(id)}
          yes={() => void allow(waiting)}
          no={() => refuse(waiting)}
        />
      );
    }
    const applied = snapshot.applied.find((proposal) => proposal.id === id);
    if (applied) return <AppliedProposalCard applied={applied} />;
    const refused = snapshot.refused.find((proposal) => proposal.id === id);
    if (refused) return <RefusedProposalCard refused={refused} />;
    return <AnsweredLine answer={answered.get(id)} />;
  };

  const toggle_auto = () => void b.change_board(project.id, (current) => ({ ...current, assistant: { ...current.assistant, auto: !auto } })).catch(() => undefined);
  const pick_agent = (agent: "claude" | "codex", model: string) => {
    const { assistantModel: _old, ...rest } = project;
    const next = model === "" ? { ...rest, assistantAgent: agent } : { ...rest, assistantAgent: agent, assistantModel: model };
    save_project(b.root, next).then(
      () => b.replace_project(next),
      (error) => b.chrome.report_error(`Could not save the assistant's agent: ${failure_text(error)}`),
    );
  };
  const toggle_key = () => {
    save_open(!open);
    if (!open) requestAnimationFrame(() => prompt.current?.focus());
  };
  const focus_prompt = (event: PointerEvent<HTMLDivElement>) => {
    if ((event.target as HTMLElement).closest("button, textarea, a, input")) return;
    event.preventDefault();
    prompt.current?.focus();
  };
  const grip_down = (event: PointerEvent<HTMLDivElement>) => {
    const grip = event.currentTarget;
    grip.setPointerCapture(event.pointerId);
    const bottom = grip.parentElement?.getBoundingClientRect().bottom ?? window.innerHeight;
    const panes_top = document.querySelector(".split")?.getBoundingClientRect().top ?? 0;
    let last = height;
    const move = (moved: globalThis.PointerEvent) => {
      last = dragged_height(bottom, moved.clientY, panes_top);
      set_live_height(last);
    };
    const up = () => {
      grip.removeEventListener("pointermove", move);
      grip.removeEventListener("pointerup", up);
      set_live_height(undefined);
      void b.change_board(project.id, (current) => ({ ...current, dockHeight: last })).catch(() => undefined);
    };
    grip.addEventListener("pointermove", move);
    grip.addEventListener("pointerup", up);
  };

  const state_chip = content && (
    <span className={`sub ${state}`}>
      <span className="dot" /> {state}
    </span>
  );
  const auto_toggle = (
    <button type="button" className={auto ? "dock-auto on" : "dock-auto"} title={auto_title(auto)} onClick={toggle_auto}>
      <span className="dot" /> auto
    </button>
  );
  const key_button = (
    <button type="button" className="dock-key" title={open ? "Collapse the assistant" : "Open the assistant"} onClick={toggle_key}>
      {accelerator_symbols("CmdOrCtrl+J")}
    </button>
  );
  const examples = (
    <div className="dock-examples">
      {EXAMPLES.map((item) => (
        <button type="button" key={item} onClick={() => example(item)}>
          {item}
        </button>
      ))}
    </div>
  );

  return (
    <div className={open ? `dock open${fit.floating ? " floating" : ""}` : "dock"} ref={dock} style={open ? { height: fit.height } : undefined}>
      {open && <div className="dock-grip" title="Drag to resize" onPointerDown={grip_down} />}
      {(open || !content) && (
        <div className="dock-head" onPointerDown={focus_prompt}>
          <span className="dock-label">Project assistant</span>
          <span className="dock-meta">{dock_meta(project.name, project.repos.length, content)}</span>
          {open && (
            <span className="dock-actions">
              {state_chip}
              {auto_toggle}
              <AgentPicker agent={conversation.agent} model={project.assistantModel ?? ""} pick={pick_agent} title={AGENT_PICKER_TITLE} />
              <button type="button" className="dock-clear" disabled={!content} onClick={() => void clear()}>
                Clear
              </button>
              {key_button}
            </span>
          )}
        </div>
      )}
      {!open && !content && examples}
      {open && (
        <div className="dock-transcript" ref={transcript}>
          {/* A resumed conversation whose transcript cannot be read shows the examples, never an empty dock. */}
          {entries.length === 0 && examples}
          <TranscriptView entries={entries} working={state === "working"} proposal={proposal_row} cards={cards} onOpen={open_card} />
        </div>
      )}
      {(attach.items.length > 0 || attach.note) && (
        <div className="dock-attached">
          <AttachmentStrip images={attach} />
        </div>
      )}
      <div className="dock-prompt" onPointerDown={focus_prompt}>
        <span className="prompt-sign">❯</span>
        <textarea
          ref={prompt}
          rows={1}
          spellCheck={false}
          value={text}
          style={{ maxHeight: PROMPT_MAX_HEIGHT }}
          placeholder={refusing ? REFUSING_PLACEHOLDER : PLACEHOLDER}
          onChange={(event) => {
            set_text(event.target.value);
            set_walk(leave_walk);
          }}
          onKeyDown={on_prompt_key}
          onFocus={() => !open && save_open(true)}
          onPaste={(event) => attach.paste(event)}
        />
        {behind && (
          <span className="dock-behind">
            ⚠{behind}
          </span>
        )}
        {open ? (
          <span className="hint">{prompt_hint(working)}</span>
        ) : (
          <>
            {state_chip}
            {auto_toggle}
            {key_button}
          </>
        )}
      </div>
    </div>
  );
}
