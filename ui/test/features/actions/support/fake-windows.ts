import type { NodeBridge } from "../../../node-bridge";

/** A command window as the fake session host keeps it. */
export interface FakeWindow {
  cwd: string;
  env: Record<string, string>;
  command: string;
  /** Its run id, its status once dead, what it printed. */
  id: string;
  dead: boolean;
  status: string;
  output: string;
  watched?: { project: string; log: string };
}

/**
 * The session host's command windows for runs that need no real terminal: every window opens
 * alive under run id "run-N"; a test ends one by hand with `end`.
 */
export class FakeWindows {
  readonly windows = new Map<string, FakeWindow>();
  readonly killed: string[] = [];
  /** A text `open_window` answers instead of starting the line. */
  refusal: string | null = null;
  /** How a window stands once opened (alive unless a test says otherwise). */
  opened: Partial<FakeWindow> = {};
  private count = 0;

  constructor(bridge: NodeBridge) {
    Object.assign(bridge.commands, {
      open_window: (a) => {
        if (this.refusal !== null) return this.refusal;
        this.windows.set(a.window, { cwd: a.cwd, env: a.env, command: a.command, id: `run-${++this.count}`, dead: false, status: "", output: "", ...this.opened });
        return null;
      },
      watch_window: (a) => {
        const window = this.windows.get(a.window);
        if (!window) return null;
        window.watched = { project: a.project, log: a.log };
        return { id: window.id, dead: window.dead, status: window.status };
      },
      capture: (a) => this.find(a.at)?.output ?? "",
      kill_window: (a) => {
        const window = this.find(a.at);
        if (window) this.killed.push(window.id);
        return null;
      },
      is_dead: (a) => [...this.windows.values()].some((window) => window.id === a.run && window.dead),
      free_port: () => [],
    } satisfies NodeBridge["commands"]);
  }

  private find(at: { window?: { window: string }; run?: { id: string } }): FakeWindow | undefined {
    if (at.window) return this.windows.get(at.window.window);
    return [...this.windows.values()].find((window) => window.id === at.run?.id);
  }

  end(name: string, status: string, output = ""): FakeWindow {
    const window = this.windows.get(name)!;
    Object.assign(window, { dead: true, status, output });
    return window;
  }
}
