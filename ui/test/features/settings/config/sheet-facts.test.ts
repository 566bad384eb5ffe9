import { describe, expect, it } from "vitest";
import { open_draft, type ConfigDraft } from "../../../../src/features/settings/config/draft";
import { read_env_text } from "../../../../src/features/settings/config/environment";
import { add_repo, branch_options, repo_name_from } from "../../../../src/features/settings/config/repo-list";
import { can_save, sheet_facts } from "../../../../src/features/settings/config/sheet-facts";
import { pattern_state } from "../../../../src/features/settings/config/ticket-pattern";
import type { Project, Repo } from "../../../../src/store/projects";

const API: Repo = { name: "api", path: "/code/api", defaultBranch: "main" };
const PROJECT: Project = { id: "p", name: "Shop", repos: [API] };

describe("the tabs' problems and the Save gate", () => {
  it.each<[string, Partial<ConfigDraft>, Record<string, string>]>([
    ["a sound project", {}, {}],
    ["a blank name and a broken pattern show only the name", { name: "  ", ticket: "feature/x" }, { project: "The project needs a name." }],
    ["a pattern without {key}", { ticket: "feature/x" }, { project: "The ticket branch pattern is broken." }],
    ["no repo", { repos: [] }, { repos: "The project needs a repo." }],
    ["a column without a label", { columns: [{ id: "", name: " ", after: "review" }] }, { columns: "A column is missing its label." }],
    [
      "an unfinished action hides a bad environment line",
      { actions: [{ key: 0, action: { name: "", merge: "x" }, shelf: {} }], env_text: "nope" },
      { actions: "1 action is unfinished." },
    ],
    ["a bad environment line", { env_text: "A=1\n1B=2" }, { actions: "A variable is not NAME=value." }],
  ])("%s", (_name, edits, problems) => {
    const facts = sheet_facts({ ...open_draft(PROJECT), ...edits });
    expect(facts.problems).toEqual(problems);
    expect(can_save(facts)).toBe(Object.keys(problems).length === 0);
  });
});

describe("the ticket pattern", () => {
  it.each([
    ["", { kind: "blank" }],
    ["   ", { kind: "blank" }],
    ["feature/{key}", { kind: "named", branch: "feature/KAN-418" }],
    [" {key} ", { kind: "named", branch: "KAN-418" }],
    ["{key}/{key}", { kind: "named", branch: "KAN-418/KAN-418" }],
    ["feature/x", { kind: "broken", note: "The pattern has to contain {key}, or every ticket would name the same branch." }],
    ["feature..{key}", { kind: "broken", note: "feature..KAN-418 is not a branch name git accepts." }],
  ])("%j", (pattern, state) => {
    expect(pattern_state(pattern)).toEqual(state);
  });
});

describe("environment lines", () => {
  it.each([
    ["", {}, undefined],
    [" A = 1 \n\nB=\nA=2", { A: "2", B: "" }, undefined],
    ["URL=http://x?a=b", { URL: "http://x?a=b" }, undefined],
    ["A=1\n  no equals  \n2X=3", { A: "1" }, "no equals"],
    ["=value", {}, "=value"],
  ])("%j", (text, env, bad) => {
    expect(read_env_text(text)).toEqual({ env, bad });
  });
});

describe("adding a repo", () => {
  it.each<[string, string, { repos: Repo[] } | { problem: string }]>([
    ["a new folder goes last, named after it", "/code/web/", { repos: [API, { name: "web", path: "/code/web/", defaultBranch: "develop" }] }],
    ["the same top-level folder", "/code/api", { problem: "Already registered on this project." }],
    ["another folder with the same name", "/elsewhere/api", { problem: "Another repo is already called “api”." }],
    ["a repository at the root of the file system", "/", { problem: "not a repository name: " }],
    ["a name that would leave its folder", "/code/..", { problem: "not a repository name: .." }],
  ])("%s", (_name, top, outcome) => {
    expect(add_repo([API], top, "develop")).toEqual(outcome);
  });

  it("names a repo by the last segment and offers its default branch first when git lists it nowhere", () => {
    expect(repo_name_from("/home/ada/code/shop")).toBe("shop");
    expect(branch_options(API, ["dev", "main"])).toEqual(["dev", "main"]);
    expect(branch_options(API, ["dev"])).toEqual(["main", "dev"]);
    expect(branch_options(API, undefined)).toEqual(["main"]);
  });
});
