import { Trash2 } from "lucide-react";
import { memo, useCallback, useLayoutEffect, useMemo, useRef, useState, type ReactNode, type RefObject } from "react";
import type { AgentKind, Task } from "../../../store/board-types";
import type { CustomColumn } from "../../../store/projects";
import { fit_text_area } from "../../../ui/fit-text-area";
import { Markdown } from "../../../ui/Markdown";
import { AttachmentStrip, type PastedImages } from "../../composer";
import { AgentPicker } from "./AgentPicker";
import { CardWaitPicker, type WaitReference } from "./CardWaitPicker";
import { waits_hint, type TaskFormModel, type TaskFormState } from "./task-form";
import type { TaskForm } from "./useTaskForm";

interface Props {
  form: TaskForm;
  columns: readonly CustomColumn[];
  reference?: WaitReference;
  /** Takes a repo off a card that has run; answers an error text or nothing. */
  onDropRepo?: (repo: string) => Promise<string | undefined>;
  open_link: (href: string) => void;
}

function Field({ label, hint, className, children }: { label: string; hint?: ReactNode; className?: string; children: ReactNode }) {
  return (
    <div className={`field${className ? ` ${className}` : ""}`}>
      <div className="field-label">{label}</div>
      {children}
      {hint !== undefined && <div className="field-hint">{hint}</div>}
    </div>
  );
}

/** What a base or target field shows. */
interface BranchText {
  value: string;
  placeholder: string;
  options: readonly string[];
  list_id: string;
}

/** A base or target field that offers the repo's branches once the person has typed in it. */
function BranchInput({ text, disabled, onChange }: { text: BranchText; disabled?: boolean; onChange: (text: string) => void }) {
  const [typed, set_typed] = useState(false);
  return (
    <>
      <input
        className="base-input"
        value={text.value}
        placeholder={text.placeholder}
        disabled={disabled}
        spellCheck={false}
        list={typed ? text.list_id : undefined}
        onChange={(event) => {
          set_typed(true);
          onChange(event.target.value);
        }}
      />
      {typed && (
        <datalist id={text.list_id}>
          {text.options.map((name) => (
            <option key={name} value={name} />
          ))}
        </datalist>
      )}
    </>
  );
}

/** One repo's row of the repo fields: its base (fixed once the card has run) and its target. */
interface RepoRow {
  repo: string;
  off: boolean;
  base: BranchText | string;
  target: BranchText;
}

/**
 * What the repo fields show, worked out from the form: it changes with the repos, bases, targets,
 * waits and ticket, never with the text typed in the body, so a key there draws none of it again.
 */
interface RepoView {
  several: boolean;
  has_run: boolean;
  started: boolean;
  droppable: boolean;
  picked: number;
  rows: RepoRow[];
  cut_notes: string[];
}

function repo_view(model: TaskFormModel, droppable: boolean): RepoView {
  const { inputs, hasRun, state } = model;
  const list_id = (kind: string, repo: string) => `${kind}-${inputs.taskId}-${repo}`;
  const branch_text = (kind: "base" | "target", repo: string): BranchText =>
    kind === "base"
      ? { value: model.baseText(repo), placeholder: model.baseFor(repo), options: model.options(repo), list_id: list_id("base", repo) }
      : { value: model.targetText(repo), placeholder: model.baseNow(repo), options: model.options(repo), list_id: list_id("target", repo) };
  const several = inputs.repos.length > 1;
  // Only rows of several repos can be picked, and a row not picked is dimmed.
  const row = (repo: string): RepoRow => ({
    repo,
    off: several && !hasRun && !state.picked.includes(repo),
    base: hasRun ? model.baseNow(repo) : branch_text("base", repo),
    target: branch_text("target", repo),
  });
  const shown = several ? (hasRun ? model.chosen : inputs.repos.map((repo) => repo.name)) : inputs.repos.length === 1 ? [inputs.repos[0].name] : [];
  const rows = shown.map(row);
  if (!several && hasRun && rows.length === 1) {
    // One repo that has run: its bases as one locked line, and the target of the repo the card has.
    rows[0] = { ...rows[0], base: model.chosen.map((repo) => model.baseNow(repo)).join(", "), target: branch_text("target", model.chosen[0] ?? rows[0].repo) };
  }
  return { several, has_run: hasRun, started: model.started, droppable, picked: state.picked.length, rows, cut_notes: model.cutNote };
}

