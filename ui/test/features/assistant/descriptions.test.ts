import { describe, expect, it } from "vitest";
import { describe_proposal } from "../../../src/features/assistant/describe";
import type { DescribeContext } from "../../../src/features/assistant/proposal-consequence";
import type { Board, Task } from "../../../src/store/board-types";
import type { Project } from "../../../src/store/projects";

function card(id: string, title: string, fields: Partial<Task> = {}): Task {
  return { id, title, body: "", column: "backlog", createdAt: "", repos: ["api"], baseByRepo: { api: "main" }, ...fields };
}

const BOARD: Board = {
  version: 2,
  tasks: [
    card("c1", "Fix login"),
    card("c2", "Add search", { column: "ready" }),
    card("c3", "Started one", { column: "development", started: true, branch: "varnok/c3-started-one", targetByRepo: { api: "main" } }),
    card("c4", "Landed one", {
      column: "done",
      ranAt: "x",
      repos: ["api", "web"],
      branch: "varnok/c4-landed",
      baseByRepo: { api: "main", web: "main" },
      mergeStateByRepo: { api: "merged", web: "merged" },
    }),
    card("c5", "Two repos", { column: "review", started: true, repos: ["api", "web"], branch: "varnok/c5", baseByRepo: { api: "main", web: "main" } }),
  ],
};

const PROJECT: Project = {
  id: "p1",
  name: "Shop",
  repos: [
    { name: "api", path: "/r/api", defaultBranch: "main" },
    { name: "web", path: "/r/web", defaultBranch: "main" },
  ],
  ticketBranch: "feature/{key}",
  columns: [{ id: "qa", name: "QA", after: "review" }],
  actions: [{ name: "Lint", kind: "command", command: "npm run lint" }],
};

function ctx(fields: Partial<DescribeContext> = {}): DescribeContext {
  return { board: BOARD, project: PROJECT, running: 2, cap: 3, reset_consequence: (c) => `Reset warning for ${c.title}.`, ...fields };
}

type Row = { name: string; args: object; what: string; consequence: string; context?: Partial<DescribeContext> };

function table(tool: string, rows: Row[]) {
  describe(tool, () => {
    it.each(rows)("$name", ({ args, what, consequence, context }) => {
      expect(describe_proposal({ id: "p0000001", tool, args: args as Record<string, unknown> }, ctx(context))).toEqual({ what, consequence });
    });
  });
}

table("move_task", [
  {
    name: "one card to Ready at the cap",
    args: { tasks: ["c1"], column: "ready" },
    context: { running: 3, cap: 3 },
    what: "Move Fix login to Ready.",
    consequence: "Agents are at 3 / 3, so all 1 wait in Ready.",
  },
  {
    name: "two cards to Development with one slot free",
    args: { tasks: ["c1", "c2"], column: "development" },
    what: "Move 2 tasks to Development — Fix login, Add search.",
    consequence: "They land in Ready first. Agents are at 2 / 3, so 1 starts now and 1 waits in Ready.",
  },
  { name: "one card with room", args: { tasks: ["c1"], column: "ready" }, context: { running: 0 }, what: "Move Fix login to Ready.", consequence: "Agents are at 0 / 3, so it starts now." },
  {
    name: "to Approved",
    args: { tasks: ["c5"], column: "approved" },
    what: "Move Two repos to Approved.",
    consequence: "Puts 1 branch in the merge queue. Each merges into its base in your own checkout, and any agent they have ends.",
  },
  { name: "to Done", args: { tasks: ["c1"], column: "done" }, what: "Move Fix login to Done.", consequence: "Ends any session they have and removes their worktrees. A dirty tree stops it." },
  { name: "to Review with no action", args: { tasks: ["c3"], column: "review" }, what: "Move Started one to Review.", consequence: "Nothing runs. The card waits for you to read its diff." },
  {
    name: "to Review with its action, two cards",
    args: { tasks: ["c3", "c5"], column: "review" },
    context: { project: { ...PROJECT, reviewRuns: "Lint" } },
    what: "Move 2 tasks to Review — Started one, Two repos.",
    consequence: "Runs Lint on each of them, which moves no card. The card then waits for you to read its diff.",
  },
  { name: "a card gone from the board, to a custom column", args: { tasks: ["zz99"], column: "qa" }, what: "Move zz99 to QA.", consequence: "Ends any session they have. Nothing else starts or stops." },
]);

