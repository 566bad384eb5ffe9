import { useEffect, useRef } from "react";
import type { Action } from "../../store/projects";
import { action_params, default_text } from "./params";

export interface ParamsFormProps {
  action: Action;
  typed: Readonly<Record<string, string>>;
  over_board: boolean;
  asked: string;
  type(name: string, text: string): void;
  run(): void;
  leave(): void;
}

/** The values an action asks for before it runs, prefilled with their defaults. */
export function ParamsForm(props: ParamsFormProps) {
  const first = useRef<HTMLInputElement>(null);
  useEffect(() => first.current?.select(), [props.action]);
  const params = action_params(props.action).filter((param, index, all) => all.findIndex((other) => other.name === param.name) === index);
  return (
    <form
      className={props.over_board ? "action-form over-board" : "action-form"}
      onSubmit={(event) => {
        event.preventDefault();
        props.run();
      }}
    >
      <div className="action-params">
        {params.map((param, index) => (
          <label key={param.name} className="action-param">
            <span className="param-label">{param.name}</span>
            <input
              ref={index === 0 ? first : undefined}
              type="text"
              spellCheck={false}
              value={props.typed[param.name] ?? ""}
              placeholder={default_text(param)}
              onChange={(event) => props.type(param.name, event.target.value)}
            />
          </label>
        ))}
      </div>
      <div className="actions">
        <button type="submit" className="ask">
          {props.asked}
        </button>
        <button type="button" className="leave" onClick={props.leave}>
          Cancel
        </button>
      </div>
    </form>
  );
}
