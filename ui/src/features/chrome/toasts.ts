/** Reply toasts: the outcome texts that float over the board for a while. */

export interface ReplyToast {
  id: number;
  /** The short label at the toast's head. */
  action: string;
  reply: string;
}

export interface ToastList {
  toasts: ReplyToast[];
  counter: number;
}

export function no_toasts(): ToastList {
  return { toasts: [], counter: 0 };
}

/** The list with the toast added; a unique toast that is already shown (same action and reply) is not added twice. */
export function add_toast(list: ToastList, action: string, reply: string, unique: boolean): ToastList {
  const counter = list.counter + 1;
  if (unique && list.toasts.some((toast) => toast.action === action && toast.reply === reply)) {
    return { toasts: list.toasts, counter };
  }
  return { toasts: [...list.toasts, { id: counter, action, reply }], counter };
}

export function dismiss_toast(list: ToastList, id: number): ToastList {
  return { toasts: list.toasts.filter((toast) => toast.id !== id), counter: list.counter };
}

export function clear_toasts(list: ToastList): ToastList {
  return { toasts: [], counter: list.counter };
}
