import { TriangleAlert, X } from "lucide-react";
import { useCallback, useMemo, useRef, useState, type MouseEvent } from "react";
import { failure_text } from "../../../bridge/transport";
import type { Project } from "../../../store/projects";
import type { DeleteCounts } from "../delete/count-project-files";
import { DeleteControl, DeleteWarning, useDeleteState } from "../delete/DeleteControl";
import { ActionsTab } from "./ActionsTab";
import { unfinished_sentence } from "./actions";
import { AgentTab } from "./AgentTab";
import { ColumnsTab } from "./ColumnsTab";
import { follow_board_columns } from "./column-list";
import { CONFIG_TABS, open_draft, type ConfigDraft, type ConfigTab } from "./draft";
import { ProjectTab } from "./ProjectTab";
import type { RepoProblem } from "./repo-list";
import { ReposTab } from "./ReposTab";
import { saved_project } from "./save";
import { can_save, sheet_facts } from "./sheet-facts";
import { useRepoChecks } from "./useRepoChecks";

export interface ConfigSheetProps {
  /** The project as the window's list holds it. */
  project: Project;
  /** Where the project's settings file lies, as the header shows it. */
  display_path: string;
  /** How many of the project's cards stand in each column, by id. */
  cards_in: Readonly<Record<string, number>>;
  cancel: () => void;
  /** Writes the record; a rejection keeps the sheet open with its edits. */
  save: (project: Project) => Promise<void>;
  /** Deletes the project as it was stored; the sheet's edits play no part. */
  remove: () => void;
  count_files: () => Promise<DeleteCounts>;
}

const PATH_NOTE = "Repointing a path here leaves every task intact. Renaming a repo in project.json breaks every task that names it.";

/**
 * The project's configuration: a working copy of its record in five tabs, each marked while
 * something on it is wrong, written whole by Save and dropped by every other way out.
 */
export function ConfigSheet(props: ConfigSheetProps) {
  const { project } = props;
  const [draft, set_draft] = useState(() => open_draft(project));
  const current = useRef(draft);
  current.current = draft;
  const change = useCallback((edit: (draft: ConfigDraft) => ConfigDraft) => set_draft((known) => follow_board_columns(edit(known))), []);
  const facts = useMemo(() => sheet_facts(draft), [draft]);
  const [tab, set_tab] = useState<ConfigTab>("project");
  const [repo_problem, set_repo_problem] = useState<RepoProblem | undefined>(undefined);
  const checks = useRepoChecks(draft.repos);
  const deletion = useDeleteState(props.count_files);
  const [saving, set_saving] = useState(false);
  const [save_failure, set_save_failure] = useState<string | undefined>(undefined);
  const savable = can_save(facts) && !saving;

  const save = async () => {
    if (!savable) return;
    set_saving(true);
    set_save_failure(undefined);
    try {
      await props.save(saved_project(project, draft, facts));
    } catch (error) {
      set_save_failure(`Could not save ${project.name}: ${failure_text(error)}`);
    } finally {
      set_saving(false);
    }
  };
  const backdrop_press = (event: MouseEvent) => {
    if (event.target === event.currentTarget) props.cancel();
  };

  const tab_props = { draft, facts, change };
  const body = {
    project: <ProjectTab {...tab_props} />,
    repos: <ReposTab {...tab_props} checks={checks} current={() => current.current} problem={repo_problem} set_problem={set_repo_problem} />,
    columns: <ColumnsTab {...tab_props} cards_in={props.cards_in} />,
    actions: <ActionsTab {...tab_props} branches={checks.branches} />,
    agent: <AgentTab {...tab_props} />,
  }[tab];
  const warning = save_failure ?? (facts.unfinished > 0 ? unfinished_sentence(facts.unfinished) : undefined);

  return (
    <div className="sheet-backdrop" onMouseDown={backdrop_press}>
      <div
        className="sheet config"
        role="dialog"
        aria-label="Project configuration"
        onKeyDown={(event) => {
          if (event.key !== "Escape" || event.defaultPrevented) return;
          event.preventDefault();
          props.cancel();
        }}
      >
        <header className="sheet-head">
          <span className="sheet-title">Project configuration</span>
          <span className="sheet-where" title={props.display_path}>
            {props.display_path}
          </span>
          <button type="button" className="sheet-close" title="Close" onClick={props.cancel}>
            <X className="mark" aria-hidden />
          </button>
        </header>
        <nav className="config-tabs">
          <div className="tabs">
            {CONFIG_TABS.map(({ key, label }) => {
              const problem = facts.problems[key];
              return (
                <button type="button" key={key} className={`config-tab-${key}${tab === key ? " on" : ""}`} title={problem} onClick={() => set_tab(key)}>
                  {label}
                  {problem !== undefined && <span className="tab-problem" />}
                </button>
              );
            })}
          </div>
        </nav>
        <div className="sheet-body">
          {body}
          {deletion.armed && <DeleteWarning folder={props.display_path.replace(/project\.json$/, "")} />}
        </div>
        <footer className="sheet-foot">
          <DeleteControl state={deletion} name={project.name} remove={props.remove} />
          <span className={`sheet-note config-foot-note${warning ? " warn" : ""}`}>
            {warning ? (
              <>
                <TriangleAlert className="mark" aria-hidden /> {warning}
              </>
            ) : (
              PATH_NOTE
            )}
          </span>
          <button type="button" onClick={props.cancel}>
            Cancel
          </button>
          <button type="button" className="primary" disabled={!savable} onClick={() => void save()}>
            Save
          </button>
        </footer>
      </div>
    </div>
  );
}
