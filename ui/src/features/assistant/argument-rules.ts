/** The pieces the tools' argument rules share: their refusals, trimming, names and branches. */

import type { Project } from "../../store/projects";
import { git_takes_branch, holds_blank_or_unseen } from "../board";
import { ArgumentsRefused, type ReadArgs } from "./args-reader";
import { LONGEST_NAME } from "./limits";

export const refuse = (text: string): never => {
  throw new ArgumentsRefused(text);
};

export const text_of = (call: ReadArgs, key: string) => call.fields[key] as string | undefined;
export const texts_of = (call: ReadArgs, key: string) => call.fields[key] as string[] | undefined;
export const joined = (texts: readonly string[]) => texts.join(", ");

/** Without Unicode white space at either end, as the tools trim what agents type. */
export function trimmed(text: string): string {
  return text.replace(/^\p{White_Space}+|\p{White_Space}+$/gu, "");
}

/** A name git takes for a branch that cannot pass for another, judged as it will be written. */
export function check_branch(what: string, value: string): void {
  if (!git_takes_branch(value)) refuse(`${what} is a branch name, and git takes no branch called ${value}.`);
  if (holds_blank_or_unseen(value)) refuse(`${what} is a branch name, and ${value} holds white space or a character that shows nothing, so it could pass for another branch.`);
}

export function check_name_length(what: string, name: string): void {
  const bytes = new TextEncoder().encode(name).length;
  if (bytes > LONGEST_NAME) refuse(`${what} is at most ${LONGEST_NAME} bytes; this one is ${bytes}.`);
}

export function check_known_repos(project: Project, given: readonly string[]): void {
  const names = project.repos.map((repo) => repo.name);
  const unknown = given.filter((repo) => !names.includes(repo));
  if (unknown.length > 0) refuse(`This project has no repo called ${joined(unknown)}. It has: ${joined(names)}`);
}

export const action_names = (project: Project): string[] => (project.actions ?? []).map((action) => action.name);
