import { describe, expect, it } from "vitest";
import { check_file_request, checked_size, PROJECT_GONE } from "../../../src/features/capture/file-request";
import type { Project } from "../../../src/store/projects";

const shop: Project = {
  id: "5a0b0c0d",
  name: "Shop",
  repos: [
    { name: "api", path: "/work/api", defaultBranch: "main" },
    { name: "web", path: "/work/web", defaultBranch: "main" },
  ],
};

/** What the panel's form sends for "Fix the login" on api. */
const FIELDS = {
  title: "Fix the login",
  ticket: "",
  agent: "claude",
  model: "",
  body: "Fix the login",
  repos: ["api"],
  baseByRepo: { api: "main" },
  startsAfter: [],
};

const request = (fields: Record<string, unknown> = {}, rest: Record<string, unknown> = {}) => ({
  taskId: "1a2b3c4d",
  projectId: shop.id,
  fields: { ...FIELDS, ...fields },
  start: false,
  ...rest,
});

const refusal = (payload: unknown) => {
  const checked = check_file_request(payload, [shop]);
  return "refusal" in checked ? checked.refusal : undefined;
};

describe("check_file_request", () => {
  it("passes the form's record on as the board files it", () => {
    expect(check_file_request(request({ model: " opus ", baseByRepo: { api: "main", web: "other" } }, { start: true }), [shop])).toEqual({
      request: {
        taskId: "1a2b3c4d",
        project: shop,
        start: true,
        fields: { title: "Fix the login", body: "Fix the login", repos: ["api"], baseByRepo: { api: "main" }, agent: "claude", model: "opus" },
      },
    });
  });

  it.each<[string, unknown, string]>([
    ["a project that is gone", request({}, { projectId: "0f0f0f0f" }), PROJECT_GONE],
    ["no request at all", null, PROJECT_GONE],
    ["a card id that names a path", request({}, { taskId: "../../x" }), "Could not file the task: ../../x is not a card id."],
    ["no start flag", request({}, { start: "yes" }), "Could not file the task: The request does not say whether to start the card."],
    ["no fields", request({}, { fields: "Fix it" }), "Could not file the task: The card came without its fields."],
    ["a title without a letter or digit", request({ title: "## ?!" }), "Could not file the task: The card has no title."],
    ["a body that is not text", request({ body: 7 }), "Could not file the task: The card's text is not text."],
    ["an unknown agent", request({ agent: "sh" }), "Could not file the task: sh is not an agent."],
    ["a model that is not a name", request({ model: ["opus"] }), "Could not file the task: The model is not a name."],
    ["no repo", request({ repos: [] }), "Could not file the task: The card names no repo."],
    ["a repo of no project", request({ repos: ["api", "../etc"] }), "Could not file the task: ../etc is not a repo in this project."],
    ["a repo named twice", request({ repos: ["api", "api"] }), "Could not file the task: api is named twice."],
    ["a repo without a base", request({ repos: ["api", "web"] }), "Could not file the task: web has no base branch."],
    ["a base git reads as an option", request({ baseByRepo: { api: "--upload-pack=x" } }), "Could not file the task: --upload-pack=x is not a branch name git accepts."],
    ["a base with a space", request({ baseByRepo: { api: "main; rm" } }), "Could not file the task: main; rm is not a branch name git accepts."],
    ["a branch of its own", request({ branch: "varnok/1a2b3c4d-x" }), "Could not file the task: The panel cannot set branch."],
    ["a merge target", request({ targetByRepo: { api: "release" } }), "Could not file the task: The panel cannot set targetByRepo."],
    ["a ticket", request({ ticket: "PROJ-1" }), "Could not file the task: The panel cannot set ticket."],
    ["cards to wait for", request({ startsAfter: ["b0000001"] }), "Could not file the task: The panel cannot set startsAfter."],
  ])("refuses %s", (_, payload, expected) => {
    expect(refusal(payload)).toBe(expected);
  });
});

describe("checked_size", () => {
  it.each<[unknown, { width: number; height: number } | undefined]>([
    [{ width: 600, height: 320 }, { width: 600, height: 320 }],
    [{ width: 600.5, height: 98 }, { width: 600.5, height: 98 }],
    [{ width: 0, height: 320 }, undefined],
    [{ width: 600, height: -1 }, undefined],
    [{ width: 600, height: Infinity }, undefined],
    [{ width: "600", height: 320 }, undefined],
    [[600, 320], undefined],
    [null, undefined],
  ])("%j is %j", (value, expected) => {
    expect(checked_size(value)).toEqual(expected);
  });
});
