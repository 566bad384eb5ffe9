/**
 * The main window's check of what the capture panel sends: the card id, the project and every
 * field, by the rules the board keeps for cards filed from its own form. Anything else that
 * window's page could send is refused before a board is touched.
 */

import type { PanelSize } from "../../backend/desktop";
import type { AgentKind } from "../../store/board-types";
import { is_object } from "../../store/json";
import { slug } from "../../store/names";
import type { Project } from "../../store/projects";
import { is_card_id, is_safe_branch_name, type TaskFields } from "../board";

export const PROJECT_GONE = "That project is gone, so there is nowhere to file this.";

export interface FileRequest {
  taskId: string;
  project: Project;
  fields: TaskFields;
  start: boolean;
}

export type CheckedRequest = { request: FileRequest } | { refusal: string };

const AGENTS: readonly AgentKind[] = ["claude", "codex"];
/** Fields of a card the panel has no control for: present only when empty. */
const NOT_FROM_THE_PANEL = ["branch", "targetByRepo", "ticket", "startsAfter"];

function is_empty(value: unknown): boolean {
  if (value === undefined || value === null) return true;
  if (typeof value === "string") return value.trim() === "";
  if (Array.isArray(value)) return value.length === 0;
  return is_object(value) && Object.keys(value).length === 0;
}

class Refused extends Error {}

function refuse(reason: string): never {
  throw new Refused(reason);
}

function checked_repos(value: unknown, project: Project): string[] {
  if (!Array.isArray(value) || value.length === 0) refuse("The card names no repo.");
  const names: string[] = [];
  for (const name of value) {
    if (typeof name !== "string" || !project.repos.some((repo) => repo.name === name)) refuse(`${String(name)} is not a repo in this project.`);
    if (names.includes(name)) refuse(`${name} is named twice.`);
    names.push(name);
  }
  return names;
}

/** One base per repo of the card, each a name git takes as a branch; bases of other repos are left out. */
function checked_bases(value: unknown, repos: readonly string[]): Record<string, string> {
  const given = is_object(value) ? value : {};
  return Object.fromEntries(
    repos.map((repo) => {
      const base = Object.hasOwn(given, repo) ? given[repo] : undefined;
      if (typeof base !== "string") refuse(`${repo} has no base branch.`);
      if (!is_safe_branch_name(base)) refuse(`${base} is not a branch name git accepts.`);
      return [repo, base];
    }),
  );
}

function checked_fields(value: unknown, project: Project): TaskFields {
  if (!is_object(value)) refuse("The card came without its fields.");
  const { title, body, agent, model } = value;
  if (typeof title !== "string" || slug(title) === "") refuse("The card has no title.");
  if (typeof body !== "string") refuse("The card's text is not text.");
  if (!AGENTS.includes(agent as AgentKind)) refuse(`${String(agent)} is not an agent.`);
  if (model !== undefined && typeof model !== "string") refuse("The model is not a name.");
  for (const key of NOT_FROM_THE_PANEL) if (!is_empty(value[key])) refuse(`The panel cannot set ${key}.`);
  const repos = checked_repos(value.repos, project);
  return {
    title,
    body,
    repos,
    baseByRepo: checked_bases(value.baseByRepo, repos),
    agent: agent as AgentKind,
    ...(typeof model === "string" && model.trim() !== "" ? { model: model.trim() } : {}),
  };
}

/** The request as the board files it, or the panel's answer: the project gone, or why it was not filed. */
export function check_file_request(payload: unknown, projects: readonly Project[]): CheckedRequest {
  const request = is_object(payload) ? payload : {};
  const project = projects.find((known) => known.id === request.projectId);
  if (!project) return { refusal: PROJECT_GONE };
  try {
    if (!is_card_id(request.taskId)) refuse(`${String(request.taskId)} is not a card id.`);
    if (typeof request.start !== "boolean") refuse("The request does not say whether to start the card.");
    return { request: { taskId: request.taskId, project, fields: checked_fields(request.fields, project), start: request.start } };
  } catch (error) {
    if (error instanceof Refused) return { refusal: `Could not file the task: ${error.message}` };
    throw error;
  }
}

/** A size the panel reports: two finite, positive numbers of logical pixels. */
export function checked_size(value: unknown): PanelSize | undefined {
  if (!is_object(value)) return undefined;
  const { width, height } = value;
  const fits = (n: unknown): n is number => typeof n === "number" && Number.isFinite(n) && n > 0;
  return fits(width) && fits(height) ? { width, height } : undefined;
}
