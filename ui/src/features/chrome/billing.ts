/** The billing notice: how new agent sessions will bill, by the provider variables passed to them or the agent's own login. */

function names_verb(names: readonly string[]): string {
  return `${names.join(", ")} ${names.length === 1 ? "is" : "are"}`;
}

/**
 * The notice's text, or none while the variables are unknown or when there is nothing to tell
 * (no variable set and none passed on).
 */
export function billing_text(names: readonly string[] | undefined, on: boolean): string | undefined {
  if (names === undefined) return undefined;
  if (names.length === 0) return on ? "No billing variables are set. New sessions use your subscription." : undefined;
  if (on) {
    return `${names_verb(names)} passed to new sessions. Each session bills per token. Varnok runs several cards at once, so you pay for each card.`;
  }
  return `${names_verb(names)} set. New sessions use your subscription.`;
}

export function billing_button_label(on: boolean): string {
  return on ? "Use subscription" : "Use API billing";
}
