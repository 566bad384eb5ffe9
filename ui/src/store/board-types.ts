/** The records of board.json. */

export type AgentKind = "claude" | "codex";
export type Actor = "you" | "agent" | "assistant";

export interface CommentReply {
  at: number;
  from: "you" | "agent";
  body: string;
}

export interface ReviewComment {
  id: string;
  from?: "agent";
  status: "open" | "sent" | "answered";
  replies: CommentReply[];
  repo?: string;
  file?: string;
  changeKey?: string;
  line?: number;
  context?: string;
  body: string;
  sentRound?: number;
  resolved?: boolean;
}

export interface LandedRecord {
  before: string;
  after: string;
}

export interface RunRecord {
  startedAt: number;
  error?: string;
  reply?: string;
  window?: string;
  session?: string;
  pane?: string;
  kept?: string;
  sha?: string;
  at?: number;
}

/** Action name to repository name to its last run. */
export type RunsByAction = Record<string, Record<string, RunRecord>>;

export interface Task {
  id: string;
  title: string;
  body: string;
  column: string;
  createdAt: string;
  repos: string[];
  baseByRepo: Record<string, string>;
  columnSince?: string;
  targetByRepo?: Record<string, string>;
  branch?: string;
  ticket?: string;
  agent?: AgentKind;
  model?: string;
  startsAfter?: string[];
  mergeOrder?: string[];
  port?: number;
  started?: boolean;
  ranAt?: string;
  stopped?: true;
  resumed?: true;
  asked?: "rebase" | "commit-merge" | "commit-done";
  queued?: string[];
  claudeSessionId?: string;
  codexSessionId?: string;
  consumedEvents?: number;
  agentDied?: string;
  lastActor?: Actor;
  lastActedAt?: string;
  reachedReviewBy?: "agent" | "human";
  reviewSince?: string;
  reviewSeen?: boolean;
  usage?: { input: number; output: number; cacheRead: number; cacheWrite: number; model?: string };
  stats?: { added: number; removed: number };
  draft?: ReviewComment[];
  comments?: number;
  mergeStateByRepo?: Record<string, "merged" | "blocked">;
  landedByRepo?: Record<string, LandedRecord>;
  pushFailedByRepo?: Record<string, string>;
  /**
   * The repo the merge queue is landing: set before its merge, kept while its push remains, and
   * cleared once the push was made or refused. Left set only when the app ended in between.
   */
  landingRepo?: string;
  /** Each repo's commit the person approved: the merge lands exactly it, never a later tip. */
  reviewedCommitByRepo?: Record<string, string>;
  /**
   * Each repo's tree the person reviewed: the worktree as it stood, uncommitted work included. What
   * lands must hold exactly it (the reviewed commit, or the agent's later commit of that work).
   */
  reviewedTreeByRepo?: Record<string, string>;
  mergeBlocked?: string;
  doneBlocked?: string;
  doneRefused?: string;
  archivedAt?: string;
  ranByAction?: RunsByAction;
  [key: string]: unknown;
}

export interface AssistantState {
  claudeSessionId?: string;
  codexSessionId?: string;
  auto?: boolean;
  consumedEvents?: number;
}

export interface Board {
  version: number;
  tasks: Task[];
  selected?: string;
  assistant?: AssistantState;
  port?: number;
  boardWidth?: number;
  dockOpen?: boolean;
  dockHeight?: number;
  ranByProjectAction?: RunsByAction;
  projectEvents?: number;
  [key: string]: unknown;
}
