import "./review.css";
import { useCallback, useEffect, useMemo, useState, type ReactNode } from "react";
import { failure_text } from "../../bridge/transport";
import type { ReviewComment, Task } from "../../store/board-types";
import { card_scratch_dir } from "../../store/paths";
import type { Project, Repo } from "../../store/projects";
import type { StateRoot } from "../../store/root";
import type { LiveTaskState, ReviewedWork } from "../board";
import { CommentForm, type FormAnchor } from "./CommentForm";
import { CommentView, type CommentActions } from "./CommentView";
import { new_comment, toggled_resolved, without_comment } from "./comment-edits";
import { comment_order, ready_comments } from "./comment-placing";
import { reviewed_work, type CardDiff } from "./diff-loading";
import { diff_file_path, type DiffResult } from "./diff-records";
import { diff_scopes, landed_record, type DiffScope } from "./diff-sources";
import type { EditBuffer } from "./edit-buffer";
import { FileList } from "./FileList";
import { followed_file } from "./followed-file";
import { OpenFile, type FileView } from "./OpenFile";
import { foot_note, nothing_open, type Filter } from "./pane-texts";
import { with_draft, type ReviewBoard } from "./review-board";
import { reply_to_comment, send_comment_now, submit_review } from "./review-rounds";
import { LandedBar, SubmitBar } from "./SubmitBar";
import { useDiffLoads } from "./useDiffLoads";

export interface ReviewPaneProps {
  card: Task;
  project: Project;
  live: LiveTaskState;
  initials: string;
  settle_stamp: string;
  /** Edits in progress by "<card id>:<repo>:<path>", kept by the window. */
  edit_buffers: Map<string, EditBuffer>;
  /** Told what each loaded diff was read from (once its trees are named): what Approve records as reviewed. */
  note_reviewed(work: Promise<ReviewedWork>): void;
  root: StateRoot;
  board: ReviewBoard;
}

type Form = { on: "line"; anchor: FormAnchor } | { on: "all" } | undefined;

const ALL_SCOPES: DiffScope[] = ["fork", "trunk", "commit"];

