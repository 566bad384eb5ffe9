import { useState } from "react";
import { add_action, copy_action, move_action, remove_action, rename_action, set_action } from "./action-edits";
import { switch_action_kind } from "./actions";
import { ActionRow } from "./ActionRow";
import { named_columns } from "./column-list";
import { env_problem_text } from "./environment";
import { Section } from "./Section";
import type { TabProps } from "./tab-props";

interface Props extends TabProps {
  branches: Readonly<Record<string, readonly string[]>>;
}

const ROW_NOTE =
  "A command on the project's row runs in its own worktree, one per repo at its default branch, so it never touches your checkout. VARNOK_REPOS points at your registered checkouts. A prompt on that row goes to the project assistant, and the answer appears in the dock.";
const REORDER_NOTE = " Turning a repo off and on again moves it to the end of the merge order.";

function EnvironmentNotes() {
  return (
    <>
      <p className="config-note">One NAME=value per line. Varnok sets them on every window that an action opens, and on every prompt action's turn.</p>
      <p className="config-note">
        Varnok already sets these on a card's line: <code>VARNOK_TASK</code>, <code>VARNOK_PROJECT</code>, <code>VARNOK_EVENTS</code>, <code>VARNOK_PORT</code> and{" "}
        <code>VARNOK_SCRATCH</code>. The port is the card's alone, and the scratch is a directory of its own. Only those and <code>$HOME</code> expand in a value,
        because it reaches the session host and not a shell.
      </p>
    </>
  );
}

/** The project's action buttons, one row each, and the environment every action run gets. */
export function ActionsTab({ draft, facts, change, branches }: Props) {
  const [open, set_open] = useState<number | undefined>(undefined);
  const [dragged, set_dragged] = useState<number | undefined>(undefined);
  const columns = named_columns(draft.columns);
  // A new action takes the next key, so it opens as it lands.
  const opening = (edit: typeof add_action) => () => {
    set_open(draft.next_key);
    change((d) => edit(d).draft);
  };

  return (
    <>
      <Section label="Actions" note="Order is the order the buttons appear — drag to change">
        <div className="action-rows">
          {draft.actions.map((entry, i) => (
            <ActionRow
              key={entry.key}
              entry={entry}
              places={facts.places[i]}
              problems={facts.action_problems[i]}
              open={open === entry.key}
              dragged={dragged === i}
              board={facts.board}
              pills={facts.pills}
              columns={columns}
              repos={draft.repos}
              branches={branches}
              set_open={(now) => set_open(now ? entry.key : undefined)}
              update={(action) => change((d) => set_action(d, i, (known) => ({ ...known, action })))}
              rename={(name) => change((d) => rename_action(d, i, name))}
              switch_kind={(kind) => change((d) => set_action(d, i, (known) => ({ ...known, ...switch_action_kind(known.action, kind, known.shelf) })))}
              copy={opening((d) => copy_action(d, i))}
              remove={() => {
                set_open(undefined);
                change((d) => remove_action(d, i));
              }}
              drag={{
                active: dragged !== undefined,
                start: () => set_dragged(i),
                end: () => set_dragged(undefined),
                drop: () => {
                  if (dragged !== undefined && dragged !== i) {
                    set_open(undefined);
                    change((d) => move_action(d, dragged, i));
                  }
                  set_dragged(undefined);
                },
              }}
            />
          ))}
        </div>
        <div className="config-add">
          <button type="button" className="add-button" onClick={opening(add_action)}>
            Add action…
          </button>
          <span className="config-hint">a button on every started card</span>
        </div>
        <p className="config-note">
          {ROW_NOTE}
          {draft.repos.length > 1 ? REORDER_NOTE : ""}
        </p>
      </Section>
      <Section label="Environment">
        <textarea
          className="config-mono env-field"
          value={draft.env_text}
          placeholder="VARNOK_HOME=$VARNOK_SCRATCH/varnok"
          spellCheck={false}
          onChange={(event) => change((d) => ({ ...d, env_text: event.target.value }))}
        />
        {facts.env.bad !== undefined ? <p className="config-problem">{env_problem_text(facts.env.bad)}</p> : <EnvironmentNotes />}
      </Section>
    </>
  );
}
