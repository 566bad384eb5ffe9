import * as fs from "node:fs";

/**
 * The shell's file-system scopes and command grants, for the Node bridge: the same patterns
 * per window, the same grants at run time and the same link rules as the application
 * (src/context/permission_table.cpp, src/shell/fs_scope.cpp, src/shell/fs_scopes.cpp,
 * src/app/shell_commands.cpp), so a test cannot reach a path the application would refuse.
 */

export type WindowLabel = "main" | "panel";

const STATE_ROOT_PATTERNS = ["$HOME/.varnok", "$HOME/.varnok/**", "$HOME/.claude/projects/**"];
/** The agents' own configuration files, which the main window may test for, read as text and watch. */
const AGENT_CONFIGURATION_FILES = ["$HOME/.claude.json", "$HOME/.claude/settings.json", "$HOME/.codex/config.toml"];
const MAIN_GRANT_PATTERNS: Record<string, string[]> = {
  "plugin:fs|exists": AGENT_CONFIGURATION_FILES,
  "plugin:fs|read_text_file": AGENT_CONFIGURATION_FILES,
  "plugin:fs|watch": AGENT_CONFIGURATION_FILES,
};
/** The capture panel reaches only the cards' scratch folders below each state root. */
const PANEL_BELOW_ROOT = ["projects/*/work/*/_scratch", "projects/*/work/*/_scratch/**"];

/** The facility commands the bridge serves that the panel may call too; the rest are the main window's. */
const PANEL_FACILITY_COMMANDS = new Set([
  "plugin:event|emit",
  "plugin:event|emit_to",
  "plugin:event|listen",
  "plugin:event|unlisten",
  "plugin:fs|exists",
  "plugin:fs|mkdir",
  "plugin:fs|open",
  "plugin:fs|remove",
  "plugin:fs|write",
  "plugin:fs|write_file",
  "plugin:path|join",
  "plugin:path|resolve_directory",
  "plugin:window|start_dragging",
]);
const PANEL_APPLICATION_COMMANDS = new Set(["panel_close", "panel_resize", "varnok_home"]);
/** The events the panel's page may send: its own, to the main window. */
const PANEL_EVENTS = new Set([
  "varnok://panel-ready",
  "varnok://panel-project",
  "varnok://panel-file",
  "varnok://panel-sized",
  "varnok://panel-gone",
  "varnok://panel-board",
]);

/** Refuses what the window may not call at all, or an event the panel may not send, with the shell's text. */
export function check_command(window: WindowLabel, command: string, args: Record<string, unknown> = {}): void {
  if (window === "main") return;
  const allowed = command.startsWith("plugin:") ? PANEL_FACILITY_COMMANDS.has(command) : PANEL_APPLICATION_COMMANDS.has(command);
  if (!allowed) throw new Error(`Command ${command} not allowed by ACL`);
  const sends = command === "plugin:event|emit" || command === "plugin:event|emit_to";
  if (sends && !PANEL_EVENTS.has(String(args.event))) throw new Error(`Event ${String(args.event)} not allowed for the panel window`);
}

/** "/a/./b//c/../d" -> "/a/b/d"; undefined for a relative path or one holding NUL. */
export function normalize_absolute_path(path: string): string | undefined {
  if (!path.startsWith("/") || path.includes("\0")) return undefined;
  const components: string[] = [];
  for (const component of path.split("/")) {
    if (component === "..") components.pop();
    else if (component !== "" && component !== ".") components.push(component);
  }
  return "/" + components.join("/");
}

/** "*" within one name, "**" at any depth, "?" one character of a name; dot names match too. */
export function glob_matches(pattern: string, path: string): boolean {
  if (pattern === "") return path === "";
  if (pattern.startsWith("**")) {
    for (let skip = 0; skip <= path.length; skip++) if (glob_matches(pattern.slice(2), path.slice(skip))) return true;
    return false;
  }
  if (pattern[0] === "*") {
    for (let skip = 0; skip <= path.length; skip++) {
      if (glob_matches(pattern.slice(1), path.slice(skip))) return true;
      if (path[skip] === "/") return false;
    }
    return false;
  }
  if (path === "") return false;
  if (pattern[0] === "?") return path[0] !== "/" && glob_matches(pattern.slice(1), path.slice(1));
  return pattern[0] === path[0] && glob_matches(pattern.slice(1), path.slice(1));
}

function real_path(path: string): string | undefined {
  try {
    return fs.realpathSync.native(path);
  } catch {
    return undefined;
  }
}

/**
 * Where a normalised path really leads: every link in its existing part followed, the part
 * that does not exist yet kept as written; with `follow_last` false a link at the end stays.
 */