table("update_task", [
  {
    name: "the body of a card that never ran",
    args: { id: "c1", fields: { body: "new" } },
    what: "Edit body on Fix login.",
    consequence: "The card has never started, so nothing is running against the body it has now.",
  },
  {
    name: "the title of a card that never ran",
    args: { id: "c1", fields: { title: "Fix the login", startsAfter: ["c2"] } },
    what: "Edit what it starts after, title on Fix login.",
    consequence: "The card has never started, so nothing is running against the body it has now. It starts on varnok/c1-fix-the-login.",
  },
  {
    name: "the base of a started card",
    args: { id: "c3", fields: { base: "release" } },
    what: "Edit base on Started one.",
    consequence: "The card has started, so its opening prompt and its branch stay as they are. api merges into release instead of main.",
  },
  {
    name: "the ticket and base of a started card in two repos",
    args: { id: "c5", fields: { base: "release", ticket: "T-1" } },
    what: "Edit base, ticket on Two repos.",
    consequence: "The card has started, so its opening prompt and its branch stay as they are. api, web merge into release instead of main. Its ticket changes too.",
  },
  {
    name: "the ticket of a landed card",
    args: { id: "c4", fields: { ticket: "T-2" } },
    what: "Edit ticket on Landed one.",
    consequence: "The card has landed, so its opening prompt, its branch and where it merged stay as they are. Where it lands stays as it is. Only its ticket changes.",
  },
  {
    name: "the base of a landed card",
    args: { id: "c4", fields: { base: "release" } },
    what: "Edit base on Landed one.",
    consequence:
      "The card has landed, so its opening prompt, its branch and where it merged stay as they are. Where it lands stays as it is. It has already merged in api, web, so release does not reach those.",
  },
]);

table("reorder_task", [
  { name: "in Ready", args: { id: "c2", position: 1 }, what: "Put Add search at position 1 of Ready.", consequence: "Ready is a queue, so position 1 is its place in line for a session." },
  { name: "gone", args: { id: "zz", position: 2 }, what: "Put zz at position 2 of Backlog.", consequence: "Board order is priority order. Nothing starts or stops." },
]);

table("delete_task", [
  { name: "a Backlog card", args: { id: "c1" }, what: "Delete Fix login from Backlog.", consequence: "A Backlog card owns no branch, worktree or session, so nothing else goes with it." },
]);

table("reset_task", [
  { name: "a card on the board", args: { id: "c3" }, what: "Reset Started one to unstarted, at the top of Backlog.", consequence: "Reset warning for Started one." },
  { name: "a card gone", args: { id: "zz" }, what: "Reset zz to unstarted, at the top of Backlog.", consequence: "That card is no longer on the board, so this does nothing." },
]);

table("update_project", [
  { name: "only a rename", args: { fields: { name: "Store" } }, what: "Rename the project to Store.", consequence: "The tab shows the new name. Nothing on the board moves." },
  {
    name: "everything at once",
    args: {
      fields: { ticketBranch: "", assistantInstructions: "x", taskInstructions: "", assistantAllow: ["mcp__gh__*"], reviewRuns: "Lint", maxConcurrent: 5 },
    },
    what: "Turn ticket branches off, replace this project's assistant instructions, remove this project's task instructions, allow its agents 1 more tool, run Lint on every card that reaches Review, run 5 agents at once on this machine.",
    consequence:
      "Cards already made keep the base they recorded, so this reaches the ones made after. The running conversation keeps the copy it started with. The next one gets this. Sessions already running keep the copy they started with. The next card to launch gets this. Every Claude Code that Varnok starts calls mcp__gh__* without asking, from its next launch on. Varnok denies only Edit, Write and NotebookEdit, so a listed MCP tool can still write to a service. Cards already in Review stay put and run nothing. The next card to reach Review runs Lint, and every arrival after that does too. Agents are at 2 of 5 across every project, so 1 starts from Ready now.",
  },
  {
    name: "giving up tools, Review running nothing, a cap of 1",
    args: { fields: { assistantAllow: [], reviewRuns: "", maxConcurrent: 1 } },
    what: "Give up every tool but Varnok's own, run nothing on Review, run 1 agent at once on this machine.",
    consequence:
      "The assistant keeps the board tools, Read, Glob, Grep, Bash and TodoWrite. A card's agent asks you about any other tool, and Varnok refuses it to a prompt action. Review goes back to running nothing. Cards already there are untouched. Agents are at 2 of 1 across every project, so nothing starts or stops.",
  },
]);

