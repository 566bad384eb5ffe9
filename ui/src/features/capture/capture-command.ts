import { shell_quote } from "../../store/agent/hook-settings";

/** The argument that opens the capture panel in the running copy (and starts one where none runs). */
export const CAPTURE_ARGUMENT = "--capture";

/** The command a person binds to a key in the desktop's own keyboard settings: this program, quoted where it must be. */
export function capture_command(program: string): string {
  return `${/^[\w./+-]+$/.test(program) ? program : shell_quote(program)} ${CAPTURE_ARGUMENT}`;
}

/** The error line of a desktop where no app may take a key combination. */
export function bind_it_yourself_text(symbols: string, command: string): string {
  return `This desktop lets no app take ${symbols} for filing a task from anywhere. To file one from anywhere, bind the command ${command} to a key in the desktop's keyboard settings.`;
}