const RepoFields = memo(function RepoFields({ view, toggle, set_base, set_target, drop_repo, drop_error }: {
  view: RepoView;
  toggle: (repo: string) => void;
  set_base: (repo: string, text: string) => void;
  set_target: (repo: string, text: string) => void;
  drop_repo: (repo: string) => void;
  drop_error: string | undefined;
}) {
  const { several, has_run, started, droppable, rows } = view;
  const base_field = (row: RepoRow) =>
    typeof row.base === "string" ? <span className="base-fixed">{row.base}</span> : <BranchInput text={row.base} disabled={row.off} onChange={(text) => set_base(row.repo, text)} />;
  const target_field = (row: RepoRow) => <BranchInput text={row.target} disabled={row.off} onChange={(text) => set_target(row.repo, text)} />;
  const cut_notes = view.cut_notes.map((note) => (
    <div className="field-hint cut-note" key={note}>
      {note}
    </div>
  ));
  if (!several) {
    if (rows.length === 0) return null;
    return (
      <>
        <div className="field-row">
          <Field label="Base" hint="The branch used for the diff.">
            {base_field(rows[0])}
          </Field>
          <Field label="Merges into" hint="Leave empty to use the base.">
            {target_field(rows[0])}
          </Field>
        </div>
        {cut_notes}
      </>
    );
  }
  return (
    <Field label="Branches">
      <div className={`base-groups${droppable ? " droppable" : ""}`}>
        {rows.map((row) => (
          <div className={`base-group${row.off ? " off" : ""}`} key={row.repo}>
            {has_run ? (
              <span className="base-repo">{row.repo}</span>
            ) : (
              <button type="button" className="base-toggle" onClick={() => toggle(row.repo)}>
                <span className="pill-dot" />
                {row.repo}
              </button>
            )}
            {base_field(row)}
            <span className="base-arrow">→</span>
            {target_field(row)}
            {droppable && (
              <button type="button" className="base-drop" title={`Take ${row.repo} off this card`} onClick={() => drop_repo(row.repo)}>
                <Trash2 className="mark" aria-hidden />
              </button>
            )}
          </div>
        ))}
      </div>
      {drop_error && <div className="field-error">{drop_error}</div>}
      {!has_run &&
        (view.picked > 0 ? (
          <div className="field-hint">Select the repos this task needs. Their order is the merge order.</div>
        ) : (
          <div className="field-problem">Pick at least one repo to work in.</div>
        ))}
      <div className="field-hint">Base on the left, merge target on the right. Leave the target empty to use the base.</div>
      {has_run && (
        <div className="field-hint">
          {started ? "Worktrees are active." : "Worktrees were removed."}
          {droppable ? " The trash removes an unused repo." : ""}
        </div>
      )}
      {cut_notes}
    </Field>
  );
});

type Change = (patch: Partial<TaskFormState>) => void;

const TitleField = memo(function TitleField({ title, field, change }: { title: string; field: RefObject<HTMLInputElement | null>; change: Change }) {
  return (
    <Field label="Title" hint="Shown on the card.">
      <input ref={field} value={title} onChange={(event) => change({ title: event.target.value })} />
    </Field>
  );
});

const TicketField = memo(function TicketField({ ticket, note, change }: { ticket: string; note: string; change: Change }) {
  return (
    <Field label="Ticket" hint={note} className="ticket-field">
      <input value={ticket} placeholder="PROJ-123" spellCheck={false} onChange={(event) => change({ ticket: event.target.value })} />
    </Field>
  );
});

const WaitsField = memo(function WaitsField(props: {
  waited: readonly Task[];
  offered: readonly Task[];
  columns: readonly CustomColumn[];
  reference?: WaitReference;
  pick: (id: string) => void;
  drop: (id: string) => void;
  why_not: (id: string) => string | undefined;
}) {
  return (
    <Field label="Starts after" hint={waits_hint(props.waited.length)} className="starts-after">
      <CardWaitPicker
        waits={props.waited}
        offered={props.offered}
        columns={props.columns}
        reference={props.reference}
        onPick={props.pick}
        onDrop={props.drop}
        whyNot={props.why_not}
      />
    </Field>
  );
});

const TaskBranchField = memo(function TaskBranchField(props: {
  has_run: boolean;
  started: boolean;
  /** The card's branch once it has run. */
  branch: string;
  prefix: string;
  /** The branch text in effect before it has run. */
  effective: string;
  edited: boolean;
  change: Change;
}) {
  const { has_run, started, change } = props;
  return (
    <Field label="Task branch" hint={has_run ? (started ? "It exists in git." : "The branch it worked on.") : "The card ID keeps this unique."}>
      {has_run ? (
        <span className="base-fixed">{props.branch}</span>
      ) : (
        <div className="branch-row">
          <span className="branch-prefix">{props.prefix}</span>
          <input className="branch-input" value={props.effective} spellCheck={false} onChange={(event) => change({ branch: event.target.value, branchEdited: true })} />
          {!props.edited && <span className="branch-marker">from title</span>}
        </div>
      )}
    </Field>
  );
});

