import { useId, useLayoutEffect, useRef, type ReactNode } from "react";
import type { AgentKind } from "../../../store/board-types";
import type { Action, Repo } from "../../../store/projects";
import { AgentPicker } from "../../board";
import { PROJECT_ROW } from "./actions";
import { LineEditor } from "./LineEditor";
import { ParamBlock } from "./ParamBlock";

interface Props {
  action: Action;
  places: readonly string[];
  /** The working repos, in merge order. */
  repos: readonly Repo[];
  branches: Readonly<Record<string, readonly string[]>>;
  update: (action: Action) => void;
}

/** The action with a key set, or taken out when the value is absent. */
function with_key<K extends keyof Action>(action: Action, key: K, value: Action[K] | undefined): Action {
  const { [key]: _old, ...rest } = action;
  return value === undefined ? (rest as Action) : ({ ...rest, [key]: value } as Action);
}

function Block({ label, hint, children }: { label: string; hint?: string; children: ReactNode }) {
  return (
    <div className="action-block">
      <div className="config-head">
        <span className="config-label">{label}</span>
        {hint && <span className="config-head-note">{hint}</span>}
      </div>
      {children}
    </div>
  );
}

/** A merge: the branch it merges into, the source on the project's row, the repos in merge order. */
function MergeBlocks({ action, places, repos, branches, update }: Props) {
  const all = repos.map((repo) => repo.name);
  const chosen = action.repos ?? all;
  const suggestions = [...new Set(chosen.flatMap((name) => branches[name] ?? []))];
  const list = useId();
  const toggle = (name: string) => {
    const next = chosen.includes(name) ? chosen.filter((known) => known !== name) : [...chosen, name];
    const everyone = next.length === all.length && next.every((known, i) => known === all[i]);
    update(with_key(action, "repos", everyone ? undefined : next));
  };
  return (
    <>
      <datalist id={list}>
        {suggestions.map((branch) => (
          <option key={branch} value={branch} />
        ))}
      </datalist>
      <Block label="Merges into">
        <input className="config-mono" value={action.merge ?? ""} placeholder="test" spellCheck={false} list={list} onChange={(event) => update({ ...action, merge: event.target.value })} />
      </Block>
      {places.includes(PROJECT_ROW) && (
        <Block label="From, on the project row">
          <input className="config-mono" value={action.from ?? ""} placeholder="main" spellCheck={false} list={list} onChange={(event) => update({ ...action, from: event.target.value })} />
        </Block>
      )}
      {repos.length > 1 && (
        <Block label="Repos, in merge order" hint="off and on again moves one last">
          <div className="place-pills">
            {all.map((name) => (
              <button type="button" key={name} className={`place-pill repo-pill-toggle ${chosen.includes(name) ? "on" : "off"}`} onClick={() => toggle(name)}>
                {name}
              </button>
            ))}
          </div>
        </Block>
      )}
    </>
  );
}

/** A command: its one line and the repo whose worktree it runs in. */
function CommandBlocks({ action, repos, update }: Props) {
  const names = repos.map((repo) => repo.name);
  const options = action.repo !== undefined && !names.includes(action.repo) ? [...names, action.repo] : names;
  return (
    <>
      <Block label="Command line" hint="one line, one worktree">
        <div className="command-line">
          <span className="dollar">$</span>
          <LineEditor value={action.command ?? ""} names={(action.params ?? []).map((param) => param.name)} change={(command) => update({ ...action, command })} />
        </div>
      </Block>
      {repos.length > 1 && (
        <Block label="In this repo’s worktree">
          <select value={action.repo ?? ""} onChange={(event) => update(with_key(action, "repo", event.target.value || undefined))}>
            <option value="">any repo</option>
            {options.map((name) => (
              <option key={name} value={name}>
                {name}
              </option>
            ))}
          </select>
        </Block>
      )}
      <ParamBlock action={action} update={update} />
    </>
  );
}

/** The prompt field grows with what it holds, up to its largest height, and never shrinks by itself. */
function PromptField({ value, change }: { value: string; change: (value: string) => void }) {
  const field = useRef<HTMLTextAreaElement>(null);
  useLayoutEffect(() => {
    const area = field.current;
    if (area && area.scrollHeight > area.clientHeight) area.style.height = `${area.scrollHeight + area.offsetHeight - area.clientHeight}px`;
  }, [value]);
  return (
    <textarea
      ref={field}
      className="prompt-field"
      value={value}
      placeholder="Write release notes for this branch into CHANGELOG.md"
      onChange={(event) => change(event.target.value)}
    />
  );
}

/** A prompt: the text, the agent and model, and where the turn runs. */
function PromptBlocks({ action, update }: Props) {
  const on_worktree = action.needsWorktree !== false;
  return (
    <>
      <Block label="Prompt" hint="one turn · drag the corner for more">
        <PromptField value={action.prompt ?? ""} change={(prompt) => update({ ...action, prompt })} />
      </Block>
      <Block label="Agent and model">
        <AgentPicker
          agent={(action.agent ?? "claude") as AgentKind}
          model={action.model ?? ""}
          title="Choose the agent and model. Default uses your CLI settings."
          pick={(agent, model) => update(with_key(with_key(action, "agent", agent === "claude" ? undefined : agent), "model", model || undefined))}
        />
      </Block>
      <Block label="Runs in" hint="On, a card with no worktree shows no button.">
        <label className="runs-in">
          <input type="checkbox" checked={on_worktree} onChange={(event) => update(with_key(action, "needsWorktree", event.target.checked ? undefined : false))} />
          {on_worktree ? "the card’s worktree" : "the project’s worktree"}
        </label>
      </Block>
      <ParamBlock action={action} update={update} />
    </>
  );
}

/** The blocks of the action's kind. */
export function KindBlocks(props: Props) {
  const kind = props.action.kind ?? "merge";
  if (kind === "command") return <CommandBlocks {...props} />;
  if (kind === "prompt") return <PromptBlocks {...props} />;
  return <MergeBlocks {...props} />;
}
