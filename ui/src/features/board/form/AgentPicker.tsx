import { Check, ChevronDown } from "lucide-react";
import { memo, useContext, useEffect, useRef, useState, type KeyboardEvent } from "react";
import type { AgentKind } from "../../../store/board-types";
import { FloatingMenu } from "../../../ui/FloatingMenu";
import { agent_label, chip_model, menu_place, PICKER_AGENTS, section_ticks, typed_row_text, type MenuPlace } from "./agent-picker";
import { ModelSourceContext } from "./model-source";

export interface AgentPickerProps {
  agent: AgentKind;
  /** Empty for the agent's own default. */
  model: string;
  pick: (agent: AgentKind, model: string) => void;
  title?: string;
  disabled?: boolean;
}

type PerAgent<T> = Record<AgentKind, T>;

/** The agent and model chip with its menu; it stores nothing, every choice goes to `pick`. */
export const AgentPicker = memo(function AgentPicker({ agent, model, pick, title, disabled }: AgentPickerProps) {
  const source = useContext(ModelSourceContext);
  const [place, set_place] = useState<MenuPlace | undefined>(undefined);
  const [lists, set_lists] = useState<PerAgent<string[]>>({ claude: [], codex: [] });
  const [defaults, set_defaults] = useState<PerAgent<string | undefined>>({ claude: undefined, codex: undefined });
  const [typed, set_typed] = useState<PerAgent<string>>({ claude: "", codex: "" });
  const chip = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const open = place !== undefined;

  const learn_default = (of: AgentKind, still: () => boolean) =>
    source.default_model(of).then(
      (found) => still() && set_defaults((known) => ({ ...known, [of]: found })),
      () => undefined,
    );

  useEffect(() => {
    let current = true;
    void learn_default(agent, () => current);
    return () => {
      current = false;
    };
  }, [agent, source]);

  useEffect(() => {
    if (!open) return;
    let current = true;
    for (const { agent: of } of PICKER_AGENTS) {
      source.agent_models(of).then(
        (list) => current && set_lists((known) => ({ ...known, [of]: list })),
        () => undefined,
      );
      void learn_default(of, () => current);
    }
    const outside = (event: Event) => {
      const target = event.target as Node | null;
      if (menu.current?.contains(target) || chip.current?.contains(target)) return;
      set_place(undefined);
    };
    window.addEventListener("mousedown", outside, true);
    window.addEventListener("scroll", outside, true);
    return () => {
      current = false;
      window.removeEventListener("mousedown", outside, true);
      window.removeEventListener("scroll", outside, true);
    };
  }, [open, source]);

  const toggle = () => {
    if (open || !chip.current) {
      set_place(undefined);
      return;
    }
    const box = chip.current.getBoundingClientRect();
    set_place(menu_place(box, { width: window.innerWidth, height: window.innerHeight }));
  };

  const escape = (event: KeyboardEvent) => {
    if (event.key !== "Escape" || !open) return;
    event.preventDefault();
    event.stopPropagation();
    set_place(undefined);
  };

  const choose = (of: AgentKind, chosen: string) => {
    pick(of, chosen);
    set_place(undefined);
  };

  const shown = chip_model(model, defaults[agent]);
  return (
    <div className="agent-field">
      <button type="button" ref={chip} className="agent-chip" title={title} disabled={disabled} onClick={toggle} onKeyDown={escape}>
        <span className="pill-dot" />
        <span className="chip-agent">{agent_label(agent)}</span>
        <span className={`chip-model ${shown.named ? "named" : "inherited"}`}>{shown.text}</span>
        <ChevronDown className="chip-caret mark" aria-hidden />
      </button>
      {place && (
        <FloatingMenu>
          <div className="menu agent-menu" ref={menu} onKeyDown={escape} style={{ position: "fixed", ...place }}>
            {PICKER_AGENTS.map(({ agent: of, label, placeholder }) => {
              const text = typed_row_text(of, agent, model, lists[of], typed[of]);
              const ticks = section_ticks(of, agent, model, text);
              return (
                <section className="agent-section" key={of}>
                  <div className="menu-label">{label}</div>
                  <button type="button" className="row" onClick={() => choose(of, "")}>
                    <Tick on={ticks.default} />
                    <span className="menu-name">Default</span>
                    <span className="menu-meta">{defaults[of] ?? ""}</span>
                  </button>
                  {lists[of].map((name) => (
                    <button type="button" className="row" key={name} onClick={() => choose(of, name)}>
                      <Tick on={ticks.model(name)} />
                      <span className="menu-name">{name}</span>
                    </button>
                  ))}
                  <label className="row">
                    <Tick on={ticks.typed} />
                    <input
                      className="menu-typed"
                      placeholder={placeholder}
                      spellCheck={false}
                      value={text}
                      onChange={(event) => {
                        const value = event.target.value;
                        set_typed((known) => ({ ...known, [of]: value }));
                        pick(of, value);
                      }}
                    />
                  </label>
                </section>
              );
            })}
          </div>
        </FloatingMenu>
      )}
    </div>
  );
});

function Tick({ on }: { on: boolean }) {
  return <span className="tick">{on ? <Check className="mark" aria-hidden /> : null}</span>;
}
