import { X } from "lucide-react";
import { useEffect, useMemo, type KeyboardEvent, type MouseEvent } from "react";
import type { AgentKind, Task } from "../../../store/board-types";
import type { Project } from "../../../store/projects";
import { accelerator_symbols } from "../../../ui/key-hints";
import type { TaskFields } from "../filing/file-card";
import type { WaitReference } from "../form/CardWaitPicker";
import { TaskFieldsForm } from "../form/TaskFieldsForm";
import { useTaskForm } from "../form/useTaskForm";

export interface NewTaskSheetProps {
  id: string;
  project: Project;
  cards: readonly Task[];
  branches: Readonly<Record<string, readonly string[]>>;
  slots_free: boolean;
  preferred: AgentKind;
  scratch: () => Promise<string>;
  reference: WaitReference;
  open_link: (href: string) => void;
  /** Files the card; the sheet has closed already. */
  save: (fields: TaskFields, start: boolean) => void;
  close: () => void;
}

/** The sheet that files a new card into Backlog, or into Ready to start. */
export function NewTaskSheet(props: NewTaskSheetProps) {
  const { id, project, cards, branches, slots_free, preferred } = props;
  const inputs = useMemo(
    () => ({ task: undefined, taskId: id, repos: project.repos, others: cards, branchesByRepo: branches, ticketBranch: project.ticketBranch }),
    [id, project.repos, project.ticketBranch, cards, branches],
  );
  const form = useTaskForm(inputs, preferred, props.scratch);
  const { model } = form;

  useEffect(() => form.bodyField.current?.focus(), []);

  const cancel = () => {
    form.attach.discard();
    props.close();
  };
  const save = (start: boolean) => {
    if (!model.ready) return;
    const fields = form.fields;
    form.attach.sent();
    props.close();
    props.save(fields, start);
  };
  const keys = (event: KeyboardEvent) => {
    if (event.defaultPrevented) return;
    if (event.key === "Escape") {
      event.preventDefault();
      cancel();
    } else if (event.key === "Enter" && (event.metaKey || event.ctrlKey)) {
      event.preventDefault();
      save(true);
    }
  };
  const backdrop_press = (event: MouseEvent) => {
    if (event.target === event.currentTarget) cancel();
  };

  const where = model.chosen.length > 0 ? `${model.chosen.join(" · ")} · ${model.bases.join(", ")}` : "no repo";
  return (
    <div className="sheet-backdrop" onMouseDown={backdrop_press}>
      <div className="sheet new-task-sheet" role="dialog" aria-label="New task" onKeyDown={keys}>
        <header className="sheet-head">
          <span className="sheet-title">New task</span>
          <span className="sheet-where">{where}</span>
          <button type="button" className="sheet-close" title="Close" onClick={cancel}>
            <X className="mark" aria-hidden />
          </button>
        </header>
        <div className="sheet-body">
          <TaskFieldsForm form={form} columns={project.columns ?? []} reference={props.reference} open_link={props.open_link} />
        </div>
        <footer className="sheet-foot">
          <span className="sheet-note">{slots_free ? "Starts now." : "No free slots. Start adds it to Ready."}</span>
          <button type="button" disabled={!model.ready} onClick={() => save(false)}>
            Add to backlog
          </button>
          <button type="button" className="primary" disabled={!model.ready} onClick={() => save(true)}>
            Start <span className="key-hint">{accelerator_symbols("CmdOrCtrl+Enter")}</span>
          </button>
        </footer>
      </div>
    </div>
  );
}