table("add_repo", [
  {
    name: "with a name",
    args: { path: "/r/docs", name: "docs" },
    what: "Register /r/docs as docs on this project.",
    consequence: "A card picks its repos when it is made, so nothing on the board touches this one yet. It joins the end of the merge order.",
  },
  {
    name: "without one",
    args: { path: "/r/docs" },
    what: "Register /r/docs on this project.",
    consequence: "A card picks its repos when it is made, so nothing on the board touches this one yet. It joins the end of the merge order.",
  },
]);

table("update_repo", [
  {
    name: "every part",
    args: { repo: "web", fields: { path: "/w", defaultBranch: "dev", setup: "npm ci" }, position: 1 },
    what: "Point web at /w, fork web's cards from dev, run npm ci in every fresh worktree of web, put web at position 1 of the merge order.",
    consequence:
      "Cards reference repos by name, so all 2 cards on web stay intact. Cards already made keep the base they recorded. Only later ones fork from it. Worktrees that already ran a setup keep it. This reaches the ones made after it. A card takes the merge order when it is made, so this reaches the ones made after it.",
  },
  { name: "an emptied setup", args: { repo: "api", fields: { setup: "" } }, what: "Run nothing in a fresh worktree of api.", consequence: "Worktrees that already ran a setup keep it. This reaches the ones made after it." },
]);

table("remove_repo", [
  { name: "named by cards", args: { repo: "web" }, what: "Drop web from this project.", consequence: "2 cards name web and cannot start until it is registered again. The repo itself, its branches and its worktrees are untouched." },
  { name: "named by none", args: { repo: "docs" }, what: "Drop docs from this project.", consequence: "No card on the board names it. The repo itself, its branches and its worktrees are untouched." },
]);

table("set_action", [
  {
    name: "a project command",
    args: { action: { name: "Deploy", kind: "command", command: "make deploy", showIn: ["project"] } },
    what: "Set the Deploy button, which runs make deploy in the project's own worktree.",
    consequence: "A button on the board pane, with no card in it, run as often as you ask. It runs in the project's own worktree, not a card's, in a tmux window of its own.",
  },
  {
    name: "a card command in a repo, with params",
    args: { action: { name: "Test", kind: "command", command: "npm test $Area", repo: "web", showIn: ["review", "project"], params: [{ name: "Area" }] } },
    what: "Set the Test button, which runs npm test $Area in the project's own web worktree, asking for Area first.",
    consequence: "A button on a card in Review, and one on the board pane, run as often as you ask. It runs in the project's own worktree, not a card's, in a tmux window of its own.",
  },
  {
    name: "a merge without a kind",
    args: { action: { name: "Ship", merge: "staging", repos: ["api"] } },
    what: "Set the Ship button, which merges the card's branch into staging in api.",
    consequence: "A button on every started card, run as often as you ask. A conflict aborts and changes nothing, and what it merges into is pushed.",
  },
  {
    name: "a project merge with a source",
    args: { action: { name: "Release", kind: "merge", merge: "main", from: "staging", showIn: ["project"] } },
    what: "Set the Release button, which merges staging into main.",
    consequence: "A button on the board pane, with no card in it, run as often as you ask. A conflict aborts and changes nothing, and what it merges into is pushed.",
  },
  {
    name: "a card prompt drawn nowhere",
    args: { action: { name: "Review it", kind: "prompt", prompt: "Review", showIn: [] } },
    what: "Set the Review it button, which sends one headless turn to an agent in the card's worktree.",
    consequence: "A button drawn nowhere, run as often as you ask. It writes files in the card's own worktree, possibly while the card's own agent is mid-turn in it.",
  },
  {
    name: "a project prompt",
    args: { action: { name: "Ask", kind: "prompt", prompt: "Status?", showIn: ["project"] } },
    what: "Set the Ask button, which goes to the assistant as a message.",
    consequence: "A button on the board pane, with no card in it, run as often as you ask. It starts a turn in the dock, where you read it like any other.",
  },
]);

table("delete_action", [
  {
    name: "a button",
    args: { name: "Lint" },
    what: "Remove the Lint button from every card and the project.",
    consequence: "The button goes from every card. What it already ran stays recorded, and every branch it merged into is untouched.",
  },
]);
