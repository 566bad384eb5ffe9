import { describe, expect, it } from "vitest";
import { folder_changes } from "../../../../src/features/board/polling/project-folder-changes";

const ROOT = "/s/projects";
const FOLDERS = [
  { id: "aaaa0001", folder: `${ROOT}/aaaa0001` },
  { id: "aaaa0002", folder: `${ROOT}/aaaa0002` },
];

describe("folder_changes", () => {
  it.each([
    ["a board written", [`${ROOT}/aaaa0001/board.json`], { projects: ["aaaa0001"], logs: [], listing: false }],
    ["a log appended in the events folder", [`${ROOT}/aaaa0002/events/c1.jsonl`], { projects: [], logs: ["aaaa0002"], listing: false }],
    ["a project's record written", [`${ROOT}/aaaa0001/project.json`], { projects: ["aaaa0001"], logs: [], listing: true }],
    ["a project's folder itself", [`${ROOT}/aaaa0002`], { projects: ["aaaa0002"], logs: [], listing: true }],
    ["a new project's folder", [`${ROOT}/bbbb0003`], { projects: [], logs: [], listing: true }],
    ["the projects' folder itself", [ROOT], { projects: [], logs: [], listing: true }],
    [
      "a board and a log of one project, a log of the other",
      [`${ROOT}/aaaa0001/board.json`, `${ROOT}/aaaa0002/events/c3.jsonl`, `${ROOT}/aaaa0001/events/c2.jsonl`],
      { projects: ["aaaa0001"], logs: ["aaaa0002"], listing: false },
    ],
    // A folder whose name only begins like a project's is not that project's.
    ["a sibling named like a project", [`${ROOT}/aaaa0001-old/board.json`], undefined],
    ["a path outside every folder (through a link)", ["/elsewhere/board.json"], undefined],
    ["no path at all", [], undefined],
  ])("%s", (_case, paths, found) => {
    expect(folder_changes(paths, ROOT, FOLDERS)).toEqual(found);
  });
});
