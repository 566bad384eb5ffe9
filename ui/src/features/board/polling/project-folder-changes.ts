/** What a batch of changed paths under the projects' folder changed: which projects, and whether their listing. */

export interface ProjectFolder {
  id: string;
  folder: string;
}

export interface FolderChanges {
  projects: string[];
  /** A project was made, removed or had its project.json written. */
  listing: boolean;
}

/**
 * The projects whose folder holds a changed path, and whether the listing changed; none when no
 * path is named or one lies outside every folder as named (one reached through a link could be any project's).
 */
export function folder_changes(paths: readonly string[], projects_dir: string, folders: readonly ProjectFolder[]): FolderChanges | undefined {
  if (paths.length === 0) return undefined;
  const projects = new Set<string>();
  let listing = false;
  for (const path of paths) {
    const owner = folders.find(({ folder }) => path === folder || path.startsWith(`${folder}/`));
    if (owner) {
      projects.add(owner.id);
      listing ||= path === owner.folder || path === `${owner.folder}/project.json`;
    } else if (path === projects_dir || parent_of(path) === projects_dir) {
      listing = true;
    } else {
      return undefined;
    }
  }
  return { projects: [...projects], listing };
}

function parent_of(path: string): string {
  return path.slice(0, path.lastIndexOf("/"));
}
