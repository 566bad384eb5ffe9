/** What the app reads the records of board.json and project.json as, field by field. */

import type { Field, Shape } from "./checked-records";

const text: Field = { type: "text" };
const flag: Field = { type: "flag" };
const number: Field = { type: "number" };
const texts: Field = { type: "texts" };
const text_map: Field = { type: "text_map" };
const map: Field = { type: "map" };

export const CARD_SHAPE: Shape = {
  identity: ["id"],
  fields: {
    title: { type: "text", stand_in: () => "" },
    body: { type: "text", stand_in: () => "" },
    column: { type: "text", stand_in: () => "backlog" },
    createdAt: { type: "text", stand_in: () => "" },
    repos: { type: "texts", stand_in: () => [] },
    baseByRepo: { type: "text_map", stand_in: () => ({}) },
    columnSince: text,
    targetByRepo: text_map,
    branch: text,
    ticket: text,
    agent: text,
    model: text,
    startsAfter: texts,
    mergeOrder: texts,
    port: number,
    started: flag,
    ranAt: text,
    stopped: flag,
    resumed: flag,
    asked: text,
    queued: texts,
    claudeSessionId: text,
    codexSessionId: text,
    consumedEvents: number,
    agentDied: text,
    lastActor: text,
    lastActedAt: text,
    reachedReviewBy: text,
    reviewSince: text,
    reviewSeen: flag,
    usage: map,
    stats: map,
    draft: { type: "list" },
    comments: number,
    mergeStateByRepo: text_map,
    landedByRepo: map,
    pushFailedByRepo: text_map,
    landingRepo: text,
    reviewedCommitByRepo: text_map,
    reviewedTreeByRepo: text_map,
    mergeBlocked: text,
    doneBlocked: text,
    doneRefused: text,
    archivedAt: text,
    ranByAction: map,
  },
};

const ASSISTANT_SHAPE: Shape = {
  identity: [],
  fields: { claudeSessionId: text, codexSessionId: text, auto: flag, consumedEvents: number },
};

/** The board without its cards, which are checked one by one. */
export const BOARD_SHAPE: Shape = {
  identity: [],
  fields: {
    version: number,
    tasks: { type: "list", stand_in: () => [], frame: true },
    selected: text,
    assistant: { type: "record", shape: ASSISTANT_SHAPE },
    port: number,
    boardWidth: number,
    dockOpen: flag,
    dockHeight: number,
    ranByProjectAction: map,
    projectEvents: number,
  },
};

const REPO_SHAPE: Shape = { identity: ["name", "path"], fields: { defaultBranch: text, setup: text } };

const ACTION_SHAPE: Shape = {
  identity: ["name"],
  fields: {
    kind: text,
    showIn: texts,
    merge: text,
    from: text,
    repos: texts,
    command: text,
    repo: text,
    prompt: text,
    agent: text,
    model: text,
    needsWorktree: flag,
    params: { type: "list" },
  },
};

const COLUMN_SHAPE: Shape = { identity: ["id"], fields: { name: text, after: text, runs: text } };

export const PROJECT_SHAPE: Shape = {
  identity: [],
  fields: {
    name: { type: "text", stand_in: () => "" },
    repos: { type: "records", shape: REPO_SHAPE, stand_in: () => [] },
    ticketBranch: text,
    assistantInstructions: text,
    taskInstructions: text,
    assistantAllow: texts,
    actions: { type: "records", shape: ACTION_SHAPE },
    columns: { type: "records", shape: COLUMN_SHAPE },
    reviewRuns: text,
    env: text_map,
    assistantAgent: text,
    assistantModel: text,
  },
};
