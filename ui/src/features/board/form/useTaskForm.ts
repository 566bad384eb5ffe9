import { useMemo, useRef, useState } from "react";
import type { AgentKind } from "../../../store/board-types";
import { usePastedImages, type PastedImages } from "../../composer";
import type { TaskFields } from "../filing/file-card";
import { initial_form_state, TaskFormModel, toggle_repo, type TaskFormInputs, type TaskFormState } from "./task-form";

/** One card's filing form: its derived model, its pasted images and the setters of its state. */
export interface TaskForm {
  model: TaskFormModel;
  attach: PastedImages;
  fields: TaskFields;
  change(patch: Partial<TaskFormState>): void;
  pick(agent: AgentKind, model: string): void;
  toggle(repo: string): void;
  setBase(repo: string, text: string): void;
  setTarget(repo: string, text: string): void;
  waitFor(id: string): void;
  stopWaiting(id: string): void;
  bodyField: React.RefObject<HTMLTextAreaElement | null>;
  titleField: React.RefObject<HTMLInputElement | null>;
}

/**
 * The form's state lives as long as the component using it; owners give the component a key
 * (the card id, and whether it has run) so that another card starts afresh.
 */
export function useTaskForm(inputs: TaskFormInputs, preferred: AgentKind, scratch: () => Promise<string>): TaskForm {
  const [state, set_state] = useState<TaskFormState>(() => initial_form_state(inputs, preferred));
  const attach = usePastedImages(scratch, inputs.taskId);
  const bodyField = useRef<HTMLTextAreaElement>(null);
  const titleField = useRef<HTMLInputElement>(null);
  const model = useMemo(() => new TaskFormModel(inputs, state), [inputs, state]);
  const pasted = attach.items.map((item) => item.path);
  const fields = useMemo(() => model.fields(pasted, preferred), [model, pasted.join("\n"), preferred]);
  // The same setters from key to key: a part of the form given only them and values a key leaves alone does not draw again.
  const setters = useMemo(() => {
    const change = (patch: Partial<TaskFormState>) => set_state((now) => ({ ...now, ...patch }));
    return {
      change,
      pick: (agent: AgentKind, chosen: string) => change({ agent, model: chosen }),
      toggle: (repo: string) => set_state((now) => toggle_repo(now, inputs.repos, repo)),
      setBase: (repo: string, text: string) => set_state((now) => ({ ...now, bases: { ...now.bases, [repo]: text } })),
      setTarget: (repo: string, text: string) => set_state((now) => ({ ...now, targets: { ...now.targets, [repo]: text } })),
      waitFor: (id: string) => set_state((now) => (now.waits.includes(id) ? now : { ...now, waits: [...now.waits, id] })),
      stopWaiting: (id: string) => set_state((now) => ({ ...now, waits: now.waits.filter((known) => known !== id) })),
    };
  }, [inputs.repos]);
  return {
    model,
    attach,
    fields,
    ...setters,
    bodyField,
    titleField,
  };
}
