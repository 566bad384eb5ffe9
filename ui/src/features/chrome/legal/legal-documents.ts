/** The legal documents the application menu opens, and what a click on a link inside one does. */

export const LEGAL_DOCUMENTS = [
  { id: "terms", label: "Terms & EULA" },
  { id: "privacy", label: "Privacy" },
  { id: "notices", label: "Third-party notices" },
] as const;

export type LegalId = (typeof LEGAL_DOCUMENTS)[number]["id"];

/** The window event that opens the dialog; its detail is a document id. */
export const LEGAL_EVENT = "varnok-legal";

/** Where the embedded documents lie on the application's own origin. */
const LEGAL_FOLDER = "/legal/";
const EXTERNAL = ["http:", "https:", "mailto:"];

export function is_legal_id(value: unknown): value is LegalId {
  return LEGAL_DOCUMENTS.some((document) => document.id === value);
}

export function legal_page(id: LegalId): string {
  return `legal/${id}.html`;
}

export function legal_label(id: LegalId): string {
  return LEGAL_DOCUMENTS.find((document) => document.id === id)!.label;
}

/** Opens the legal dialog on that document. */
export function open_legal(id: LegalId): void {
  window.dispatchEvent(new CustomEvent(LEGAL_EVENT, { detail: id }));
}

/**
 * What a click on a link does, by its href as written: a web or mail address goes to the
 * system's handler, a sibling document switches the dialog's tab, another embedded page opens
 * in the frame, and anything else is not followed: the frame never leaves the legal folder.
 */
export type LinkDecision = { kind: "external"; url: string } | { kind: "document"; id: LegalId } | { kind: "follow" } | { kind: "refuse" };

export function link_decision(href: string, resolved: URL, app_page: URL): LinkDecision {
  if (EXTERNAL.some((scheme) => href.startsWith(scheme))) return { kind: "external", url: resolved.href };
  const id = href.replace(/\.html$/, "");
  if (is_legal_id(id)) return { kind: "document", id };
  return inside_legal_folder(resolved, app_page) ? { kind: "follow" } : { kind: "refuse" };
}

/**
 * Whether an address lies in the legal folder of the application's own origin. Scheme and
 * host are compared: the application's own scheme has no origin that URL could tell apart.
 */
export function inside_legal_folder(address: URL, app_page: URL): boolean {
  return address.protocol === app_page.protocol && address.host === app_page.host && address.pathname.startsWith(LEGAL_FOLDER);
}
