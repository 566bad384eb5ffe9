import { useEffect, useState } from "react";
import { home_directory } from "../../bridge/path";
import type { Project } from "../../store/projects";
import { useController } from "../../ui/controller";
import { cards_per_column, config_display_path, ConfigSheet, count_project_files } from "../settings";
import type { AppController } from "./app-controller";
import { delete_project } from "./project-deletion";

/**
 * The cards in each column of a project that is not open, read once from its stored board;
 * none while unread or when it cannot be read.
 */
function useStoredCounts(app: AppController, project: string, wanted: boolean): Record<string, number> {
  const [counts, set_counts] = useState<Record<string, number>>({});
  useEffect(() => {
    if (!wanted) return;
    let current = true;
    app.store.boards.load_board(project).then(
      (board) => current && set_counts(cards_per_column(board.tasks)),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [app, project, wanted]);
  return counts;
}

/** The state root, written from the home directory as "~" when it lies there. */
function useDisplayPath(app: AppController, project: string): string {
  const root = app.store.root.path;
  const [home, set_home] = useState<string | undefined>(undefined);
  useEffect(() => {
    home_directory().then(set_home, () => undefined);
  }, []);
  return config_display_path(root, home, project);
}

/** The configuration sheet of the project being configured, wired to the window's save and delete. */
export function ProjectConfiguration({ app, project }: { app: AppController; project: Project }) {
  const board = useController(app.board);
  const open = board.project?.id === project.id;
  const stored = useStoredCounts(app, project.id, !open);
  const display_path = useDisplayPath(app, project.id);
  return (
    <ConfigSheet
      key={project.id}
      project={project}
      display_path={display_path}
      cards_in={open ? cards_per_column(board.board.tasks) : stored}
      cancel={() => app.close_configuration()}
      save={(record) => app.replace_project(record)}
      remove={() => void delete_project(app, project)}
      count_files={() => count_project_files(app.store.root, project.id)}
    />
  );
}
