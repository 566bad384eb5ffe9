import { useEffect, useMemo, useRef } from "react";
import { failure_text } from "../../../bridge/transport";
import type { AgentKind, Task } from "../../../store/board-types";
import type { CustomColumn, Project } from "../../../store/projects";
import { cost_hint, new_tokens, usage_breakdown } from "../../transcript";
import type { TaskFields } from "../filing/file-card";
import type { WaitReference } from "./CardWaitPicker";
import { merge_notice } from "./editor-notice";
import { TaskFieldsForm } from "./TaskFieldsForm";
import { useTaskForm } from "./useTaskForm";

// Typing pauses this long before the editor saves.
const SAVE_AFTER_MS = 400;
const NO_COLUMNS: readonly CustomColumn[] = [];

/** What the card pane reads of its Task tab: whether the form can be saved, and a way to save it now. */
export interface EditorStatus {
  ready: boolean;
  flush(): Promise<void>;
}

export interface CardEditorProps {
  card: Task;
  project: Project;
  cards: readonly Task[];
  branches: Readonly<Record<string, readonly string[]>>;
  preferred: AgentKind;
  /** The billing variables reach new sessions, so tokens cost money. */
  billed: boolean;
  scratch: () => Promise<string>;
  reference?: WaitReference;
  open_link: (href: string) => void;
  save: (card_id: string, fields: TaskFields) => Promise<void>;
  report_error: (text: string, card: string) => void;
  /** "Take <repo> off this card": answers the sentence why the repo stays, or nothing. */
  drop_repo?: (repo: string) => Promise<string | undefined>;
  on_status?: (status: EditorStatus) => void;
}

/**
 * The Task tab of the selected card: its filing fields, saved as the person types. The owner
 * keys it by the card and whether it has run, so either change starts it afresh.
 */
export function CardEditor(props: CardEditorProps) {
  const { card, project, cards, branches, preferred } = props;
  const others = useMemo(() => cards.filter((other) => other.id !== card.id), [cards, card.id]);
  const inputs = useMemo(
    () => ({ task: card, taskId: card.id, repos: project.repos, others, branchesByRepo: branches, ticketBranch: project.ticketBranch }),
    [card, project.repos, project.ticketBranch, others, branches],
  );
  const form = useTaskForm(inputs, preferred, props.scratch);
  const { model, fields } = form;
  const saved = useRef(JSON.stringify(fields));
  const latest = useRef({ fields, ready: model.ready, props });
  latest.current = { fields, ready: model.ready, props };

  const flush = async () => {
    const now = latest.current;
    const text = JSON.stringify(now.fields);
    if (!now.ready || text === saved.current) return;
    try {
      await now.props.save(now.props.card.id, now.fields);
      saved.current = text;
    } catch (error) {
      now.props.report_error(`Could not save the card: ${failure_text(error)}`, now.props.card.id);
    }
  };

  const { state } = model;
  const typed = JSON.stringify([state.title, state.body, state.ticket, state.agent, state.model, state.picked, state.bases, state.targets]);
  useEffect(() => {
    const timer = setTimeout(() => void flush(), SAVE_AFTER_MS);
    return () => clearTimeout(timer);
  }, [typed]);
  useEffect(() => () => void flush(), []);
  useEffect(() => props.on_status?.({ ready: model.ready, flush }), [model.ready]);

  const notice = merge_notice(card);
  const usage = card.usage;
  return (
    <div className="card-editor" onBlur={() => void flush()}>
      {notice && (
        <div className="editor-notice">
          <p>{notice.first}</p>
          <p>
            {notice.ticket}Change <em>Merges into</em> below to choose another target.
          </p>
        </div>
      )}
      <TaskFieldsForm
        form={form}
        columns={project.columns ?? NO_COLUMNS}
        reference={props.reference}
        onDropRepo={props.drop_repo}
        open_link={props.open_link}
      />
      {usage && (
        <div className="field tokens-field">
          <div className="field-label">Tokens</div>
          <div className="tokens-total">{`${new_tokens(usage).toLocaleString()} new · ${usage_breakdown(usage)}`}</div>
          <div className="field-hint">{cost_hint(usage, props.billed)}</div>
        </div>
      )}
      {!model.hasRun && !model.ready && <div className="editor-foot">Complete the required fields to save.</div>}
    </div>
  );
}
