import { notify_card } from "../../backend/desktop";
import type { Task } from "../../store/board-types";
import type { Project } from "../../store/projects";
import type { NeedNotice } from "../board";

/** The notification's body: what the card needs, then the project. */
export function need_body(need: NeedNotice, project_name: string, blocked_by?: string): string {
  const what = need === "waiting" ? "Waiting" : need === "review" ? "In Review" : blocked_by ? `Blocked · ${blocked_by.replaceAll("_", " ")}` : "Blocked";
  return `${what} · ${project_name}`;
}

/** A desktop notification that a card needs the person, titled with the card. */
export function notify_need(need: NeedNotice, project: Project, card: Task, blocked_by?: string): Promise<unknown> {
  return notify_card(card.title, need_body(need, project.name, blocked_by), project.id, card.id);
}
