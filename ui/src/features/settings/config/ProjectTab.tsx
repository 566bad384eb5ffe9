import { ArrowRight } from "lucide-react";
import { Section } from "./Section";
import type { TabProps } from "./tab-props";
import { SAMPLE_KEY } from "./ticket-pattern";

const NAMED_NOTE = "A card with a ticket forks from its ticket branch, not the repo's default. The first card to start cuts it. A pattern without {key} refuses Save.";
const BLANK_NOTE =
  "Empty, so a ticket key is a label and nothing more. Every card forks from its repo's default branch. Write a pattern to fork ticket work onto a branch of its own.";

/** The project's name and its ticket branch pattern. */
export function ProjectTab({ draft, facts, change }: TabProps) {
  const pattern = facts.pattern;
  return (
    <>
      <Section label="Name" note="shown on the tab">
        <input className="config-name" value={draft.name} spellCheck={false} onChange={(event) => change((d) => ({ ...d, name: event.target.value }))} />
      </Section>
      <Section label="Ticket branches" note={pattern.kind === "blank" ? undefined : "{key} is the ticket key"}>
        <input
          className="config-mono config-ticket"
          value={draft.ticket}
          placeholder="feature/{key}"
          spellCheck={false}
          onChange={(event) => change((d) => ({ ...d, ticket: event.target.value }))}
        />
        {pattern.kind === "broken" ? (
          <p className="config-problem">{pattern.note}</p>
        ) : (
          <p className="config-note">{pattern.kind === "blank" ? BLANK_NOTE : NAMED_NOTE}</p>
        )}
        {pattern.kind === "named" && (
          <div className="ticket-preview">
            <span className="ticket-key">
              {SAMPLE_KEY} <ArrowRight className="mark" aria-hidden />
            </span>
            <code className="ticket-branch">{pattern.branch}</code>
          </div>
        )}
      </Section>
    </>
  );
}
