import { useState } from "react";
import type { CardMenuItem, CardMenuKind } from "./card-menu";

interface Props {
  items: readonly CardMenuItem[];
  act: (kind: CardMenuKind) => void;
}

/**
 * The card menu "This card": a two-step item shows what it forces before the second press acts.
 * Armed, it offers Cancel with the focus, so a key pressed twice never acts.
 */
export function CardMenu({ items, act }: Props) {
  const [armed, set_armed] = useState<CardMenuKind | undefined>();
  return (
    <div className="card-menu" role="menu" aria-label="This card">
      <div className="card-menu-title">This card</div>
      {items.map((item) => {
        const is_armed = armed === item.kind && item.armed !== undefined;
        return (
          <div key={item.kind} className="card-menu-entry">
            <button
              role="menuitem"
              className={`card-menu-item ${item.kind}${is_armed ? " armed" : ""}`}
              disabled={item.disabled}
              title={item.title}
              onClick={() => {
                if (item.armed && !is_armed) set_armed(item.kind);
                else {
                  set_armed(undefined);
                  act(item.kind);
                }
              }}
            >
              {is_armed ? item.armed!.label : item.label}
            </button>
            {is_armed && <p className="card-menu-note">{item.armed!.note}</p>}
            {is_armed && (
              <button className="card-menu-cancel" autoFocus onClick={() => set_armed(undefined)}>
                Cancel
              </button>
            )}
          </div>
        );
      })}
    </div>
  );
}
