import { Trash2 } from "lucide-react";
import type { Action, ActionParam } from "../../../store/projects";
import { param_hints } from "./actions";

interface Props {
  action: Action;
  update: (action: Action) => void;
}

/** The action with that parameter list; an empty list is left out. */
function with_params(action: Action, params: ActionParam[]): Action {
  const { params: _old, ...rest } = action;
  return params.length > 0 ? { ...rest, params } : rest;
}

/** The values a command or prompt asks for before it runs, with the hints about them. */
export function ParamBlock({ action, update }: Props) {
  const params = action.params ?? [];
  const set_param = (at: number, param: ActionParam) => update(with_params(action, params.map((known, i) => (i === at ? param : known))));
  return (
    <div className="action-block">
      <div className="config-head">
        <span className="config-label">Asks for</span>
      </div>
      {params.map((param, i) => (
        <div className="param-row" key={i}>
          <input
            className="config-mono param-name"
            value={param.name}
            placeholder="Name"
            spellCheck={false}
            onChange={(event) => set_param(i, { ...param, name: event.target.value.trim() })}
          />
          <input
            className="param-default"
            value={param.default ?? ""}
            placeholder="Default"
            onChange={(event) => {
              const { default: _old, ...rest } = param;
              set_param(i, event.target.value === "" ? rest : { ...rest, default: event.target.value });
            }}
          />
          <button type="button" className="row-remove" title="Remove this parameter" onClick={() => update(with_params(action, params.filter((_, at) => at !== i)))}>
            <Trash2 className="mark" aria-hidden />
          </button>
        </div>
      ))}
      <div className="config-add">
        <button type="button" className="add-button" onClick={() => update(with_params(action, [...params, { name: "" }]))}>
          Add a parameter…
        </button>
        <span className="config-hint">the text reads it as {"${Name}"}</span>
      </div>
      {param_hints(action).map((hint) => (
        <p className="config-note" key={hint}>
          {hint}
        </p>
      ))}
    </div>
  );
}
