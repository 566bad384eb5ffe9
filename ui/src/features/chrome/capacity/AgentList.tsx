import type { AgentRow } from "../../board";
import { agent_sections } from "./agent-sections";
import { NeedsBadge } from "./NeedsBadge";

interface Props {
  rows: readonly AgentRow[];
  open: boolean;
  choose: (row: AgentRow & { id: string; projectId: string }) => void;
}

const FOOT =
  "An agent runs while its card is in Development or Review, and a prompt action's turn runs beside one. Every one on this machine counts. A badged row is a card stopped on you, whether or not an agent is still there.";

/** Every agent on the machine, by project, each with its card and what the card needs. */
export function AgentList({ rows, open, choose }: Props) {
  return (
    <div className={open ? "menu agent-list open" : "menu agent-list"} onMouseDown={(event) => event.stopPropagation()}>
      <div className="menu-head">
        <span className="menu-label">Agents on this machine</span>
      </div>
      {agent_sections(rows).map((section, index) => (
        <section className="agent-section" key={index}>
          <span className="agent-project">{section.project}</span>
          <ul>
            {section.rows.map((row, at) => (
              <li key={at}>
                <AgentRowView row={row} choose={choose} />
              </li>
            ))}
          </ul>
        </section>
      ))}
      <p className="agent-foot">{FOOT}</p>
    </div>
  );
}

function AgentRowView({ row, choose }: { row: AgentRow; choose: Props["choose"] }) {
  const texts = (
    <>
      <span className="menu-name" title={row.title}>
        {row.title}
      </span>
      <span className="menu-meta">{row.column}</span>
    </>
  );
  const { id, projectId } = row;
  if (id === undefined || projectId === undefined) return <span className="row">{texts}</span>;
  return (
    <button className="row" onClick={() => choose({ ...row, id, projectId })}>
      {texts}
      <NeedsBadge needs={row.needs} />
    </button>
  );
}
