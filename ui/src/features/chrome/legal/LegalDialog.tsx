import { X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { open_url } from "../../../bridge/opener";
import { error_text } from "../../../bridge/transport";
import { LEGAL_DOCUMENTS, LEGAL_EVENT, inside_legal_folder, is_legal_id, legal_label, legal_page, link_decision, type LegalId } from "./legal-documents";
import "./legal.css";

/**
 * The legal documents in a modal dialog, mounted once beside the main window for its whole
 * life and opened by the window event "varnok-legal". Its frame shows only the embedded pages
 * of the legal folder: links out go to the system's handler, and anything else that would
 * leave the folder is not followed.
 */

/**
 * No forms, pop-ups or navigation of the window. Scripts are not kept out by the sandbox:
 * WebKit then also runs none of the handlers this dialog attaches to the page; the pages' own
 * content policy ("default-src 'none'") keeps every script of theirs from running.
 */
const FRAME_SANDBOX = "allow-same-origin allow-scripts";
export function LegalDialog() {
  const dialog = useRef<HTMLDialogElement>(null);
  const frame = useRef<HTMLIFrameElement>(null);
  const close_button = useRef<HTMLButtonElement>(null);
  const [shown, setShown] = useState<{ id: LegalId; load: number }>({ id: "terms", load: 0 });
  const [error, setError] = useState("");
  // The frame exists only while the dialog shows, so nothing loads behind a closed dialog.
  const [open, setOpen] = useState(false);
  // Every selection loads the page afresh, also of the document already shown.
  const select = (id: LegalId) => setShown((now) => ({ id, load: now.load + 1 }));

  useEffect(() => {
    const on_open = (event: Event) => {
      const id = (event as CustomEvent<unknown>).detail;
      if (!is_legal_id(id)) return;
      select(id);
      setError("");
      if (!dialog.current?.open) dialog.current?.showModal();
      setOpen(true);
      close_button.current?.focus();
    };
    window.addEventListener(LEGAL_EVENT, on_open);
    return () => window.removeEventListener(LEGAL_EVENT, on_open);
  }, []);

  const close = () => dialog.current?.close();

  const on_frame_load = () => {
    const app_page = new URL(window.location.href);
    const page = frame.current?.contentDocument;
    if (!page || !inside_legal_folder(new URL(page.URL), app_page)) return;
    page.addEventListener("keydown", (event) => event.key === "Escape" && close());
    page.addEventListener("click", (event) => {
      const link = (event.target as Element | null)?.closest?.("a");
      const href = link?.getAttribute("href");
      if (!link || href === null || href === undefined) return;
      const decision = link_decision(href, new URL(href, page.baseURI), app_page);
      if (decision.kind === "follow") return;
      event.preventDefault();
      if (decision.kind === "document") select(decision.id);
      if (decision.kind === "external") open_url(decision.url).catch((failure) => setError(`Could not open link: ${error_text(failure)}`));
    });
  };

  return (
    <dialog ref={dialog} className="legal-dialog" aria-label="Varnok legal documents" onClose={() => setOpen(false)}>
      <header className="legal-head">
        <nav className="tabs" aria-label="Legal documents">
          {LEGAL_DOCUMENTS.map((document) => (
            <button
              key={document.id}
              className={document.id === shown.id ? "on" : undefined}
              aria-current={document.id === shown.id ? "page" : undefined}
              onClick={() => select(document.id)}
            >
              {document.label}
            </button>
          ))}
        </nav>
        <button ref={close_button} className="close" title="Close" aria-label="Close" onClick={close}>
          <X className="mark" />
        </button>
      </header>
      {error !== "" && (
        <p className="legal-error" role="alert">
          {error}
        </p>
      )}
      {open && (
        <iframe
          key={shown.load}
          ref={frame}
          className="legal-frame"
          src={legal_page(shown.id)}
          title={legal_label(shown.id)}
          sandbox={FRAME_SANDBOX}
          onLoad={on_frame_load}
        />
      )}
    </dialog>
  );
}
