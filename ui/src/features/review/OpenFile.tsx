import { useEffect, useMemo, useState, type ReactNode } from "react";
import { failure_text } from "../../bridge/transport";
import type { ReviewComment, Task } from "../../store/board-types";
import type { LiveTaskState } from "../board";
import type { FormAnchor } from "./CommentForm";
import { place_in_diff, place_in_file } from "./comment-placing";
import { change_key, change_line, split_lines, type DiffFile } from "./diff-records";
import { source_key, type DiffSource } from "./diff-sources";
import type { EditBuffer } from "./edit-buffer";
import { DiffPanel } from "./DiffPanel";
import { read_review_file, reveal_review_file, save_review_file, type FileRead } from "./file-reading";
import { FileTextView } from "./FileTextView";
import { gone_heading, held_heading, read_only_reason } from "./pane-texts";

export interface OpenFileProps {
  card: Task;
  repo: string;
  path: string;
  diff_file: DiffFile | undefined;
  source: DiffSource | undefined;
  stamp: string;
  live: LiveTaskState;
  comments: ReviewComment[];
  form: FormAnchor | undefined;
  edit_buffers: Map<string, EditBuffer>;
  /** How the person chose to see a file (or a save left it), by "<card>:<repo>:<path>"; kept while the pane stays. */
  view_choices: Map<string, FileView>;
  comment_view(comment: ReviewComment, label: string): ReactNode;
  form_view(anchor: FormAnchor): ReactNode;
  on_form(anchor: FormAnchor | undefined): void;
  on_error(text: string): void;
  on_saved(): void;
  on_refresh(): void;
  /** The open file's content (its diff or its read) is drawn. */
  on_content(): void;
}

/** A file shown as its diff or as its text. */
export type FileView = "diff" | "file";

/** The open file: its head, then its diff or its text (which can be edited), with the comments placed on its lines. */
export function OpenFile(props: OpenFileProps) {
  const { card, repo, path, diff_file, source, comments, form } = props;
  const edit_key = `${card.id}:${repo}:${path}`;
  // Without a choice, a file opens as its diff when the diff has it, else as its text; it keeps
  // that view while open, so a diff that loses the file says so instead of turning into its text.
  const [view, set_view] = useState<FileView>(() => props.view_choices.get(edit_key) ?? (diff_file ? "diff" : "file"));
  const [read, set_read] = useState<{ key: string; read: FileRead }>();
  const [edits, set_edits] = useState(0);
  const [saving, set_saving] = useState(false);
  const edit = props.edit_buffers.get(edit_key);
  const file_view = view === "file";
  const reason = read_only_reason(card, props.live);
  const read_key = source ? `${source_key(source)}:${path}:${props.stamp}` : "";
  const landed = !card.started;

  useEffect(() => {
    if (!file_view || !source) return;
    if (edit && read && "text" in read.read) return;
    let live = true;
    read_review_file(source, path).then(
      (answer) => live && set_read({ key: read_key, read: answer }),
      (failure) => {
        if (!live) return;
        set_read({ key: read_key, read: { failed: failure_text(failure) } });
        props.on_error(failure_text(failure));
      },
    );
    return () => {
      live = false;
    };
  }, [file_view, read_key]);

  const current = read?.key === read_key || (edit && read) ? read?.read : undefined;
  // The Diff view draws at once: the file's diff, or that the diff no longer has it.
  useEffect(() => {
    if (!file_view || current) props.on_content();
  }, [file_view, diff_file, current]);

  const set_edit = (buffer: EditBuffer | undefined) => {
    if (buffer) props.edit_buffers.set(edit_key, buffer);
    else props.edit_buffers.delete(edit_key);
    set_edits(edits + 1);
  };
  const keep_view = (chosen: FileView) => {
    props.view_choices.set(edit_key, chosen);
    set_view(chosen);
  };
  const choose_view = (chosen: FileView) => {
    keep_view(chosen);
    props.on_form(undefined);
  };
  const save = async () => {
    if (!source || !edit || reason) return;
    set_saving(true);
    props.on_error("");
    try {
      await save_review_file(source.root, path, edit);
      set_edit(undefined);
      // A saved file may now be in the diff; it stays shown as the text just saved.
      keep_view("file");
      props.on_saved();
    } catch (failure) {
      props.on_error(failure_text(failure));
    } finally {
      set_saving(false);
    }
  };
  const refresh = async () => {
    props.on_refresh();
    if (!edit || !source) return;
    try {
      const again = await read_review_file(source, path);
      if ("text" in again) {
        set_read({ key: read_key, read: again });
        set_edit({ was: again.text, text: edit.text });
      }
    } catch (failure) {
      props.on_error(failure_text(failure));
    }
  };

  const head = (
    <div className="open-file-head">
      <span className="open-file-path">{path}</span>
      {(diff_file !== undefined || !file_view) && (
        <span className="segmented">
          <button type="button" className={file_view ? "" : "active"} onClick={() => choose_view("diff")}>
            Diff
          </button>
          <button type="button" className={file_view ? "active" : ""} onClick={() => choose_view("file")}>
            File
          </button>
        </span>
      )}
      {file_view && reason && (edit || (current && "text" in current)) && (
        <span className="read-only" title="An agent writes a file back whole, so an edit made underneath it disappears.">
          read-only · {reason}
        </span>
      )}
      {file_view && !edit && !reason && current && "text" in current && (
        <button type="button" onClick={() => { props.on_form(undefined); set_edit({ was: current.text, text: current.text }); }}>
          Edit
        </button>
      )}
      {edit && (
        <>
          <button type="button" onClick={() => set_edit(undefined)}>
            Discard
          </button>
          <button type="button" className="primary" disabled={saving || Boolean(reason) || edit.text === edit.was} onClick={() => void save()}>
            {saving ? "Saving…" : "Save"}
          </button>
        </>
      )}
      <button type="button" onClick={() => void refresh()}>
        Refresh
      </button>
    </div>
  );

  const gone = (unplaced: ReviewComment[]) =>
    unplaced.length > 0 && (
      <div className="gone-comments">
        <h4>{gone_heading(unplaced.length)}</h4>
        {unplaced.map((comment) => props.comment_view(comment, "Was anchored to"))}
      </div>
    );

  if (!file_view && diff_file) {
    // Every change of a long diff in one list: made only when there are comments to place.
    const changes = comments.length > 0 ? diff_file.hunks.flatMap((hunk) => hunk.changes) : [];
    const rows: Record<string, ReactNode[]> = {};
    const unplaced: ReviewComment[] = [];
    for (const comment of comments) {
      const key = place_in_diff(comment, changes);
      if (key) (rows[key] ??= []).push(props.comment_view(comment, "Anchored context"));
      else unplaced.push(comment);
    }
    if (form?.changeKey) (rows[form.changeKey] ??= []).push(props.form_view(form));
    const widgets = Object.fromEntries(Object.entries(rows).map(([key, nodes]) => [key, <div className="comment-rows">{nodes}</div>]));
    return (
      <div className="open-file">
        {head}
        {gone(unplaced)}
        <DiffPanel
          file={diff_file}
          rows={widgets}
          on_line={landed ? undefined : (change) => props.on_form({ file: path, context: change.content, changeKey: change_key(change), line: change_line(change) })}
        />
      </div>
    );
  }
  if (!file_view) return <div className="open-file">{head}<p className="pane-note">This file is not in the diff.</p></div>;

  return (
    <div className="open-file">
      {head}
      <TextBody {...props} current={current} edit={edit} reason={reason} on_edit={(text) => edit && set_edit({ ...edit, text })} gone={gone} />
    </div>
  );
}

