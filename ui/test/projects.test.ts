import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { create_project, list_projects, save_project, type BrokenProject } from "../src/store/projects";
import { list, read_text, use_fixture, write_text } from "./fixture";

const f = use_fixture();
const repo = { name: "api", path: "/src/api", defaultBranch: "main" };

describe("projects", () => {
  it("create a project file with exactly name and repos, under a new id", async () => {
    const project = await create_project(f.store.root, repo);
    expect(project.id).toMatch(/^[0-9a-f]{8}$/);
    const file = path.join(f.root, "projects", project.id, "project.json");
    expect(await read_text(file)).toBe(
      '{\n  "name": "api",\n  "repos": [\n    {\n      "name": "api",\n      "path": "/src/api",\n      "defaultBranch": "main"\n    }\n  ]\n}\n',
    );
  });

  it("save without the id and keep the key order of the record", async () => {
    await save_project(f.store.root, { id: "aaaa0001", name: "X", repos: [repo], ticketBranch: "t/{key}", id2: 1 });
    const stored = JSON.parse(await read_text(path.join(f.root, "projects/aaaa0001/project.json")));
    expect(Object.keys(stored)).toEqual(["name", "repos", "ticketBranch", "id2"]);
    expect(await list(path.join(f.root, "projects/aaaa0001"))).toEqual(["project.json"]);
  });

  it("list only directories with a project.json, sorted by name in collation order", async () => {
    const names = { aaaa0001: "beta", aaaa0002: "Api", aaaa0003: "api", aaaa0004: "beta" };
    for (const [id, name] of Object.entries(names)) await save_project(f.store.root, { id, name, repos: [repo] });
    await write_text(path.join(f.root, "projects/stray.txt"), "x");
    await write_text(path.join(f.root, "projects/aaaa0009/board.json"), "{}");
    const listed = await list_projects(f.store.root);
    expect(listed.map((p) => p.name)).toEqual(["api", "Api", "beta", "beta"]);
    expect(listed.every((p) => p.id in names)).toBe(true);
  });

  it("list the readable projects and report a broken project.json", async () => {
    await save_project(f.store.root, { id: "aaaa0001", name: "good", repos: [repo] });
    await write_text(path.join(f.root, "projects/aaaa0002/project.json"), '{"name": ');
    const broken: BrokenProject[] = [];
    const listed = await list_projects(f.store.root, (b) => broken.push(b));
    expect(listed.map((p) => p.id)).toEqual(["aaaa0001"]);
    expect(broken).toHaveLength(1);
    expect(broken[0].id).toBe("aaaa0002");
    expect(broken[0].error).toMatch(/JSON/);
  });
});