/** The card's changes per repo, its files, the comments on them and the bar that sends them. */
export function ReviewPane(props: ReviewPaneProps) {
  const { card, project, live, initials, board } = props;
  const repos = useMemo(() => card.repos.flatMap((name) => project.repos.filter((repo) => repo.name === name)), [card.repos, project.repos]);
  const [active_name, set_active_name] = useState(repos[0]?.name);
  const active: Repo | undefined = repos.find((repo) => repo.name === active_name) ?? repos[0];
  const [filter, set_filter] = useState<Filter>("changed");
  const [scope, set_scope] = useState<DiffScope>("fork");
  const [error, set_error] = useState("");
  // The file the person chose; while the pane follows the diff, `open_file` below is what is open.
  const [chosen_file, set_chosen_file] = useState<string>();
  const [form, set_form] = useState<Form>();
  const [refresh, set_refresh] = useState(0);
  const [sending, set_sending] = useState(false);
  const [position, set_position] = useState<number>();
  const [target, set_target] = useState<ReviewComment>();
  const [view_choices] = useState(() => new Map<string, FileView>());
  const stamp = `${props.settle_stamp}:${refresh}`;
  const draft = card.draft ?? [];

  const store_stats = useCallback(
    (diffs: Record<string, DiffResult>) => {
      if (scope !== "fork") return;
      const added = Object.values(diffs).reduce((sum, diff) => sum + diff.added, 0);
      const removed = Object.values(diffs).reduce((sum, diff) => sum + diff.removed, 0);
      if (card.stats?.added === added && card.stats?.removed === removed) return;
      // Saved once the diff has been painted: the changed card draws the pane again, which must not hold up that paint.
      requestAnimationFrame(() =>
        setTimeout(() => void board.change_card(card.id, () => ({ stats: { added, removed } })).catch((failure) => set_error(failure_text(failure)))),
      );
    },
    [scope, card.id, card.stats?.added, card.stats?.removed, board],
  );
  const loaded = (diffs: Record<string, CardDiff>) => {
    props.note_reviewed(reviewed_work(diffs));
    store_stats(diffs);
  };
  const loads = useDiffLoads({ root: props.root, project: project.id, card, repos, active, scope, stamp, on_loaded: loaded, on_error: set_error });
  const { diffs, source } = loads;

  const choose_repo = (name: string) => {
    set_active_name(name);
    set_chosen_file(undefined);
    set_form(undefined);
  };
  const open = (path: string) => {
    set_chosen_file(path);
    set_form(undefined);
    set_error("");
  };

  // The open file follows the diff while the filter is "changed"; a pending jump's choice wins.
  // It is chosen while drawing (React draws this pane again before its children), so a loaded
  // diff shows its file in its first draw.
  const jump_pending = target?.file !== undefined && repos.some((repo) => repo.name === target.repo);
  const follows_diff = !jump_pending && filter === "changed" && diffs !== undefined && active !== undefined;
  const open_file = follows_diff ? followed_file(diffs[active.name]?.files ?? [], chosen_file) : chosen_file;
  if (open_file !== chosen_file) set_chosen_file(open_file);
  useEffect(() => {
    if (target?.file !== undefined && jump_pending) {
      if (target.repo !== active?.name) choose_repo(target.repo!);
      else if (chosen_file !== target.file) open(target.file);
      return;
    }
    // A repo without changes gives way to one with changes.
    if (!follows_diff || (diffs[active.name]?.files.length ?? 0) > 0) return;
    const other = repos.find((repo) => (diffs[repo.name]?.files.length ?? 0) > 0);
    if (other) choose_repo(other.name);
  }, [diffs, active?.name, filter, target]);

  if (!active) return <p className="pane-placeholder">None of this task's repos is in the project any more.</p>;

  const landed = !card.started;
  const scopes = ALL_SCOPES.filter((value) => repos.some((repo) => diff_scopes(card, repo).includes(value)));
  const facts = { card, repo: active, repo_count: repos.length, filter, scope };
  const ordered = comment_order(draft, repos.map((repo) => repo.name), diffs ?? {});
  const ready = ready_comments(draft).length;
  const agent_working = live.sub === "working";

  const scratch = () => card_scratch_dir(props.root, { project: project.id, card: card.id });
  const write_draft = (next: (draft: ReviewComment[]) => ReviewComment[]) =>
    board.change_card(card.id, (now) => with_draft(next(now.draft ?? []))).catch((failure) => set_error(failure_text(failure)));
  const actions: CommentActions = {
    toggle_resolved: (comment) => void write_draft((now) => toggled_resolved(now, comment.id)),
    remove: (comment) => void write_draft((now) => without_comment(now, comment.id)),
    reply: landed ? undefined : (comment, text) => reply_to_comment(board, card.id, comment, text).catch((failure) => set_error(failure_text(failure))),
    scratch,
  };
  const comment_view = (comment: ReviewComment, label: string) => (
    <CommentView key={comment.id} comment={comment} label={label} initials={initials} agent_working={agent_working} started={Boolean(card.started)} actions={actions} />
  );
  const form_view = (anchor?: FormAnchor) => {
    const made = (body: string) => new_comment(body, anchor && { repo: active.name, anchor });
    return (
      <CommentForm
        key="form"
        anchor={anchor}
        initials={initials}
        count={draft.length}
        started={Boolean(card.started)}
        scratch={scratch}
        on_discard={() => set_form(undefined)}
        on_add={(body) => {
          set_form(undefined);
          void write_draft((now) => [...now, made(body)]);
        }}
        on_send_now={(body) => {
          set_form(undefined);
          void send_comment_now(board, card.id, made(body)).catch((failure) => set_error(failure_text(failure)));
        }}
      />
    );
  };

  const jump_to = (index: number) => {
    if (ordered.length === 0) return;
    set_position(index);
    if (ordered[index].file === undefined) settle_jump(ordered[index], () => undefined);
    else set_target(ordered[index]);
  };
  const step = (by: 1 | -1) => {
    const count = ordered.length;
    const at = position === undefined ? 0 : (Math.min(position, count - 1) + by + count) % count;
    jump_to(at);
  };
  const submit = async () => {
    set_sending(true);
    set_error("");
    try {
      const round = await submit_review(props.root, project.id, card, draft, (text) => board.send_to_agent(card, text));
      await board.change_card(card.id, () => with_draft(round.comments));
      await board.move_to_development(card.id);
    } catch (failure) {
      set_error(failure_text(failure));
    } finally {
      set_sending(false);
    }
  };

  const on_all = draft.filter((comment) => comment.file === undefined);
  const file_comments = draft.filter((comment) => comment.repo === active.name && comment.file !== undefined && comment.file === open_file);
  const diff_file = diffs?.[active.name]?.files.find((file) => diff_file_path(file) === open_file);
  const no_tree = landed && !landed_record(card, active.name);

  let main: ReactNode;
  if (!diffs && !error) main = <p className="pane-note">Reading the diff…</p>;
  else if (open_file === undefined) main = diffs && <p className="pane-note">{nothing_open(facts)}</p>;
  else
    main = (
      <OpenFile
        key={`${active.name}:${open_file}`}
        card={card}
        repo={active.name}
        path={open_file}
        diff_file={diff_file}
        source={source}
        stamp={stamp}
        live={live}
        comments={file_comments}
        form={form?.on === "line" ? form.anchor : undefined}
        edit_buffers={props.edit_buffers}
        view_choices={view_choices}
        comment_view={comment_view}
        form_view={form_view}
        on_form={(anchor) => set_form(anchor ? { on: "line", anchor } : undefined)}
        on_error={set_error}
        on_saved={() => set_refresh((n) => n + 1)}
        on_refresh={() => set_refresh((n) => n + 1)}
        on_content={() => target && target.file === open_file && settle_jump(target, () => set_target(undefined))}
      />
    );

  return (
    <div className="diff-body">
      {(on_all.length > 0 || form?.on === "all") && (
        <div className="all-changes">
          {on_all.map((comment) => comment_view(comment, "All the changes"))}
          {form?.on === "all" && form_view()}
        </div>
      )}
      <div className="review-columns">
        <FileList
          repos={repos}
          active={active}
          diffs={diffs}
          filter={filter}
          scopes={scopes}
          scope={scope}
          source={source}
          no_tree={no_tree}
          stamp={stamp}
          open_file={open_file}
          comments={draft}
          note={foot_note(facts)}
          on_repo={choose_repo}
          on_filter={set_filter}
          on_scope={set_scope}
          on_open={open}
          on_error={set_error}
        />
        <div className="review-main">
          <div className="review-view">{main}</div>
          {error !== "" && <pre className="submit-error">{error}</pre>}
          {landed ? (
            <LandedBar card={card} repo={active.name} />
          ) : (
            <SubmitBar
              card={card}
              comments={draft}
              ready={ready}
              position={position === undefined ? 1 : Math.min(position, draft.length - 1) + 1}
              sending={sending}
              form_open={form?.on === "all"}
              on_jump_unresolved={() => jump_to(ordered.findIndex((comment) => !comment.resolved))}
              on_step={step}
              on_comment_all={() => set_form({ on: "all" })}
              on_submit={() => void submit()}
            />
          )}
        </div>
      </div>
    </div>
  );
}

/** Scrolls the jump's comment into the middle of the view once drawn; the jump ends either way. */
function settle_jump(target: ReviewComment, done: () => void): void {
  requestAnimationFrame(() => {
    document.getElementById(`comment-${target.id}`)?.scrollIntoView({ block: "center", behavior: "smooth" });
    done();
  });
}
