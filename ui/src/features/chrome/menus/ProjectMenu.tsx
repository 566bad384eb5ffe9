import { Settings } from "lucide-react";
import { useController, useControllerPart } from "../../../ui/controller";
import { accelerator_symbols } from "../../../ui/key-hints";
import { plural } from "../../../ui/plural";
import type { AppController } from "../app-controller";
import { new_project } from "../start/first-project";
import { add_tab } from "../tabs/tab-operations";

/** The add button's menu: every project without a tab, each with its gear, and "New project…". */
export function ProjectMenu({ app }: { app: AppController }) {
  const { open_tabs } = useController(app);
  const { projects } = useControllerPart(app.board, (state) => ({ projects: state.projects }));
  const closed = projects.filter((project) => !open_tabs.includes(project.id));
  return (
    <div className="menu project-menu" onMouseDown={(event) => event.stopPropagation()}>
      <div className="menu-head">
        <span className="menu-label">Open a project</span>
      </div>
      <ul className="menu-rows">
        {closed.map((project) => (
          <li key={project.id} className="project-row">
            <button className="row" onClick={() => void add_tab(app, project)}>
              <span className="menu-text">
                <span className="menu-name">{project.name}</span>
                <span className="menu-meta">{plural(project.repos.length, "repo")}</span>
              </span>
            </button>
            <button
              className="cog"
              title="Project configuration"
              onClick={() => app.open_configuration(project)}
            >
              <Settings className="mark" />
            </button>
          </li>
        ))}
      </ul>
      <button
        className="menu-new"
        onClick={() => {
          app.close_menus();
          void new_project(app);
        }}
      >
        <span className="menu-name">New project…</span>
        <span className="menu-shortcut">{accelerator_symbols("CmdOrCtrl+Shift+N")}</span>
      </button>
    </div>
  );
}
