import { beforeEach, describe, expect, it } from "vitest";
import { capture_command, CaptureShortcut, type BindReason } from "../../../src/features/capture";
import { use_fixture } from "../../fixture";

describe("the capture shortcut", () => {
  const f = use_fixture();
  let shortcut: CaptureShortcut;
  let presses: number;
  let errors: string[];
  let bind_instead: [string, BindReason][];
  let taken: number;
  /** Accelerators held now, with the handler the page gave for each. */
  let held: Map<string, number>;
  let refuse: Set<string>;
  /** How the desktop fails every registration, as the shell writes it. */
  let desktop_fails: string | undefined;

  beforeEach(() => {
    presses = 0;
    errors = [];
    bind_instead = [];
    taken = 0;
    held = new Map();
    refuse = new Set();
    desktop_fails = undefined;
    f.bridge.commands["plugin:global-shortcut|register"] = (args) => {
      if (desktop_fails !== undefined) throw new Error(desktop_fails);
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
      bind_instead: (accelerator, why) => bind_instead.push([accelerator, why]),
      taken: () => taken++,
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

  it.each<[string, string, BindReason | undefined]>([
    ["no app may take one here", "this desktop lets no app take a key combination", "none_here"],
    ["the portal refused it", "the desktop portal refused it", "refused"],
    ["the person cancelled the portal's dialog", "it was cancelled in the desktop's dialog", "cancelled"],
    ["the portal failed", "the desktop portal failed: The name is not activatable", undefined],
  ])("blames no other app where %s, and offers the command where no key can be had", async (_, failure, why) => {
    desktop_fails = failure;
    shortcut.set("CommandOrControl+Alt+Shift+N");
    await settle();
    expect(bind_instead).toEqual(why ? [["CommandOrControl+Alt+Shift+N", why]] : []);
    expect(errors).toEqual(
      why ? [] : [`Could not take <CommandOrControl+Alt+Shift+N> for filing a task from anywhere: ${failure}.`],
    );
  });

  it("says a combination taken after a cancelled dialog needs no command bound, and only the one still live", async () => {
    desktop_fails = "it was cancelled in the desktop's dialog";
    shortcut.set("Ctrl+Alt+A");
    await settle();
    desktop_fails = undefined;
    shortcut.set("");
    shortcut.set("Ctrl+Alt+A");
    shortcut.set("Ctrl+Alt+B");
    await settle();
    expect(bind_instead).toEqual([["Ctrl+Alt+A", "cancelled"]]);
    expect(taken).toBe(1);
    expect([...held.keys()]).toEqual(["Ctrl+Alt+B"]);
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
