import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { list, read_text, use_fixture, write_text } from "./fixture";

const f = use_fixture();
const settings = () => f.store.settings;
const settings_path = () => path.join(f.root, "active.json");

describe("settings", () => {
  it("answer the defaults without a file, and the cap of 3 is then stored", async () => {
    expect(await settings().get_zoom()).toBe(1);
    expect(await settings().get_notify()).toBe(true);
    expect(await settings().get_pass_levers()).toBe(false);
    expect(await settings().get_file_anywhere()).toBe("CommandOrControl+Alt+Shift+N");
    expect(await settings().get_panel_size()).toBe(null);
    expect(await settings().get_open_projects()).toEqual([]);
    expect(await settings().get_active_project()).toBe(null);
    expect(await settings().get_max_concurrent()).toBe(3);
    expect(await read_text(settings_path())).toBe('{\n  "maxConcurrent": 3\n}\n');
  });

  it("take the cap from the largest legacy board value once, also replacing a stored 0", async () => {
    await write_text(settings_path(), '{"maxConcurrent": 0}');
    for (const [id, cap] of [["aaaa0001", 2], ["aaaa0002", 5]] as const) {
      await write_text(path.join(f.root, "projects", id, "project.json"), `{"name":"${id}","repos":[]}`);
      await write_text(path.join(f.root, "projects", id, "board.json"), `{"version":2,"tasks":[],"maxConcurrent":${cap}}`);
    }
    expect(await settings().get_max_concurrent()).toBe(5);
    await write_text(path.join(f.root, "projects/aaaa0001/board.json"), '{"version":2,"tasks":[],"maxConcurrent":9}');
    expect(await settings().get_max_concurrent()).toBe(5);
  });

  it("keep unknown keys and their places; a new key is appended", async () => {
    await write_text(settings_path(), '{"zoom": 1.2, "custom": {"a": 1}, "notify": false}');
    await settings().set_zoom(1.5);
    await settings().set_file_anywhere("");
    expect(JSON.parse(await read_text(settings_path()))).toEqual({ zoom: 1.5, custom: { a: 1 }, notify: false, fileAnywhere: "" });
    expect(Object.keys(JSON.parse(await read_text(settings_path())))).toEqual(["zoom", "custom", "notify", "fileAnywhere"]);
    expect(await settings().get_file_anywhere()).toBe("");
  });

  it("never lose one of several overlapping setters, and leave no temporary file", async () => {
    await Promise.all([settings().set_zoom(1.1), settings().set_notify(false), settings().set_open_projects(["p1", "p2"]), settings().set_file_anywhere("")]);
    expect(JSON.parse(await read_text(settings_path()))).toEqual({
      zoom: 1.1,
      notify: false,
      openProjectIds: ["p1", "p2"],
      fileAnywhere: "",
    });
    expect(await list(f.root)).toEqual(["active.json"]);
  });

  it("read the file once for reads asked together, and again after a change queued between them or once the read ended", async () => {
    await write_text(settings_path(), '{"zoom": 1.2, "notify": false}');
    const reads = () => f.bridge.calls.filter((call) => call.cmd.startsWith("plugin:fs|read_text_file")).length;
    const before = reads();
    const together = await Promise.all([settings().get_zoom(), settings().get_notify(), settings().read_settings()]);
    expect(together).toEqual([1.2, false, { zoom: 1.2, notify: false }]);
    expect(reads() - before).toBe(1);

    const [zoom_before, , zoom_after] = await Promise.all([settings().get_zoom(), settings().set_zoom(1.5), settings().get_zoom()]);
    expect([zoom_before, zoom_after]).toEqual([1.2, 1.5]);

    await write_text(settings_path(), '{"zoom": 1.8}');
    expect(await settings().get_zoom()).toBe(1.8);
  });

  it("write a setter's change over the file as last read or written without reading it, and over another writer's change read again", async () => {
    await write_text(settings_path(), '{"zoom": 1.2}');
    expect(await settings().get_zoom()).toBe(1.2);
    const before = f.bridge.calls.length;
    await settings().set_active_project("aaaa0001");
    await settings().set_open_projects(["aaaa0001"]);
    expect(f.bridge.calls.slice(before).map((call) => call.cmd)).toEqual(["plugin:fs|replace_text_file", "plugin:fs|replace_text_file"]);

    await write_text(settings_path(), '{"notify": false, "activeProjectId": "aaaa0001"}');
    await settings().set_active_project("aaaa0002");
    expect(JSON.parse(await read_text(settings_path()))).toEqual({ notify: false, activeProjectId: "aaaa0002" });

    await fsp.rm(settings_path());
    await settings().set_zoom(2);
    expect(JSON.parse(await read_text(settings_path()))).toEqual({ zoom: 2 });
  });

  it("give every reader its own copy of a read they share", async () => {
    await write_text(settings_path(), '{"openProjectIds": ["p1"]}');
    const [first, second] = await Promise.all([settings().read_settings(), settings().read_settings()]);
    first.openProjectIds!.push("p2");
    expect(second.openProjectIds).toEqual(["p1"]);
  });

  it("fail on a file that cannot be parsed and leave it alone", async () => {
    await write_text(settings_path(), "{ broken");
    await expect(settings().get_zoom()).rejects.toThrow(/JSON/);
    await expect(settings().set_zoom(2)).rejects.toThrow(/JSON/);
    expect(await read_text(settings_path())).toBe("{ broken");
  });

  it("offer the introduction once, and only while there is no project", async () => {
    expect(await settings().take_introduction()).toBe(true);
    expect(await settings().take_introduction()).toBe(false);
    expect(JSON.parse(await read_text(settings_path()))).toEqual({ introduced: true });
  });

  it("do not offer the introduction when projects exist, other than the one just created", async () => {
    await write_text(path.join(f.root, "projects/aaaa0001/project.json"), '{"name":"a","repos":[]}');
    expect(await settings().take_introduction("aaaa0001")).toBe(true);
    await write_text(settings_path(), "{}");
    expect(await settings().take_introduction("aaaa0002")).toBe(false);
  });
});
