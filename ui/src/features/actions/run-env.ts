/** The environment of an action run: the run's own variables over the project's, which may refer to them. */

import { home_directory } from "../../bridge/path";
import type { Project } from "../../store/projects";
import { substitute_vars } from "./params";

/**
 * The project's `env` values with "$NAME" filled from the base and HOME, then the base laid on
 * top, so a project variable never replaces one of the run's own. Other process variables
 * (PATH and the like) are not filled in.
 */
export function project_env_over(project_env: Readonly<Record<string, unknown>> | undefined, base: Readonly<Record<string, string>>, home: string): Record<string, string> {
  const variables = { ...base, HOME: home };
  const env: Record<string, string> = {};
  for (const [name, value] of Object.entries(project_env ?? {})) {
    if (typeof value === "string") env[name] = substitute_vars(value, variables);
  }
  return { ...env, ...base };
}

export async function run_env(project: Project, base: Readonly<Record<string, string>>): Promise<Record<string, string>> {
  return project_env_over(project.env, base, await home_directory());
}
