import { ChevronDown } from "lucide-react";
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent, type MutableRefObject } from "react";
import { emit_panel_event, type PanelOpenState } from "../../backend/panel-events";
import type { AgentKind } from "../../store/board-types";
import { card_scratch_dir } from "../../store/paths";
import type { StateRoot } from "../../store/root";
import { AgentPicker, ModelSourceContext, useTaskForm, type ModelSource } from "../board";
import { AttachmentStrip } from "../composer";
import { AgentModels } from "../../store/agent/user-config";
import { accelerator_symbols } from "../../ui/key-hints";
import { capture_body } from "./capture-body";
import { filing_key, type CaptureField } from "./capture-keys";
import { request_filing } from "./request-filing";

/** What the panel keeps while it switches projects. */
export interface KeptFields {
  title: string;
  details: string;
  agent: AgentKind;
  /** Empty for the agent's own default. */
  model: string;
}

type FormState = Extract<PanelOpenState, { mode: "panel" }>;

export interface CaptureFormProps {
  state: FormState;
  kept: KeptFields;
  keep: (change: Partial<KeptFields>) => void;
  again: number;
  home: Promise<StateRoot>;
  before_leaving: MutableRefObject<() => Promise<void>>;
  dismiss: () => Promise<void>;
}

const claude_models = new AgentModels();

/**
 * The form for one project's new card. It is made afresh for each open state (a new card id,
 * the project's repos, no images); the title, details, agent and model come from the panel.
 */
export function CaptureForm({ state, kept, keep, again, home, before_leaving, dismiss }: CaptureFormProps) {
  const inputs = useMemo(
    () => ({ task: undefined, taskId: state.taskId, repos: state.repos, others: [], branchesByRepo: state.branchesByRepo, ticketBranch: state.ticketBranch }),
    [state],
  );
  const scratch = () => home.then((root) => card_scratch_dir(root, { project: state.projectId, card: state.taskId }));
  const form = useTaskForm(inputs, kept.agent, scratch);
  const { model, attach } = form;
  const [busy, set_busy] = useState(false);
  const [refusal, set_refusal] = useState<string | undefined>(undefined);
  // Once set, the pasted images belong to the card the main window files, so leaving keeps them.
  const filing = useRef(false);
  const sent = useRef(false);
  before_leaving.current = async () => {
    if (!filing.current) await attach.discard();
  };

  useLayoutEffect(() => {
    form.change({ body: capture_body(kept.title, kept.details), agent: kept.agent, model: kept.model });
  }, [kept.title, kept.details, kept.agent, kept.model]);

  useEffect(() => form.titleField.current?.focus(), [again]);

  const models = useMemo<ModelSource>(
    () => ({
      agent_models: async (agent) => (agent === "codex" ? [...(state.codexModels ?? [])] : claude_models.agent_models(agent)),
      // The panel may not read the agents' own configuration, so their defaults stay unnamed.
      default_model: async () => undefined,
    }),
    [state.codexModels],
  );

  const file = async (start: boolean) => {
    if (!model.ready || sent.current) return;
    sent.current = true;
    filing.current = true;
    set_busy(true);
    set_refusal(undefined);
    const error = await request_filing({ taskId: state.taskId, projectId: state.projectId, fields: form.fields, start });
    if (error === undefined) {
      void dismiss();
      return;
    }
    sent.current = false;
    filing.current = false;
    set_busy(false);
    set_refusal(error);
  };

  const keys = (field: CaptureField) => (event: KeyboardEvent) => {
    const act = filing_key({
      field,
      key: event.key,
      shift: event.shiftKey,
      ctrl: event.ctrlKey,
      meta: event.metaKey,
      composing: event.nativeEvent.isComposing,
    });
    if (!act) return;
    event.preventDefault();
    void file(act === "start");
  };

  const choose_project = async (id: string) => {
    if (id === state.projectId) return;
    await attach.discard();
    await emit_panel_event("varnok://panel-project", id).catch(() => undefined);
  };

  const can_file = model.ready && !busy;
  return (
    <ModelSourceContext.Provider value={models}>
      {(attach.items.length > 0 || attach.note) && (
        <div className="capture-attached">
          <AttachmentStrip images={attach} />
        </div>
      )}
      <input
        ref={form.titleField}
        className="capture-title"
        placeholder="What's the task?"
        spellCheck={false}
        value={kept.title}
        onChange={(event) => keep({ title: event.target.value })}
        onKeyDown={keys("title")}
        onPaste={attach.paste}
      />
      <textarea
        className="capture-details"
        rows={4}
        placeholder="Anything the agent needs to know."
        value={kept.details}
        onChange={(event) => keep({ details: event.target.value })}
        onKeyDown={keys("details")}
        onPaste={attach.paste}
      />
      {refusal && <div className="capture-refused">{refusal}</div>}
      <footer className="capture-foot">
        <div className="capture-context">
          <span className="capture-where">
            {state.projects.length > 1 ? (
              <label className="capture-project" title="Which board this lands in">
                <select aria-label="Project" value={state.projectId} disabled={busy} onChange={(event) => void choose_project(event.target.value)}>
                  {state.projects.map((project) => (
                    <option key={project.id} value={project.id}>
                      {project.name}
                    </option>
                  ))}
                </select>
                <ChevronDown className="mark" aria-hidden />
              </label>
            ) : (
              <span className="capture-project-name">{state.project}</span>
            )}
            <span className="capture-bases">· {model.bases.join(", ")}</span>
          </span>
          <AgentPicker agent={kept.agent} model={kept.model} pick={(agent, chosen) => keep({ agent, model: chosen })} />
        </div>
        <div className="capture-endings">
          <span className="capture-keys">
            <kbd>{accelerator_symbols("Escape")}</kbd> close
          </span>
          <span className="capture-note">{state.slotsFree ? "Starts now" : "No slot · to Ready"}</span>
          <button type="button" className="capture-act" disabled={!can_file} onClick={() => void file(false)}>
            Backlog <span className="key-hint">{accelerator_symbols("Enter")}</span>
          </button>
          <button type="button" className="capture-act primary" disabled={!can_file} onClick={() => void file(true)}>
            Start <span className="key-hint">{accelerator_symbols("Shift+Enter")}</span>
          </button>
        </div>
      </footer>
    </ModelSourceContext.Provider>
  );
}
