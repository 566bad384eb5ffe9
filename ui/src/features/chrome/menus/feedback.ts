/** The feedback mail: a body with the version, the system and the install kind, opened in the mail program. */

import { bundle_kind, machine_os } from "../../../backend/application";
import { version } from "../../../bridge/app";
import { open_url } from "../../../bridge/opener";

/** Where feedback goes: the maker's support mailbox. */
export const SUPPORT_ADDRESS = "support@varnok.dev";
const SUBJECT = "Varnok feedback";

export interface FeedbackFacts {
  version: string;
  system: string;
  install: string;
}

/** Percent-encoding of the UTF-8 bytes; only ASCII letters, digits and - _ . ! ~ * ' ( ) stay as they are. */
export function percent_encode(text: string): string {
  return [...new TextEncoder().encode(text)]
    .map((byte) => {
      const char = String.fromCharCode(byte);
      return /[A-Za-z0-9\-_.!~*'()]/.test(char) ? char : `%${byte.toString(16).toUpperCase().padStart(2, "0")}`;
    })
    .join("");
}

export function feedback_body(facts: FeedbackFacts): string {
  return ["What happened?", "", `Version: ${facts.version}`, `System: ${facts.system}`, `Install: ${facts.install}`].join("\r\n");
}

export function feedback_address(facts: FeedbackFacts): string {
  return `mailto:${SUPPORT_ADDRESS}?subject=${percent_encode(SUBJECT)}&body=${percent_encode(feedback_body(facts))}`;
}

/** The three facts, each "unknown" when its query fails. */
export async function feedback_facts(): Promise<FeedbackFacts> {
  const unknown = () => "unknown";
  const [v, system, install] = await Promise.all([
    version().catch(unknown),
    machine_os().then((os) => `${os.name} ${os.version} (${os.arch})`, unknown),
    bundle_kind().then((kind) => kind ?? "unbundled", unknown),
  ]);
  return { version: v, system, install };
}

/** Opens the feedback mail; a failure to open the mail program is silent. */
export async function send_feedback(): Promise<void> {
  await open_url(feedback_address(await feedback_facts())).catch(() => undefined);
}
