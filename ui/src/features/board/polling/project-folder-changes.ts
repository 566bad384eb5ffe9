/** What a batch of changed paths under the projects' folder changed: which projects' files, which projects' logs, and whether their listing. */

export interface ProjectFolder {
  id: string;
  folder: string;
}

export interface FolderChanges {
  /** Projects with a change in their folder outside its events folder: their boards are read again. */
  projects: string[];
  /** Projects with a change in their events folder only: their boards stand, what their logs say does not. */
  logs: string[];
  /** A project was made, removed or had its project.json written. */
  listing: boolean;
}

/**
 * What the paths changed; none when no path is named or one lies outside every folder as named
 * (one reached through a link could be any project's).
 */
export function folder_changes(paths: readonly string[], projects_dir: string, folders: readonly ProjectFolder[]): FolderChanges | undefined {
  if (paths.length === 0) return undefined;
  const projects = new Set<string>();
  const logs = new Set<string>();
  let listing = false;
  for (const path of paths) {
    const owner = folders.find(({ folder }) => path === folder || path.startsWith(`${folder}/`));
    if (owner) {
      if (path.startsWith(`${owner.folder}/events/`)) logs.add(owner.id);
      else projects.add(owner.id);
      listing ||= path === owner.folder || path === `${owner.folder}/project.json`;
    } else if (path === projects_dir || parent_of(path) === projects_dir) {
      listing = true;
    } else {
      return undefined;
    }
  }
  return { projects: [...projects], logs: [...logs].filter((id) => !projects.has(id)), listing };
}

function parent_of(path: string): string {
  return path.slice(0, path.lastIndexOf("/"));
}
