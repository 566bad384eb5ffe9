import { ArrowUp } from "lucide-react";
import { open_url } from "../../bridge/opener";
import { useController } from "../../ui/controller";
import type { UpdateController } from "./update-controller";
import { can_replace_itself, MAKER_SITE, notice_text } from "./update-texts";

interface Props {
  updates: UpdateController;
  /** The running version; empty until known. */
  current: string;
  kind: string | null;
}

/** A newer release: "Update and restart" where this copy can replace itself, else the maker's page. */
export function UpdateNotice({ updates, current, kind }: Props) {
  const { available, progress } = useController(updates);
  if (!available) return null;
  return (
    <section className="notice update">
      <ArrowUp size={16} className="notice-icon" />
      <div className="notice-body">
        <p>{notice_text(available.version, current, kind)}</p>
        {can_replace_itself(kind) ? (
          <div className="actions">
            <button type="button" className="install" disabled={progress !== ""} onClick={() => void updates.install_update(available)}>
              {progress || "Update and restart"}
            </button>
          </div>
        ) : (
          <div className="fix page">
            <button type="button" className="open" onClick={() => void open_url(MAKER_SITE).catch(() => undefined)}>
              Download the new one
            </button>
            <code>{MAKER_SITE}</code>
          </div>
        )}
      </div>
    </section>
  );
}
