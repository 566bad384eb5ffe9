import { Plus, X } from "lucide-react";
import { useEffect, type MouseEvent } from "react";
import { useController, useControllerPart } from "../../../ui/controller";
import type { AgentRow } from "../../board";
import type { AppController } from "../app-controller";
import { CapacityBlock } from "../capacity/CapacityBlock";
import { AppMenu } from "../menus/AppMenu";
import { ProjectMenu } from "../menus/ProjectMenu";
import { close_tab, switch_tab } from "./tab-operations";
import { drawn_tabs, needs_count, tab_label, tab_tooltip } from "./tabs";
import "./tabs.css";

/**
 * The bar across the top while a project is open: the logo badge with the application menu,
 * one tab per open project, the add button with the project menu, and the capacity block.
 * A mousedown anywhere else in the window closes an open menu.
 */
export function ProjectTabs({ app, rows }: { app: AppController; rows: readonly AgentRow[] }) {
  const { open_tabs, menu } = useController(app);
  const { projects, project: shown } = useControllerPart(app.board, (state) => ({ projects: state.projects, project: state.project }));
  useEffect(() => {
    const close = () => app.close_menus();
    window.addEventListener("mousedown", close);
    return () => window.removeEventListener("mousedown", close);
  }, [app]);
  const tabs = drawn_tabs(open_tabs, projects);
  const opener = (which: "app" | "project") => (event: MouseEvent) => {
    event.stopPropagation();
    app.toggle_menu(which);
  };
  return (
    <nav className="project-tabs">
      <div className="app-badge">
        <button className="badge" title="Varnok — version, updates and legal" onMouseDown={opener("app")}>
          <img src="/varnok-logo.svg" alt="" />
        </button>
        {menu === "app" && <AppMenu app={app} />}
      </div>
      {tabs.map((project, index) => {
        const label = tab_label(project.name, index);
        const needs = needs_count(rows, project.id);
        return (
          <div key={project.id} className={project.id === shown?.id ? "project-tab on" : "project-tab"}>
            <button className="tab-name" title={tab_tooltip(label, needs)} onClick={() => void switch_tab(app, project)}>
              <span className="name">{project.name}</span>
              {needs > 0 && (
                <span className="needs">
                  <span className="dot" />
                  {needs}
                </span>
              )}
            </button>
            {tabs.length > 1 && (
              <button className="close" title={`Close ${project.name}`} onClick={() => void close_tab(app, project)}>
                <X className="mark" />
              </button>
            )}
          </div>
        );
      })}
      <div className="add-tab">
        <button className="add" title="Open a project" onMouseDown={opener("project")}>
          <Plus className="mark" />
        </button>
        {menu === "project" && <ProjectMenu app={app} />}
      </div>
      <CapacityBlock app={app} rows={rows} />
    </nav>
  );
}
