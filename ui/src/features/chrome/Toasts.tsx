import { X } from "lucide-react";
import { useEffect, useRef } from "react";
import { TOAST_MS } from "./limits";
import type { ReplyToast, ToastList } from "./toasts";

interface Props {
  toasts: ToastList;
  dismiss: (id: number) => void;
}

/** Outcomes of what the person started, at the top right, each gone 9 s after it shows. */
export function Toasts({ toasts, dismiss }: Props) {
  if (toasts.toasts.length === 0) return null;
  return (
    <div className="toasts">
      {[...toasts.toasts].reverse().map((toast) => (
        <Toast key={toast.id} toast={toast} dismiss={dismiss} />
      ))}
    </div>
  );
}

function Toast({ toast, dismiss }: { toast: ReplyToast; dismiss: (id: number) => void }) {
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const start = () => {
    clearTimeout(timer.current);
    timer.current = setTimeout(() => dismiss(toast.id), TOAST_MS);
  };
  const hold = () => clearTimeout(timer.current);
  useEffect(() => {
    start();
    return hold;
    // The timer belongs to this toast alone; it starts once, when the toast is drawn.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return (
    <div className="toast" onMouseEnter={hold} onMouseLeave={start}>
      <div className="toast-head">
        <span className="pill-dot" />
        <span className="toast-action">{toast.action}</span>
        <button className="dismiss" title="Dismiss" onClick={() => dismiss(toast.id)}>
          <X size={14} />
        </button>
      </div>
      <div className="toast-reply" title={toast.reply}>
        {toast.reply}
      </div>
    </div>
  );
}