const BranchProblems = memo(function BranchProblems({ problems }: { problems: readonly string[] }) {
  return problems.map((problem) => (
    <div className="field-problem" key={problem}>
      {problem}
    </div>
  ));
});

const AgentField = memo(function AgentField({ agent, model, pick }: { agent: AgentKind; model: string; pick: (agent: AgentKind, model: string) => void }) {
  return (
    <Field label="Agent and model" hint="This cannot change after the task starts.">
      <AgentPicker agent={agent} model={model} pick={pick} />
    </Field>
  );
});

const PromptField = memo(function PromptField({ body, open_link }: { body: string; open_link: (href: string) => void }) {
  return (
    <Field label="Opening prompt" hint="Already sent. Use the session for follow-ups.">
      <Markdown className="opening-prompt" text={body} open_link={open_link} />
    </Field>
  );
});

function BodyField({ body, attach, field, change }: { body: string; attach: PastedImages; field: RefObject<HTMLTextAreaElement | null>; change: Change }) {
  return (
    <Field label="What should the agent do" hint="The first line becomes the title. The full text is sent to the agent.">
      <AttachmentStrip images={attach} />
      <textarea ref={field} className="body-field" rows={3} value={body} onPaste={attach.paste} onChange={(event) => change({ body: event.target.value })} />
    </Field>
  );
}

/**
 * Every filing field of a card, new or existing, top to bottom. Each field draws again only when
 * what it shows changes: a key typed in the body draws the body, and the task branch while it
 * follows the title.
 */
export function TaskFieldsForm({ form, columns, reference, onDropRepo, open_link }: Props) {
  const { model, attach } = form;
  const { state, inputs, hasRun, started } = model;
  const [drop_error, set_drop_error] = useState<string | undefined>(undefined);

  useLayoutEffect(() => {
    if (form.bodyField.current) fit_text_area(form.bodyField.current);
  }, [state.body]);

  // The wait picker's lists change with the waits, not with each key typed elsewhere in the form.
  const waited = useMemo(
    () => state.waits.map((id) => inputs.others.find((card) => card.id === id)).filter((card) => card !== undefined),
    [inputs.others, state.waits],
  );
  const offered = useMemo(() => model.offered, [inputs, state.waits]);
  const latest_model = useRef(model);
  latest_model.current = model;
  const why_not_wait = useCallback((id: string) => latest_model.current.whyNotWait(id), []);
  const droppable = onDropRepo !== undefined && hasRun && (inputs.task?.repos.length ?? 0) > 1;
  const drop_repo = useCallback((repo: string) => void onDropRepo?.(repo).then(set_drop_error), [onDropRepo]);
  const repos = useMemo(() => repo_view(model, droppable), [inputs, hasRun, droppable, state.picked, state.bases, state.targets, state.waits, state.ticket]);
  const problems = useMemo(
    () => model.branchProblems,
    [inputs, hasRun, state.picked, state.bases, state.targets, state.waits, state.ticket, state.branch, state.branchEdited],
  );

  return (
    <div className="task-fields">
      {hasRun && <TitleField title={state.title} field={form.titleField} change={form.change} />}
      <TicketField ticket={state.ticket} note={model.ticketNote} change={form.change} />
      {!hasRun && (waited.length > 0 || offered.length > 0) && (
        <WaitsField waited={waited} offered={offered} columns={columns} reference={reference} pick={form.waitFor} drop={form.stopWaiting} why_not={why_not_wait} />
      )}
      <RepoFields view={repos} toggle={form.toggle} set_base={form.setBase} set_target={form.setTarget} drop_repo={drop_repo} drop_error={drop_error} />
      <TaskBranchField
        has_run={hasRun}
        started={started}
        branch={inputs.task?.branch ?? ""}
        prefix={`varnok/${inputs.taskId}-`}
        effective={model.effective}
        edited={state.branchEdited}
        change={form.change}
      />
      <BranchProblems problems={problems} />
      {!hasRun && <AgentField agent={state.agent} model={state.model} pick={form.pick} />}
      {hasRun ? <PromptField body={inputs.task?.body ?? ""} open_link={open_link} /> : <BodyField body={state.body} attach={attach} field={form.bodyField} change={form.change} />}
    </div>
  );
}
