import type { Action, CustomColumn } from "../../../store/projects";
import { place_label, PROJECT_ROW, toggle_place } from "./actions";

interface Props {
  action: Action;
  /** The places the action is shown now. */
  places: readonly string[];
  pills: readonly string[];
  /** The working custom columns with their ids and trimmed names, for the labels. */
  columns: readonly CustomColumn[];
  update: (action: Action) => void;
}

/** Where the action's button is drawn: the project's row and the columns, as a written list or unset. */
export function PlacesBlock({ action, places, pills, columns, update }: Props) {
  const written = Array.isArray(action.showIn);
  const store = (list: string[]) => update({ ...action, showIn: list });
  return (
    <div className="action-block places-block">
      <div className="config-head">
        <span className="config-label">Where this button is shown</span>
        <span className="config-head-note">
          {written ? (
            "a written list — new columns stay off"
          ) : (
            <>
              unset — every column, new ones too{" "}
              <button type="button" className="write-list" onClick={() => store([...places])}>
                Write the list
              </button>
            </>
          )}
        </span>
      </div>
      <div className="place-pills">
        {pills.map((place) => {
          const label = place_label(place, columns);
          const on = places.includes(place);
          const project = place === PROJECT_ROW;
          return (
            <button
              type="button"
              key={place}
              className={`place-pill ${on ? "on" : "off"}${on && !written ? " unset" : ""}${project ? " project-row" : ""}`}
              title={project ? "A button on the project's own row, with no card" : `Cards in ${label}`}
              onClick={() => store(toggle_place(places, place))}
            >
              {label}
            </button>
          );
        })}
      </div>
      {places.length === 0 && <p className="config-problem">This button shows nowhere.</p>}
    </div>
  );
}
