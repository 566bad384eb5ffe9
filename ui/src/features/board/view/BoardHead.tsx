import { Search, Settings, X } from "lucide-react";
import { useRef } from "react";
import type { Board } from "../../../store/board-types";
import type { Project } from "../../../store/projects";
import { accelerator_symbols } from "../../../ui/key-hints";
import { repo_counts, type BoardFilter } from "./filter";

interface Props {
  project: Project;
  board: Board;
  filter: BoardFilter;
  set_query: (query: string) => void;
  toggle_repo: (repo: string) => void;
  search_field: (field: HTMLInputElement | null) => void;
  configure?: () => void;
}

/** One pill per repo, with how many cards cover it; drawn only for projects of two or more repos. */
function RepoFilter({ project, board, filter, toggle_repo }: Pick<Props, "project" | "board" | "filter" | "toggle_repo">) {
  if (project.repos.length < 2) return null;
  const counts = repo_counts(board, project.repos);
  return (
    <div className="repo-filter">
      {project.repos.map((repo) => {
        const shown = !filter.hidden.includes(repo.name);
        return (
          <button type="button" key={repo.name} className={`repo-pill ${shown ? "on" : "off"}`} title={repo.path} onClick={() => toggle_repo(repo.name)}>
            <span className="pill-dot" />
            {repo.name}
            <span className="pill-count">{counts[repo.name]}</span>
          </button>
        );
      })}
    </div>
  );
}

function SearchBox({ query, set_query, search_field }: { query: string; set_query: Props["set_query"]; search_field: Props["search_field"] }) {
  const searching = query !== "";
  const field = useRef<HTMLInputElement | null>(null);
  return (
    <label className={`search-box head-chip${searching ? " on" : ""}`}>
      <Search className="glyph mark" aria-hidden />
      <input
        ref={(element) => {
          field.current = element;
          search_field(element);
        }}
        value={query}
        placeholder="Search cards"
        spellCheck={false}
        onChange={(event) => set_query(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Escape") {
            event.preventDefault();
            set_query("");
          }
        }}
      />
      {searching ? (
        <button type="button" className="clear" title="Clear the search" onClick={() => set_query("")}>
          <X className="mark" aria-hidden />
        </button>
      ) : (
        <button type="button" className="cap" title="Search cards" onClick={() => field.current?.select()}>
          {accelerator_symbols("CmdOrCtrl+F")}
        </button>
      )}
    </label>
  );
}

/** The board head: the repo filter, then the search and the project's configuration. */
export function BoardHead(props: Props) {
  return (
    <div className="board-head">
      <RepoFilter {...props} />
      <div className="head-actions">
        <SearchBox query={props.filter.query} set_query={props.set_query} search_field={props.search_field} />
        <button type="button" className="cog" title="Project configuration" disabled={!props.configure} onClick={props.configure}>
          <Settings className="mark" aria-hidden />
        </button>
      </div>
    </div>
  );
}
