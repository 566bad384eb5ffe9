import { TriangleAlert } from "lucide-react";
import type { ReactNode } from "react";
import { billing_button_label, billing_text } from "./billing";
import type { InitialiseNotice } from "./window-core";

function Notice({ kind, children }: { kind: string; children: ReactNode }) {
  return (
    <section className={`notice ${kind}`}>
      <TriangleAlert size={16} className="notice-icon" />
      <div className="notice-body">{children}</div>
    </section>
  );
}

interface DoneRefusalProps {
  title: string;
  changes: string;
  ask: () => void;
  leave: () => void;
}

/** A move to Done refused for uncommitted work: ask the agent to commit, or leave the card where it is. */
export function DoneRefusalNotice({ title, changes, ask, leave }: DoneRefusalProps) {
  return (
    <Notice kind="decide">
      <p>“{title}” has uncommitted work. It wasn’t moved to Done. Nothing was removed.</p>
      <pre>{changes}</pre>
      <div className="actions">
        <button className="ask" onClick={ask}>
          Ask the agent to commit
        </button>
        <button className="leave" onClick={leave}>
          Leave it
        </button>
        <span className="hint">it reaches Done when the commit lands</span>
      </div>
    </Notice>
  );
}

interface InitialiseProps {
  notice: InitialiseNotice;
  initialise: () => void;
  cancel: () => void;
}

/** A picked folder that is no usable repository yet: git can make it one. */
export function InitialiseFolderNotice({ notice, initialise, cancel }: InitialiseProps) {
  return (
    <Notice kind="decide">
      <p>{notice.problem} Varnok can run git in the folder you picked.</p>
      <pre>
        {notice.path}
        {"\n"}
        {notice.fix}
      </pre>
      <div className="actions">
        <button className="ask" onClick={initialise}>
          Initialise it
        </button>
        <button className="leave" onClick={cancel}>
          Cancel
        </button>
      </div>
    </Notice>
  );
}

interface BillingProps {
  names: readonly string[] | undefined;
  on: boolean;
  toggle: () => void;
}

/** How new agent sessions will be billed: per token through the provider variables, or the agents' own login. */
export function BillingNotice({ names, on, toggle }: BillingProps) {
  const text = billing_text(names, on);
  if (text === undefined) return null;
  return (
    <Notice kind="billing">
      <p>{text}</p>
      <div className="actions">
        <button className="ask" onClick={toggle}>
          {billing_button_label(on)}
        </button>
        <span className="hint">applies to new sessions on this machine</span>
      </div>
    </Notice>
  );
}
