import { useState } from "react";
import { open_url } from "../../../bridge/opener";
import type { Fix } from "../prerequisites";

/** A command with a Copy button, which reads "Copied" once the clipboard took it; a failed copy changes nothing. */
function CommandFix({ command }: { command: string }) {
  const [copied, set_copied] = useState(false);
  const copy = () =>
    navigator.clipboard.writeText(command).then(
      () => set_copied(true),
      () => undefined,
    );
  return (
    <div className="fix run">
      <code>{command}</code>
      <button type="button" className="copy" onClick={() => void copy()}>
        {copied ? "Copied" : "Copy"}
      </button>
    </div>
  );
}

/** One way to fix a problem: a sentence to follow, a page to open, or a command to copy. */
export function FixRow({ fix }: { fix: Fix }) {
  if ("instruction" in fix) return <p className="fix">{fix.instruction}</p>;
  if ("link" in fix) {
    return (
      <div className="fix page">
        <button type="button" className="open" onClick={() => void open_url(fix.link).catch(() => undefined)}>
          {fix.label}
        </button>
        <code>{fix.link}</code>
      </div>
    );
  }
  return <CommandFix command={fix.command} />;
}
