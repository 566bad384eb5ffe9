import { Section } from "./Section";
import type { TabProps } from "./tab-props";

const ALLOW_NOTE_END =
  " grants everything on your servers, merges and ticket moves included. A Codex session reaches none of them either way.";

/** The allow list: a monospace field without wrapping, its lines numbered while it holds anything. */
function AllowField({ value, change }: { value: string; change: (value: string) => void }) {
  const lines = value.split("\n").length;
  return (
    <div className="allow-field">
      {value !== "" && (
        <div className="line-numbers" aria-hidden>
          {Array.from({ length: lines }, (_, i) => (
            <span key={i}>{i + 1}</span>
          ))}
        </div>
      )}
      <textarea
        className="config-mono allow-text"
        wrap="off"
        rows={Math.max(lines, 4)}
        value={value}
        placeholder={"mcp__jira__*\nmcp__bitbucket__bitbucketPullRequest"}
        spellCheck={false}
        onChange={(event) => change(event.target.value)}
      />
    </div>
  );
}

/** What the project's agents are told on top of the built-in instructions, and the tools they may use unasked. */
export function AgentTab({ draft, change }: TabProps) {
  return (
    <>
      <Section label="Assistant instructions">
        <textarea
          className="instructions-field"
          value={draft.assistant_instructions}
          placeholder="House conventions, what a good card body looks like here, which repo owns what."
          onChange={(event) => change((d) => ({ ...d, assistant_instructions: event.target.value }))}
        />
        <p className="config-note">
          Varnok appends this to its own instructions for the project assistant. The running conversation keeps the old copy until you Clear it or restart the app.
        </p>
      </Section>
      <Section label="Task instructions">
        <textarea
          className="instructions-field"
          value={draft.task_instructions}
          placeholder="What finished means here, which checks to run first."
          onChange={(event) => change((d) => ({ ...d, task_instructions: event.target.value }))}
        />
        <p className="config-note">
          Varnok appends this to the task protocol it gives every card's agent. A running session keeps the old copy; the next launch gets this one. Put what belongs in
          the repo in its CLAUDE.md instead — this reaches every repo on the project.
        </p>
      </Section>
      <Section label="Agent tools" note="one allow pattern per line">
        <AllowField value={draft.allow_text} change={(allow_text) => change((d) => ({ ...d, allow_text }))} />
        <p className="config-note">
          For every Claude Code that Varnok starts. An unlisted tool is denied outright to the project assistant and to prompt actions; a card's own session stops and asks
          you. <code>mcp__*</code>
          {ALLOW_NOTE_END}
        </p>
      </Section>
    </>
  );
}