export function resolve_links(path: string, follow_last: boolean): string {
  if (path === "/") return path;
  if (follow_last) {
    const whole = real_path(path);
    if (whole !== undefined) return whole;
  }
  let head = path;
  let tail = "";
  for (;;) {
    const slash = head.lastIndexOf("/");
    tail = head.slice(slash) + tail;
    head = slash === 0 ? "/" : head.slice(0, slash);
    const resolved = real_path(head);
    if (resolved !== undefined) return (resolved === "/" ? "" : resolved) + tail;
    if (head === "/") return path;
  }
}

function is_inside(path: string, directory: string): boolean {
  return directory === "/" || path === directory || path.startsWith(directory + "/");
}

/** A pattern with the links of its literal leading directories followed. */
function real_pattern(pattern: string): string {
  const wildcard = pattern.search(/[*?]/);
  if (wildcard < 0) return resolve_links(pattern, true);
  const slash = pattern.lastIndexOf("/", wildcard);
  if (slash <= 0) return pattern;
  return resolve_links(pattern.slice(0, slash), true) + pattern.slice(slash);
}

class FsScope {
  private readonly directories: string[] = [];

  constructor(private readonly patterns: string[] = []) {}

  allow_directory(directory: string): void {
    if (!this.directories.includes(directory)) this.directories.push(directory);
  }

  allow_patterns(patterns: string[]): void {
    for (const pattern of patterns) if (!this.patterns.includes(pattern)) this.patterns.push(pattern);
  }

  allows(normalized: string): boolean {
    return (
      this.directories.some((directory) => is_inside(normalized, directory)) ||
      this.patterns.some((pattern) => glob_matches(pattern, normalized))
    );
  }

  allows_real(real: string): boolean {
    return (
      this.directories.some((directory) => is_inside(real, directory) || is_inside(real, resolve_links(directory, true))) ||
      this.patterns.some((pattern) => glob_matches(pattern, real) || glob_matches(real_pattern(pattern), real))
    );
  }
}

export class FsScopes {
  private readonly main: FsScope;
  private readonly panel = new FsScope();
  private readonly main_grants = new Map<string, FsScope>();

  constructor(private readonly home: string) {
    const expand = (patterns: string[]) => patterns.map((pattern) => pattern.replace(/^\$HOME/, home));
    this.main = new FsScope(expand(STATE_ROOT_PATTERNS));
    this.panel.allow_patterns(PANEL_BELOW_ROOT.map((pattern) => `${home}/.varnok/${pattern}`));
    for (const [command, patterns] of Object.entries(MAIN_GRANT_PATTERNS)) this.main_grants.set(command, new FsScope(expand(patterns)));
  }

  /** What `varnok_home` grants: the whole root to the main window, its scratch folders to the panel. */
  allow_state_root(root: string): void {
    this.main.allow_directory(root);
    this.panel.allow_patterns(PANEL_BELOW_ROOT.map((pattern) => `${root}/${pattern}`));
  }

  /**
   * `allow_dir` (the main window's alone): a real directory of the user's, judged also by
   * where its links lead, so a link to "/" or the home directory widens nothing.
   */
  allow_dir(path: string): void {
    const normalized = normalize_absolute_path(path);
    if (normalized === undefined) throw new Error(`not an absolute path: ${path}`);
    if (!fs.statSync(normalized, { throwIfNoEntry: false })?.isDirectory()) throw new Error(`not a directory: ${path}`);
    const too_wide = ["/", normalize_absolute_path(this.home), real_path(this.home)];
    if (too_wide.includes(normalized) || too_wide.includes(real_path(normalized))) throw new Error(`too wide a directory to allow: ${path}`);
    this.main.allow_directory(normalized);
  }

  /** The path to act on (normalised, links followed) when the window may use it with the command. */
  check(window: WindowLabel, command: string, path: string): string {
    const scope = window === "main" ? this.main : this.panel;
    const grant = window === "main" ? this.main_grants.get(command) : undefined;
    const forbidden = () => new Error(`forbidden path: ${path}`);
    const normalized = normalize_absolute_path(path);
    if (normalized === undefined) throw forbidden();
    if (!scope.allows(normalized) && !grant?.allows(normalized)) throw forbidden();
    // Removing or renaming a link acts on the link itself.
    const real = resolve_links(normalized, command !== "plugin:fs|remove" && command !== "plugin:fs|rename");
    if (real !== normalized && !scope.allows_real(real) && !grant?.allows_real(real)) throw forbidden();
    return real;
  }
}
