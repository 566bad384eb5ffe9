import * as path from "node:path";
import { expect, it } from "vitest";
import { card_env, project_env } from "../src/store/env";
import { use_fixture } from "./fixture";

const f = use_fixture();

it("gives a card's agent and a project's runs their variables, in order", async () => {
  const p = path.join(f.root, "projects/p1");
  const card = { id: "c1", title: "", body: "", column: "ready", createdAt: "", repos: [], baseByRepo: {}, port: 14201 };
  const env = await card_env(f.store.root, "p1", card);
  expect(Object.entries(env)).toEqual([
    ["VARNOK_TASK", "c1"],
    ["VARNOK_EVENTS", path.join(p, "events")],
    ["VARNOK_PROJECT", p],
    ["VARNOK_PORT", "14201"],
    ["VARNOK_SCRATCH", path.join(p, "work/c1/_scratch")],
  ]);
  const repos = [
    { name: "api", path: "/src/api", defaultBranch: "main" },
    { name: "web", path: "/src/web", defaultBranch: "main" },
  ];
  expect(await project_env(f.store.root, { id: "p1", name: "P", repos }, 14200)).toEqual({
    VARNOK_PROJECT: p,
    VARNOK_PORT: "14200",
    VARNOK_SCRATCH: path.join(p, "work/_project/_scratch"),
    VARNOK_REPOS: "/src/api /src/web",
  });
});
