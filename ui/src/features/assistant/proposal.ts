/** A proposal of the project assistant: a "propose" line of its log, open until an "answer" line names it. */

import type { JsonObject } from "../../store/json";

export interface Proposal {
  id: string;
  tool: string;
  args: JsonObject;
}

/** The eleven tools whose calls wait for the person. */
export const PROPOSING_TOOLS = [
  "move_task",
  "update_task",
  "reorder_task",
  "delete_task",
  "reset_task",
  "update_project",
  "add_repo",
  "update_repo",
  "remove_repo",
  "set_action",
  "delete_action",
] as const;

/** The proposal of a "propose" event, or none when the event lacks an id or a tool. */
export function proposal_of(event: JsonObject): Proposal | undefined {
  const { id, tool, args } = event;
  if (typeof id !== "string" || id === "" || typeof tool !== "string") return undefined;
  return { id, tool, args: args && typeof args === "object" && !Array.isArray(args) ? (args as JsonObject) : {} };
}

/** Reading values out of a proposal's args. */
export const arg_text = (args: JsonObject, key: string): string | undefined => (typeof args[key] === "string" ? (args[key] as string) : undefined);
export const arg_texts = (args: JsonObject, key: string): string[] | undefined =>
  Array.isArray(args[key]) ? (args[key] as unknown[]).filter((item): item is string => typeof item === "string") : undefined;
export const arg_number = (args: JsonObject, key: string): number | undefined => (typeof args[key] === "number" ? (args[key] as number) : undefined);
export const arg_object = (args: JsonObject, key: string): JsonObject =>
  args[key] && typeof args[key] === "object" && !Array.isArray(args[key]) ? (args[key] as JsonObject) : {};
export const has_arg = (args: JsonObject, key: string): boolean => Object.hasOwn(args, key) && args[key] !== null && args[key] !== undefined;
