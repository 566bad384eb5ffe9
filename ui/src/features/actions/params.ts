/** The values a person types for an action's params, and how they reach a prompt's text. */

import type { Action, ActionParam } from "../../store/projects";
import { action_kind, is_merge_action } from "./action-model";

/** The param name to the text typed for it in the params form; empty for a run without a form. */
export type Typed = Readonly<Record<string, string>>;

/**
 * A param's default as text. The assistant's tools store the default as it was given, so
 * it may be any JSON value: read it as the board readers do (null is absent, a string as it
 * stands, anything else its compact JSON).
 */
export function default_text(param: ActionParam): string {
  const value: unknown = param.default;
  if (value === undefined || value === null) return "";
  return typeof value === "string" ? value : JSON.stringify(value);
}

/** The params of an action, as stored (a list that is not a list counts as none). */
export function action_params(action: Action): ActionParam[] {
  return Array.isArray(action.params) ? action.params.filter((param) => typeof param?.name === "string") : [];
}

/** The typed text trimmed, else the default trimmed: a param with a default never runs empty. */
export function param_value(param: ActionParam, typed: Typed): string {
  const text = Object.hasOwn(typed, param.name) ? typed[param.name].trim() : "";
  return text !== "" ? text : default_text(param).trim();
}

export function missing_params(action: Action, typed: Typed): string[] {
  const names = action_params(action)
    .filter((param) => param_value(param, typed) === "")
    .map((param) => param.name);
  return [...new Set(names)];
}

export function param_values(action: Action, typed: Typed): Record<string, string> {
  const values: Record<string, string> = {};
  for (const param of action_params(action)) {
    if (!Object.hasOwn(values, param.name)) values[param.name] = param_value(param, typed);
  }
  return values;
}

export function asks_for_params(action: Action): boolean {
  return action_kind(action) !== "merge" && action_params(action).length > 0;
}

/** What the params form starts with: every param's default, or the empty text. */
export function initial_typed(action: Action): Record<string, string> {
  const typed: Record<string, string> = {};
  for (const param of action_params(action)) {
    if (!Object.hasOwn(typed, param.name)) typed[param.name] = default_text(param);
  }
  return typed;
}

/**
 * A run with nobody to type (a column's arrival, a button without a form) is refused when a
 * param has no value. A run from the form goes ahead, even with empty values.
 */
export function params_refusal(action: Action, typed: Typed): string | undefined {
  if (is_merge_action(action) || Object.keys(typed).length > 0) return undefined;
  const missing = missing_params(action, typed);
  if (missing.length === 0) return undefined;
  const one = missing.length === 1;
  return (
    `${action.name} asks for ${missing.join(" and ")}, and nothing filled ${one ? "it" : "them"} in. ` +
    `Nobody types on a column's arrival, so give ${one ? "it a default" : "them defaults"} on the Actions tab or press the button yourself.`
  );
}

// "$name" takes the longest run of word characters; "${name}" takes what the braces hold.
const VARIABLE = /\$\{(\w+)\}|\$(\w+)/g;

/** Replaces "$NAME" and "${NAME}" by the table's value when the table has the name; anything else stays. */
export function substitute_vars(text: string, table: Readonly<Record<string, string>>): string {
  return text.replace(VARIABLE, (whole, braced: string | undefined, bare: string | undefined) => {
    const name = braced ?? bare ?? "";
    return Object.hasOwn(table, name) ? table[name] : whole;
  });
}
