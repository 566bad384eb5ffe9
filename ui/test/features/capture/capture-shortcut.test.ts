import { beforeEach, describe, expect, it } from "vitest";
import { NO_GLOBAL_SHORTCUTS } from "../../../src/bridge/global-shortcut";
import { capture_command, CaptureShortcut } from "../../../src/features/capture";
import { use_fixture } from "../../fixture";

describe("the capture shortcut", () => {
  const f = use_fixture();
  let shortcut: CaptureShortcut;
  let presses: number;
  let errors: string[];
  let none_here: string[];
  /** Accelerators held now, with the handler the page gave for each. */
  let held: Map<string, number>;
  let refuse: Set<string>;
  let desktop_refuses: boolean;

  beforeEach(() => {
    presses = 0;
    errors = [];
    none_here = [];
    held = new Map();
    refuse = new Set();
    desktop_refuses = false;
    f.bridge.commands["plugin:global-shortcut|register"] = (args) => {
      if (desktop_refuses) throw new Error(NO_GLOBAL_SHORTCUTS);
      for (const accelerator of args.shortcuts) {
        if (refuse.has(accelerator)) throw new Error(`could not take ${accelerator}: the key combination is held elsewhere`);
        held.set(accelerator, args.handler);
      }
    };
    f.bridge.commands["plugin:global-shortcut|unregister"] = (args) => args.shortcuts.forEach((accelerator: string) => held.delete(accelerator));
    shortcut = new CaptureShortcut({
      press: () => presses++,
      report_error: (text) => errors.push(text),
      symbols: (accelerator) => `<${accelerator}>`,
      none_on_this_desktop: (accelerator) => none_here.push(accelerator),
    });
  });

  /** Lets the bridge's calls and their answers run. */
  const settle = () => new Promise((resolve) => setTimeout(resolve, 10));

  it("takes the live accelerator, hears its presses only, and gives it up when it changes or the page goes", async () => {
    shortcut.set("");
    await settle();
    expect([...held.keys()]).toEqual([]);
    shortcut.set("CommandOrControl+Alt+Shift+N");
    await settle();
    const handler = held.get("CommandOrControl+Alt+Shift+N")!;
    f.bridge.call_back(handler, { shortcut: "CommandOrControl+Alt+Shift+N", state: "Pressed" });
    f.bridge.call_back(handler, { shortcut: "CommandOrControl+Alt+Shift+N", state: "Released" });
    expect(presses).toBe(1);
    shortcut.set("Ctrl+Alt+Space");
    await settle();
    expect([...held.keys()]).toEqual(["Ctrl+Alt+Space"]);
    shortcut.stop();
    await settle();
    expect([...held.keys()]).toEqual([]);
    expect(errors).toEqual([]);
  });

  it("undoes a registration that completes after the value changed", async () => {
    shortcut.set("Ctrl+Alt+A");
    shortcut.set("Ctrl+Alt+B");
    await settle();
    expect([...held.keys()]).toEqual(["Ctrl+Alt+B"]);
    shortcut.set("");
    shortcut.stop();
    await settle();
    expect([...held.keys()]).toEqual([]);
  });

  it("reports an accelerator another program holds, once, and leaves it alone when the value changes", async () => {
    refuse.add("CommandOrControl+Alt+Shift+N");
    shortcut.set("CommandOrControl+Alt+Shift+N");
    await settle();
    expect(errors).toEqual([
      "Could not take <CommandOrControl+Alt+Shift+N> for filing a task from anywhere: could not take CommandOrControl+Alt+Shift+N: the key combination is held elsewhere. Another app may already hold it.",
    ]);
    shortcut.set("");
    await settle();
    const unregistered = f.bridge.calls.filter((call) => call.cmd === "plugin:global-shortcut|unregister");
    expect(unregistered).toEqual([]);
    expect(errors).toHaveLength(1);
  });

  it("says a desktop that lets no app take a combination is no holder elsewhere", async () => {
    desktop_refuses = true;
    shortcut.set("CommandOrControl+Alt+Shift+N");
    await settle();
    expect(errors).toEqual([]);
    expect(none_here).toEqual(["CommandOrControl+Alt+Shift+N"]);
  });
});

describe("the command a person binds where the desktop takes no shortcut", () => {
  it.each([
    ["/usr/lib/varnok/varnok", "/usr/lib/varnok/varnok --capture"],
    ["/home/ann/Apps/varnok-0.19.1/varnok", "/home/ann/Apps/varnok-0.19.1/varnok --capture"],
    ["/home/ann/My Apps/varnok", "'/home/ann/My Apps/varnok' --capture"],
    ["/opt/it's/varnok", "'/opt/it'\\''s/varnok' --capture"],
  ])("%s", (program, command) => {
    expect(capture_command(program)).toBe(command);
  });
});
