/** Texts of runs that depend on nothing but their inputs. */

import { last_output_lines } from "../board";

/** "Version=0.11.0 " for a run with params, the empty text without. */
export function values_prefix(values: Readonly<Record<string, string>>): string {
  const pairs = Object.entries(values).map(([name, value]) => `${name}=${value}`);
  return pairs.length > 0 ? `${pairs.join(" ")} ` : "";
}

/** How long a window ran: whole seconds under a minute, then whole minutes, then whole hours. */
export function run_duration(ms: number): string {
  const seconds = Math.round(ms / 1000);
  if (seconds < 60) return `${seconds}s`;
  if (seconds < 3600) return `${Math.floor(seconds / 60)}m`;
  return `${Math.floor(seconds / 3600)}h`;
}

function quoted(output: string): string {
  return last_output_lines(output) || "It printed nothing.";
}

const PORT_BLAMED = /port \d+ is already in use|EADDRINUSE/i;

/** A command line whose window ended within its first moments. */
export function died_at_once_text(command: string, status: string, output: string, port: number | undefined): string {
  const how = status !== "" ? `exited ${status}` : "died";
  const text = `Running ${command} ${how} straight away:\n${quoted(output)}`;
  if (port && PORT_BLAMED.test(text)) {
    return `${text}\nPort ${port} is this run's alone. Nothing else on the board is given it, so what holds it is a leftover of an earlier run.`;
  }
  return text;
}

/** Whether a window's end counts as a good one: status 0, or stopped by Ctrl+C, a termination or a hang-up. */
export function ended_well(status: string, signal: string): boolean {
  return status === "0" || ["int", "term", "hup"].includes(signal);
}

/** A window that ended badly after it had been running. */
export function died_later_text(name: string, status: string, signal: string, elapsed_ms: number, output: string): string {
  const how = status !== "" ? `exited ${status}` : `died (${signal || "no status"})`;
  const after = elapsed_ms > 0 ? ` after ${run_duration(elapsed_ms)}` : "";
  return `${name} ${how}${after}:\n${quoted(output)}`;
}
