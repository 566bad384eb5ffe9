import { TriangleAlert } from "lucide-react";
import { missing_action_hint, run_options } from "./column-list";

interface Props {
  /** The action's name, or none for "nothing". */
  value: string | undefined;
  /** The names of the working actions, as typed. */
  names: readonly string[];
  choose: (name: string | undefined) => void;
}

const NOTHING = "";

/** "runs" and the action a card's arrival in the column runs; drawn only while the project has actions. */
export function RunChooser({ value, names, choose }: Props) {
  if (names.length === 0) return null;
  const missing = missing_action_hint(names, value) !== undefined;
  return (
    <span className={`run-chooser${missing ? " missing" : ""}`} title="Run this every time a card arrives">
      <span className="run-word">runs</span>
      <select value={value ?? NOTHING} onChange={(event) => choose(event.target.value === NOTHING ? undefined : event.target.value)}>
        <option value={NOTHING}>nothing</option>
        {run_options(names, value).map((name) => (
          <option key={name} value={name}>
            {name}
          </option>
        ))}
      </select>
    </span>
  );
}

/** The warning under a column whose arrival run names no action of the working list. */
export function MissingActionHint({ value, names }: { value: string | undefined; names: readonly string[] }) {
  const hint = missing_action_hint(names, value);
  if (hint === undefined) return null;
  return (
    <p className="config-warn missing-action">
      <TriangleAlert className="mark" aria-hidden /> {hint}
    </p>
  );
}
