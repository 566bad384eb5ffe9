/** The board's columns: the six built-in ones, the project's own, and their order. */

import type { Task } from "../../store/board-types";
import type { CustomColumn, Project } from "../../store/projects";

export const BUILT_IN_COLUMNS = [
  { id: "backlog", label: "Backlog" },
  { id: "ready", label: "Ready" },
  { id: "development", label: "Development" },
  { id: "review", label: "Review" },
  { id: "approved", label: "Approved" },
  { id: "done", label: "Done" },
] as const;

function built_in(column_id: string) {
  return BUILT_IN_COLUMNS.find((column) => column.id === column_id);
}

function custom_ids_after(custom: readonly CustomColumn[], after: CustomColumn["after"]): string[] {
  return custom.filter((column) => column.after === after).map((column) => column.id);
}

/**
 * The board's column order. A column that only a card still names (the project dropped it,
 * or its `after` is neither "review" nor "approved") is drawn just before Done while a card is in it.
 */
export function board_columns(custom: readonly CustomColumn[], cards: readonly Task[]): string[] {
  const order = [
    "backlog",
    "ready",
    "development",
    "review",
    ...custom_ids_after(custom, "review"),
    "approved",
    ...custom_ids_after(custom, "approved"),
    ...cards.map((card) => card.column).filter((column) => column !== "done"),
    "done",
  ];
  return [...new Set(order)];
}

export function column_label(column_id: string, custom: readonly CustomColumn[]): string {
  return built_in(column_id)?.label ?? custom.find((column) => column.id === column_id)?.name ?? column_id;
}

/** Where the merge queue sends a card once every repository is merged. */
export function column_after_approved(project: Pick<Project, "columns">): string {
  return (project.columns ?? []).find((column) => column.after === "approved")?.id ?? "done";
}

export function is_custom_column(column_id: string): boolean {
  return built_in(column_id) === undefined;
}

export function is_late_column(column_id: string): boolean {
  return column_id === "approved" || column_id === "done" || is_custom_column(column_id);
}
