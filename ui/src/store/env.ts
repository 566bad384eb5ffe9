import type { Task } from "./board-types";
import { card_scratch_dir, events_dir, project_dir, project_scratch_dir } from "./paths";
import type { Project } from "./projects";
import type { StateRoot } from "./root";

/** The environment of a card's agent and of its action runs; the card must have its port. */
export async function card_env(root: StateRoot, project_id: string, card: Task): Promise<Record<string, string>> {
  return {
    VARNOK_TASK: card.id,
    VARNOK_EVENTS: await events_dir(root, project_id),
    VARNOK_PROJECT: await project_dir(root, project_id),
    VARNOK_PORT: String(card.port),
    VARNOK_SCRATCH: await card_scratch_dir(root, { project: project_id, card: card.id }),
  };
}

/** The environment of a project-level action run, given the board's own port. */
export async function project_env(root: StateRoot, project: Project, port: number): Promise<Record<string, string>> {
  return {
    VARNOK_PROJECT: await project_dir(root, project.id),
    VARNOK_PORT: String(port),
    VARNOK_SCRATCH: await project_scratch_dir(root, project.id),
    VARNOK_REPOS: project.repos.map((repo) => repo.path).join(" "),
  };
}
