import { Trash2 } from "lucide-react";
import { useCallback, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type { CustomColumn } from "../../../store/projects";
import { fit_text_area } from "../../../ui/fit-text-area";
import { Markdown } from "../../../ui/Markdown";
import { AttachmentStrip } from "../../composer";
import { AgentPicker } from "./AgentPicker";
import { CardWaitPicker, type WaitReference } from "./CardWaitPicker";
import { waits_hint } from "./task-form";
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

/** A base or target field that offers the repo's branches once the person has typed in it. */
function BranchInput({ value, placeholder, options, disabled, list_id, onChange }: {
  value: string;
  placeholder: string;
  options: readonly string[];
  disabled?: boolean;
  list_id: string;
  onChange: (text: string) => void;
}) {
  const [typed, set_typed] = useState(false);
  return (
    <>
      <input
        className="base-input"
        value={value}
        placeholder={placeholder}
        disabled={disabled}
        spellCheck={false}
        list={typed ? list_id : undefined}
        onChange={(event) => {
          set_typed(true);
          onChange(event.target.value);
        }}
      />
      {typed && (
        <datalist id={list_id}>
          {options.map((name) => (
            <option key={name} value={name} />
          ))}
        </datalist>
      )}
    </>
  );
}

/** Every filing field of a card, new or existing, top to bottom. */
export function TaskFieldsForm({ form, columns, reference, onDropRepo, open_link }: Props) {
  const { model, attach } = form;
  const { state, inputs, hasRun, started } = model;
  const several = inputs.repos.length > 1;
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
  const drop_repo = async (repo: string) => set_drop_error(await onDropRepo!(repo));
  const list_id = (kind: string, repo: string) => `${kind}-${inputs.taskId}-${repo}`;

  const base_field = (repo: string, off = false) =>
    hasRun ? (
      <span className="base-fixed">{model.baseNow(repo)}</span>
    ) : (
      <BranchInput value={model.baseText(repo)} placeholder={model.baseFor(repo)} options={model.options(repo)} disabled={off} list_id={list_id("base", repo)} onChange={(text) => form.setBase(repo, text)} />
    );
  const target_field = (repo: string, off = false) => (
    <BranchInput value={model.targetText(repo)} placeholder={model.baseNow(repo)} options={model.options(repo)} disabled={off} list_id={list_id("target", repo)} onChange={(text) => form.setTarget(repo, text)} />
  );
  const cut_notes = model.cutNote.map((note) => (
    <div className="field-hint cut-note" key={note}>
      {note}
    </div>
  ));

  return (
    <div className="task-fields">
      {hasRun && (
        <Field label="Title" hint="Shown on the card.">
          <input ref={form.titleField} value={state.title} onChange={(event) => form.change({ title: event.target.value })} />
        </Field>
      )}
      <Field label="Ticket" hint={model.ticketNote} className="ticket-field">
        <input value={state.ticket} placeholder="PROJ-123" spellCheck={false} onChange={(event) => form.change({ ticket: event.target.value })} />
      </Field>
      {!hasRun && (waited.length > 0 || offered.length > 0) && (
        <Field label="Starts after" hint={waits_hint(waited.length)} className="starts-after">
          <CardWaitPicker
            waits={waited}
            offered={offered}
            columns={columns}
            reference={reference}
            onPick={form.waitFor}
            onDrop={form.stopWaiting}
            whyNot={why_not_wait}
          />
        </Field>
      )}
      {several && (
        <Field label="Branches">
          <div className={`base-groups${droppable ? " droppable" : ""}`}>
            {(hasRun ? model.chosen : inputs.repos.map((repo) => repo.name)).map((repo) => {
              const off = !hasRun && !state.picked.includes(repo);
              return (
                <div className={`base-group${off ? " off" : ""}`} key={repo}>
                  {hasRun ? (
                    <span className="base-repo">{repo}</span>
                  ) : (
                    <button type="button" className="base-toggle" onClick={() => form.toggle(repo)}>
                      <span className="pill-dot" />
                      {repo}
                    </button>
                  )}
                  {base_field(repo, off)}
                  <span className="base-arrow">→</span>
                  {target_field(repo, off)}
                  {droppable && (
                    <button type="button" className="base-drop" title={`Take ${repo} off this card`} onClick={() => void drop_repo(repo)}>
                      <Trash2 className="mark" aria-hidden />
                    </button>
                  )}
                </div>
              );
            })}
          </div>
          {drop_error && <div className="field-error">{drop_error}</div>}
          {!hasRun &&
            (state.picked.length > 0 ? (
              <div className="field-hint">Select the repos this task needs. Their order is the merge order.</div>
            ) : (
              <div className="field-problem">Pick at least one repo to work in.</div>
            ))}
          <div className="field-hint">Base on the left, merge target on the right. Leave the target empty to use the base.</div>
          {hasRun && (
            <div className="field-hint">
              {started ? "Worktrees are active." : "Worktrees were removed."}
              {droppable ? " The trash removes an unused repo." : ""}
            </div>
          )}
          {cut_notes}
        </Field>
      )}
      {inputs.repos.length === 1 && (
        <div className="field-row">
          <Field label="Base" hint="The branch used for the diff.">
            {hasRun ? <span className="base-fixed">{model.chosen.map((repo) => model.baseNow(repo)).join(", ")}</span> : base_field(inputs.repos[0].name)}
          </Field>
          <Field label="Merges into" hint="Leave empty to use the base.">
            {target_field(hasRun ? (model.chosen[0] ?? inputs.repos[0].name) : inputs.repos[0].name)}
          </Field>
        </div>
      )}
      {inputs.repos.length === 1 && cut_notes}
      <Field label="Task branch" hint={hasRun ? (started ? "It exists in git." : "The branch it worked on.") : "The card ID keeps this unique."}>
        {hasRun ? (
          <span className="base-fixed">{inputs.task?.branch ?? ""}</span>
        ) : (
          <div className="branch-row">
            <span className="branch-prefix">{`varnok/${inputs.taskId}-`}</span>
            <input
              className="branch-input"
              value={model.effective}
              spellCheck={false}
              onChange={(event) => form.change({ branch: event.target.value, branchEdited: true })}
            />
            {!state.branchEdited && <span className="branch-marker">from title</span>}
          </div>
        )}
      </Field>
      {model.branchProblems.map((problem) => (
        <div className="field-problem" key={problem}>
          {problem}
        </div>
      ))}
      {!hasRun && (
        <Field label="Agent and model" hint="This cannot change after the task starts.">
          <AgentPicker agent={state.agent} model={state.model} pick={form.pick} />
        </Field>
      )}
      {hasRun ? (
        <Field label="Opening prompt" hint="Already sent. Use the session for follow-ups.">
          <Markdown className="opening-prompt" text={inputs.task?.body ?? ""} open_link={open_link} />
        </Field>
      ) : (
        <Field label="What should the agent do" hint="The first line becomes the title. The full text is sent to the agent.">
          <AttachmentStrip images={attach} />
          <textarea
            ref={form.bodyField}
            className="body-field"
            rows={3}
            value={state.body}
            onPaste={attach.paste}
            onChange={(event) => form.change({ body: event.target.value })}
          />
        </Field>
      )}
    </div>
  );
}
