import type { ReactNode } from "react";

/** A titled part of a tab: its head (label, then a note at the right) and its content. */
export function Section({ label, note, children, className }: { label: string; note?: ReactNode; children: ReactNode; className?: string }) {
  return (
    <section className={`config-section${className ? ` ${className}` : ""}`}>
      <div className="config-head">
        <span className="config-label">{label}</span>
        {note !== undefined && <span className="config-head-note">{note}</span>}
      </div>
      {children}
    </section>
  );
}
