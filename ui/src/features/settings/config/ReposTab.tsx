import { GripVertical, Trash2, TriangleAlert } from "lucide-react";
import { useState } from "react";
import { pick_folder } from "../../../bridge/dialog";
import { failure_text } from "../../../bridge/transport";
import { folder_drop } from "../../../ui/folder-drop";
import { check_repo, init_error_text, init_repo } from "../repo-check";
import { move_entry, type ConfigDraft } from "./draft";
import { add_repo, branch_options, repoint_repo, type RepoProblem } from "./repo-list";
import { Section } from "./Section";
import type { TabProps } from "./tab-props";
import type { RepoChecks } from "./useRepoChecks";

interface Props extends TabProps {
  checks: RepoChecks;
  /** The working copy as it is now, for the steps that finish after a folder was checked. */
  current: () => ConfigDraft;
  problem: RepoProblem | undefined;
  set_problem: (problem: RepoProblem | undefined) => void;
}

const SETUP_NOTE = "Setup runs once in every card's worktree, before the card's agent starts. Varnok does not start a card whose setup fails, and says why.";
const TRUST_HINT = "Answer Claude Code's trust prompt in the card's terminal, or the card reports nothing.";

/** The project's repos in merge order, each with its default branch and setup line, and adding, repointing and initialising folders. */
export function ReposTab(props: Props) {
  const { draft, change, checks, problem, set_problem } = props;
  const [dragged, set_dragged] = useState<number | undefined>(undefined);

  const checked = async (folder: string, at: number | undefined): Promise<void> => {
    set_problem(undefined);
    try {
      const check = await check_repo(folder);
      if (!check.ok) {
        set_problem({ text: check.problem, ...(check.fix ? { path: folder } : {}), ...(at !== undefined ? { at } : {}) });
        return;
      }
      if (at !== undefined) {
        change((d) => ({ ...d, repos: repoint_repo(d.repos, at, check.repo, check.base) }));
        return;
      }
      const outcome = add_repo(props.current().repos, check.repo, check.base);
      if ("problem" in outcome) set_problem({ text: outcome.problem });
      else change((d) => ({ ...d, repos: outcome.repos }));
    } catch (error) {
      set_problem({ text: failure_text(error) });
    }
  };

  const pick = async (title: string, at: number | undefined) => {
    try {
      const folder = await pick_folder(title);
      if (folder !== null) await checked(folder, at);
    } catch (error) {
      set_problem({ text: failure_text(error) });
    }
  };

  const initialise = async (failed: RepoProblem) => {
    set_problem(undefined);
    try {
      await init_repo(failed.path!);
    } catch (error) {
      set_problem({ text: init_error_text(error) });
      return;
    }
    await checked(failed.path!, failed.at);
  };

  const set_repo = (at: number, fields: Partial<(typeof draft.repos)[number]>) =>
    change((d) => ({ ...d, repos: d.repos.map((repo, i) => (i === at ? { ...repo, ...fields } : repo)) }));

  // A folder dropped from a file manager is added as if picked.
  return (
    <div className="repos-tab" {...folder_drop((folder) => void checked(folder, undefined))}>
      <Section label="Repos" note="Order is the default merge order — drag to change">
        <div className="repo-rows">
          {draft.repos.map((repo, i) => {
            const missing = checks.missing.has(repo.name);
            return (
              <div
                key={`${repo.name}:${i}`}
                className={`repo-row${dragged === i ? " dragging" : ""}`}
                data-repo={repo.name}
                onDragOver={(event) => dragged !== undefined && event.preventDefault()}
                onDrop={(event) => {
                  event.preventDefault();
                  if (dragged !== undefined) change((d) => ({ ...d, repos: move_entry(d.repos, dragged, i) }));
                  set_dragged(undefined);
                }}
              >
                <div className="repo-line">
                  <span
                    className="drag-handle"
                    draggable
                    onDragStart={(event) => {
                      event.dataTransfer.effectAllowed = "move";
                      event.dataTransfer.setData("text/plain", repo.name);
                      const row = event.currentTarget.closest(".repo-row");
                      if (row) event.dataTransfer.setDragImage(row, 0, 0);
                      set_dragged(i);
                    }}
                    onDragEnd={() => set_dragged(undefined)}
                  >
                    <GripVertical className="mark" aria-hidden />
                  </span>
                  <span className="repo-name">{repo.name}</span>
                  <span className={`repo-path${missing ? " missing" : ""}`} title={repo.path}>
                    {missing && <TriangleAlert className="mark" aria-hidden />}
                    {repo.path}
                    {missing && " not found"}
                  </span>
                  <select
                    className="repo-branch"
                    title="Where cards on this repo fork from"
                    value={repo.defaultBranch}
                    onChange={(event) => set_repo(i, { defaultBranch: event.target.value })}
                  >
                    {branch_options(repo, checks.branches[repo.name]).map((branch) => (
                      <option key={branch} value={branch}>
                        {branch}
                      </option>
                    ))}
                  </select>
                  <button type="button" className="repo-browse" onClick={() => void pick(`Where is ${repo.name}?`, i)}>
                    Browse
                  </button>
                  <button
                    type="button"
                    className="row-remove"
                    title="Remove from this project"
                    onClick={() => change((d) => ({ ...d, repos: d.repos.filter((_, at) => at !== i) }))}
                  >
                    <Trash2 className="mark" aria-hidden />
                  </button>
                </div>
                <label className="repo-setup">
                  <span className="repo-setup-label">setup</span>
                  <input
                    className="config-mono"
                    value={repo.setup ?? ""}
                    placeholder="npm install"
                    spellCheck={false}
                    onChange={(event) => set_repo(i, { setup: event.target.value })}
                  />
                </label>
                {missing ? (
                  <p className="config-problem">
                    Path moved or deleted. Tasks that name <code>{repo.name}</code> cannot start until it is repointed.
                  </p>
                ) : (
                  checks.untrusted.has(repo.path) && <p className="config-note">{TRUST_HINT}</p>
                )}
              </div>
            );
          })}
        </div>
        <div className="config-add">
          <button type="button" className="add-button" onClick={() => void pick("Add a repo to this project", undefined)}>
            Add repo…
          </button>
          <span className="config-hint">name defaults to the directory</span>
        </div>
        {problem && (
          <p className="config-problem repo-problem">
            {problem.text}
            {problem.path !== undefined && (
              <button type="button" className="repo-init" onClick={() => void initialise(problem)}>
                Initialise it
              </button>
            )}
          </p>
        )}
        <p className="config-note">{SETUP_NOTE}</p>
      </Section>
      <Section label="Agent instructions">
        <div className="instruction-rows">
          {draft.repos.map((repo, i) => (
            <div className="instruction-row" key={`${repo.name}:${i}`}>
              <code>{repo.name}/CLAUDE.md</code>
              <span className="config-hint">read only</span>
            </div>
          ))}
        </div>
        <p className="config-note">Each repo's own instructions, rules and local overrides load into the session. Varnok writes nothing of its own.</p>
      </Section>
    </div>
  );
}
