import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { check_repo, expand_home, init_error_text, init_repo } from "../../../src/features/settings/repo-check";
import { use_fixture } from "../../fixture";
import { git, make_repo, serve_git } from "../../git-backend";

const f = use_fixture();
beforeEach(() => serve_git(f.bridge));
afterEach(() => vi.unstubAllEnvs());

const run = (dir: string, ...args: string[]) => {
  const out = git(dir, args);
  if (out.code !== 0) throw new Error(out.stderr);
};

describe("expand_home", () => {
  it.each([
    ["~", ""],
    ["  ~/code/app ", "/code/app"],
    ["~other/app", null],
    ["~\\app", null],
    ["/srv/app", null],
  ])("%j", async (text, under_home) => {
    expect(await expand_home(text)).toBe(under_home === null ? text.trim() : f.home + under_home);
  });
});

describe("check_repo", () => {
  it("answers the top level of a folder inside a repository, with its default branch", async () => {
    const repo = await make_repo(path.join(f.home, "code", "shop"));
    await fsp.mkdir(path.join(repo, "src", "deep"), { recursive: true });
    expect(await check_repo(path.join(repo, "src", "deep"))).toEqual({ ok: true, repo, base: "main" });
    expect(await check_repo("~/code/shop")).toEqual({ ok: true, repo, base: "main" });
  });

  it("answers each problem with its fix", async () => {
    const plain = path.join(f.home, "plain");
    await fsp.mkdir(plain);
    const empty = path.join(f.home, "empty");
    await fsp.mkdir(empty);
    run(empty, "init", "-q");
    expect(await check_repo(path.join(f.home, "missing"))).toEqual({ ok: false, problem: "No such directory." });
    expect(await check_repo(plain)).toEqual({
      ok: false,
      problem: "Not a git repository.",
      fix: "git init && git commit --allow-empty -m init",
    });
    expect(await check_repo(empty)).toEqual({
      ok: false,
      problem: "No commits yet. A worktree branches from a commit.",
      fix: "git commit --allow-empty -m init",
    });
  });

  it("fails only when git cannot be run", async () => {
    f.bridge.commands.git_run = () => {
      throw "git: No such file or directory (os error 2)";
    };
    await expect(check_repo(f.home)).rejects.toThrow("git: No such file or directory (os error 2)");
  });

  // Each case lays branches over a repository made on "main" (one commit), then answers the base.
  const base_cases: [string, (repo: string) => void, string][] = [
    [
      "origin's HEAD wins over main",
      (repo) => {
        run(repo, "branch", "develop");
        run(repo, "update-ref", "refs/remotes/origin/develop", "HEAD");
        run(repo, "symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/develop");
      },
      "develop",
    ],
    ["main wins over master", (repo) => run(repo, "branch", "master"), "main"],
    [
      "master wins over the checked-out branch",
      (repo) => {
        run(repo, "branch", "-m", "main", "master");
        run(repo, "checkout", "-q", "-b", "topic");
      },
      "master",
    ],
    ["the checked-out branch", (repo) => run(repo, "branch", "-m", "main", "trunk"), "trunk"],
    [
      "a detached HEAD takes the latest branch that is not a card's",
      (repo) => {
        run(repo, "branch", "-m", "main", "older");
        run(repo, "checkout", "-q", "--detach");
        run(repo, "commit", "-q", "--allow-empty", "-m", "second", "--date", "2030-01-01T00:00:00");
        run(repo, "branch", "newer");
        run(repo, "branch", "varnok/c0000001-card");
      },
      "newer",
    ],
    [
      "a detached HEAD with only card branches has no base",
      (repo) => {
        run(repo, "checkout", "-q", "--detach");
        run(repo, "branch", "-m", "main", "varnok/c0000001-card");
      },
      "",
    ],
  ];
  it.each(base_cases)("base: %s", async (_name, arrange, base) => {
    const repo = await make_repo(path.join(f.home, "repo"));
    arrange(repo);
    expect(await check_repo(repo)).toEqual({ ok: true, repo, base });
  });
});

describe("init_repo", () => {
  it("makes an empty folder a repository with one empty commit", async () => {
    const folder = path.join(f.home, "fresh");
    await fsp.mkdir(folder);
    const config = path.join(f.home, ".gitconfig");
    await fsp.writeFile(config, "[user]\n\tname = T\n\temail = t@example.com\n");
    vi.stubEnv("GIT_CONFIG_GLOBAL", config);
    await init_repo("~/fresh");
    expect(git(folder, ["log", "--format=%s"]).stdout).toBe("init\n");
    expect(await check_repo(folder)).toMatchObject({ ok: true, repo: folder });
  });

  it("commits in the enclosing repository that has no commit yet", async () => {
    const repo = path.join(f.home, "repo");
    await fsp.mkdir(path.join(repo, "sub"), { recursive: true });
    run(repo, "init", "-q");
    run(repo, "config", "user.email", "t@example.com");
    run(repo, "config", "user.name", "t");
    await init_repo(path.join(repo, "sub"));
    expect(git(repo, ["log", "--format=%s"]).stdout).toBe("init\n");
    expect(await fsp.stat(path.join(repo, "sub", ".git")).catch(() => null)).toBe(null);
  });

  it.each([
    [
      "Author identity unknown\n*** Please tell me who you are.",
      "git has no user.name or user.email, so it cannot commit. Set both and press Initialise again.",
    ],
    ["fatal: not a directory", "fatal: not a directory"],
  ])("shows %j as %j", (message, shown) => {
    expect(init_error_text(new Error(message))).toBe(shown);
  });
});
