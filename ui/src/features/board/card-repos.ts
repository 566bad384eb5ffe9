import type { Task } from "../../store/board-types";
import type { Project, Repo } from "../../store/projects";

/** The project's repos that the card covers, in the card's order; names the project lacks are passed over. */
export function repos_of(project: Pick<Project, "repos">, card: Pick<Task, "repos">, names: readonly string[] = card.repos): Repo[] {
  return names.flatMap((name) => project.repos.find((repo) => repo.name === name) ?? []);
}
