/** set_action's rules for an action it would file: its kind, its own text, and what each kind may carry. */

import type { JsonObject } from "../../store/json";
import { is_object } from "../../store/json";
import type { Project } from "../../store/projects";
import { board_columns } from "../board";
import type { ReadArgs } from "./args-reader";
import { check_branch, check_known_repos, check_name_length, joined, refuse, text_of, texts_of, trimmed } from "./argument-rules";

/** Each kind's own key, and what its text is. */
const KINDS = [
  { name: "merge", what: "the branch it merges into" },
  { name: "command", what: "the line it runs" },
  { name: "prompt", what: "the prompt it sends" },
] as const;

const with_or = (texts: readonly string[]) => texts.join(" or ");

/** The kind's own text, trimmed; none of the other kinds' texts may come with it. */
function own_text(call: ReadArgs, kind: string): string {
  const foreign = KINDS.filter((other) => other.name !== kind && Object.hasOwn(call.fields, other.name)).map((other) => other.name);
  if (foreign.length > 0) refuse(`A ${kind} action has no ${with_or(foreign)} to it.`);
  const text = trimmed(text_of(call, kind) ?? "");
  if (text === "") refuse(`A ${kind} action needs ${KINDS.find((known) => known.name === kind)!.what}.`);
  if (kind === "merge") check_branch("A merge target", text);
  return text;
}

function check_repos(call: ReadArgs, kind: string, project: Project): void {
  const repos = texts_of(call, "repos");
  if (repos) {
    if (kind !== "merge") {
      refuse(`Only a merge runs in more than one repo. A ${kind} runs in one worktree, so leave repos out of it${kind === "command" ? ". Name it with repo." : "."}`);
    }
    if (repos.length === 0) refuse("A merge with no repos merges nothing. Leave repos out for all of them.");
    check_known_repos(project, repos);
  }
  const repo = text_of(call, "repo");
  if (repo !== undefined) {
    if (kind !== "command") {
      refuse(`Only a command names one repo to run in. A ${kind} has none, so leave repo out of it${kind === "merge" ? ". Name them with repos." : "."}`);
    }
    check_known_repos(project, [repo]);
  }
}

/** A value as the tools read it into text: null as nothing, a string as it stands, else compact JSON. */
const value_text = (value: unknown) => (value === null || value === undefined ? "" : typeof value === "string" ? value : JSON.stringify(value));

const is_env_name = (name: string) => /^[A-Za-z_][A-Za-z0-9_]*$/.test(name);

/** Whether "$NAME" or "${NAME}" stands in the text with nothing of a longer name after it. */
function reads_param(text: string, name: string): boolean {
  for (let dollar = text.indexOf("$"); dollar >= 0; dollar = text.indexOf("$", dollar + 1)) {
    const at = text[dollar + 1] === "{" ? dollar + 2 : dollar + 1;
    if (!text.startsWith(name, at)) continue;
    const after = text[at + name.length];
    if (after === undefined || !/[A-Za-z0-9_]/.test(after)) return true;
  }
  return false;
}

function check_params(call: ReadArgs, kind: string, text: string): void {
  const params = call.fields.params as unknown[] | undefined;
  if (!params) return;
  if (kind === "merge") refuse("A merge has no text to read a parameter out of, so leave params out of it.");
  const names: string[] = [];
  for (const param of params) {
    if (!is_object(param)) refuse("Each param is an object with a name, and optionally a default.");
    const name = trimmed(value_text((param as JsonObject).name));
    if (!is_env_name(name)) {
      refuse(`“${name}” cannot be a shell variable. A param's name starts with a letter or an underscore and holds letters, digits and underscores.`);
    }
    if (names.includes(name)) refuse(`${name} is named twice. Two params under one name are one variable.`);
    if (!reads_param(text, name)) refuse(`The ${kind} never reads ${name}. Write \${${name}} where the value goes.`);
    names.push(name);
  }
}

function check_kind_options(call: ReadArgs, kind: string): void {
  const from = text_of(call, "from");
  if (from !== undefined) {
    if (kind !== "merge") refuse(`Only a merge merges a branch. A ${kind} has none to name, so leave from out of it.`);
    check_branch("A merge source", from);
  }
  const turn_key = ["needsWorktree", "agent", "model"].find((key) => Object.hasOwn(call.fields, key));
  if (turn_key && kind !== "prompt") refuse(`Only a prompt takes a turn. A ${kind} runs without an agent, so leave ${turn_key} out of it.`);
  const agent = text_of(call, "agent");
  if (agent !== undefined && agent !== "claude" && agent !== "codex") refuse(`No agent called ${agent}. They are: claude, codex.`);
}

function check_show_in(call: ReadArgs, project: Project): void {
  const places = [...board_columns(project.columns ?? [], []), "project"];
  const unknown = (texts_of(call, "showIn") ?? []).filter((place) => !places.includes(place));
  if (unknown.length > 0) refuse(`This board has nowhere called ${joined(unknown)}. It has: ${joined(places)}.`);
}

export function set_action_rules(call: ReadArgs, project: Project): void {
  const others = Object.keys(call.others);
  if (others.length > 0) refuse(`An action has no ${with_or(others)} to it.`);
  const label = trimmed(text_of(call, "name")!);
  if (label === "") refuse("An action needs a label. It is the button.");
  check_name_length("A button's label", label);
  const kind = text_of(call, "kind")!;
  if (!KINDS.some((known) => known.name === kind)) refuse(`No kind called ${kind}. They are: merge, command, prompt.`);
  const text = own_text(call, kind);
  check_repos(call, kind, project);
  check_params(call, kind, text);
  check_kind_options(call, kind);
  check_show_in(call, project);
}
