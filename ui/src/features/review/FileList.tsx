import type { Repo } from "../../store/projects";
import { plural } from "../../ui/plural";
import type { ReviewComment } from "../../store/board-types";
import { diff_file_path, type DiffResult } from "./diff-records";
import type { DiffScope, DiffSource } from "./diff-sources";
import { FileTree } from "./FileTree";
import { file_row_detail, scope_label, type Filter } from "./pane-texts";

export interface FileListProps {
  repos: Repo[];
  active: Repo;
  diffs: Record<string, DiffResult> | undefined;
  filter: Filter;
  scopes: DiffScope[];
  scope: DiffScope;
  source: DiffSource | undefined;
  /** The card landed without a record for the active repo: no tree to show. */
  no_tree: boolean;
  stamp: string;
  open_file: string | undefined;
  comments: ReviewComment[];
  note: string;
  on_repo(name: string): void;
  on_filter(filter: Filter): void;
  on_scope(scope: DiffScope): void;
  on_open(path: string): void;
  on_error(text: string): void;
}

function CommentMarks({ comments, repo, file }: { comments: ReviewComment[]; repo: string; file: string }) {
  const mine = comments.filter((comment) => comment.repo === repo && comment.file === file);
  const resolved = mine.filter((comment) => comment.resolved).length;
  const open = mine.length - resolved;
  return (
    <>
      {open > 0 && <span className="marks open">{open}</span>}
      {resolved > 0 && <span className="marks resolved">{resolved}</span>}
    </>
  );
}

export function FileList(props: FileListProps) {
  const { repos, active, diffs, filter, scopes, scope } = props;
  const tabs = filter === "changed" ? repos.filter((repo) => !diffs || (diffs[repo.name]?.files.length ?? 0) > 0) : repos;
  const files = diffs?.[active.name]?.files ?? [];
  return (
    <nav className="file-list">
      {repos.length > 1 && (
        <div className="repo-tabs">
          {tabs.map((repo) => (
            <button key={repo.name} type="button" className={`repo-tab${repo.name === active.name ? " active" : ""}`} onClick={() => props.on_repo(repo.name)}>
              {repo.name}
              {filter === "changed" && <span className="repo-count">{diffs ? plural(diffs[repo.name]?.files.length ?? 0, "file") : "…"}</span>}
            </button>
          ))}
          <div className="repo-path">{active.path}</div>
        </div>
      )}
      <div className="segmented filter">
        {(["changed", "all"] as const).map((value) => (
          <button key={value} type="button" className={filter === value ? "active" : ""} onClick={() => props.on_filter(value)}>
            {value === "changed" ? "Changed" : "All"}
          </button>
        ))}
      </div>
      {scopes.length > 1 && (
        <select className="scope" title="What the diff is read over" value={scope} onChange={(event) => props.on_scope(event.target.value as DiffScope)}>
          {scopes.map((value) => (
            <option key={value} value={value}>
              {scope_label(value, active.defaultBranch)}
            </option>
          ))}
        </select>
      )}
      <div className="file-rows">
        {filter === "changed" &&
          files.map((file) => {
            const path = diff_file_path(file);
            return (
              <button key={path} type="button" className={`file-row${path === props.open_file ? " open" : ""}`} onClick={() => props.on_open(path)}>
                <span className="file-name">
                  {path.slice(path.lastIndexOf("/") + 1)}
                  <CommentMarks comments={props.comments} repo={active.name} file={path} />
                </span>
                <span className="file-detail">{file_row_detail(file)}</span>
              </button>
            );
          })}
        {filter === "all" &&
          !props.no_tree &&
          (props.source ? (
            <FileTree
              source={props.source}
              stamp={props.stamp}
              changed={new Set(files.map(diff_file_path))}
              open_file={props.open_file}
              on_open={props.on_open}
              on_error={props.on_error}
            />
          ) : (
            <div className="tree-note">Reading…</div>
          ))}
      </div>
      <p className="file-list-note">{props.note}</p>
    </nav>
  );
}
