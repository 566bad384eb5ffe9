import type { ShortcutRefusal } from "../../bridge/global-shortcut";
import { shell_quote } from "../../store/agent/hook-settings";

/** The argument that opens the capture panel in the running copy (and starts one where none runs). */
export const CAPTURE_ARGUMENT = "--capture";

/** The command a person binds to a key in the desktop's own keyboard settings: this program, quoted where it must be. */
export function capture_command(program: string): string {
  return `${/^[\w./+-]+$/.test(program) ? program : shell_quote(program)} ${CAPTURE_ARGUMENT}`;
}

/** Why the person binds the command themselves: the combination cannot be had here, though no other program holds it. */
export type BindReason = Exclude<ShortcutRefusal, "held_elsewhere">;

/** What happened, said in the error line (the combination in symbols) and in the note under the menu's shortcut row. */
const HAPPENED: Record<BindReason, { line: (symbols: string) => string; note: string }> = {
  none_here: {
    line: (symbols) => `This desktop lets no app take ${symbols} for filing a task from anywhere.`,
    note: "This desktop lets no app take that key combination.",
  },
  refused: {
    line: (symbols) => `The desktop refused ${symbols} for filing a task from anywhere.`,
    note: "The desktop refused that key combination.",
  },
  cancelled: {
    line: (symbols) => `Binding ${symbols} for filing a task from anywhere was cancelled in the desktop's dialog.`,
    note: "Binding that key combination was cancelled in the desktop's dialog.",
  },
};

/** The error line where the person binds the command themselves. */
export function bind_it_yourself_text(why: BindReason, symbols: string, command: string): string {
  return `${HAPPENED[why].line(symbols)} To file one from anywhere, bind the command ${command} to a key in the desktop's keyboard settings.`;
}

/** The note under the menu's shortcut row, which the command follows. */
export function bind_it_yourself_note(why: BindReason): string {
  return `${HAPPENED[why].note} To file a task from anywhere, bind this command to a key in the desktop's keyboard settings:`;
}

/** The error line of a combination not taken for another reason; only an X11 grab another program holds blames another app. */
export function not_taken_text(symbols: string, error: string, held_elsewhere: boolean): string {
  const line = `Could not take ${symbols} for filing a task from anywhere: ${error}.`;
  return held_elsewhere ? `${line} Another app may already hold it.` : line;
}