function TextBody(props: OpenFileProps & {
  current: FileRead | undefined;
  edit: EditBuffer | undefined;
  reason: string | undefined;
  on_edit(text: string): void;
  gone(unplaced: ReviewComment[]): ReactNode;
}) {
  const { current, edit, comments, form, source, path } = props;
  const lines = useMemo(() => (current && "text" in current ? split_lines(current.text) : undefined), [current]);
  if (edit) {
    return (
      <>
        {comments.length > 0 && (
          <div className="held-comments">
            <h4>{held_heading(comments.length)}</h4>
            {comments.map((comment) => props.comment_view(comment, "Anchored context"))}
          </div>
        )}
        <textarea className="file-editor" spellCheck={false} readOnly={Boolean(props.reason)} rows={split_lines(edit.text).length + 1} value={edit.text} onChange={(event) => props.on_edit(event.target.value)} />
      </>
    );
  }
  if (!current) return <p className="pane-note">Reading the file…</p>;
  if (!lines) {
    const commit = source?.kind === "commit";
    return (
      <>
        {props.gone(comments)}
        <div className="file-refused">
          {"refused" in current && <p>{current.refused}</p>}
          {"refused" in current && commit && <p>This is your own checkout, not the commit that this task landed. Every task since has landed on top of the file.</p>}
          {"failed" in current && (
            <>
              <p>Could not read {path}.</p>
              <p>{commit ? "A comment can name a file this commit does not have." : "A comment can name a file this worktree does not have."}</p>
              <pre>{current.failed}</pre>
            </>
          )}
          {"refused" in current && source && (
            <button type="button" onClick={() => reveal_review_file(source, path).catch((failure) => props.on_error(failure_text(failure)))}>
              Reveal on disk
            </button>
          )}
        </div>
      </>
    );
  }
  const rows = new Map<number, ReactNode[]>();
  const unplaced: ReviewComment[] = [];
  for (const comment of comments) {
    const line = place_in_file(comment, lines);
    if (line === undefined) unplaced.push(comment);
    else rows.set(line, [...(rows.get(line) ?? []), props.comment_view(comment, "Anchored context")]);
  }
  if (form && !form.changeKey) rows.set(form.line, [...(rows.get(form.line) ?? []), props.form_view(form)]);
  const drawn = new Map([...rows].map(([line, nodes]) => [line, <div className="comment-rows">{nodes}</div>]));
  return (
    <>
      {props.gone(unplaced)}
      <FileTextView path={path} lines={lines} rows={drawn} on_line={props.card.started ? (line, text) => props.on_form({ file: path, context: text, changeKey: "", line }) : undefined} />
    </>
  );
}
