import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { check_repo, expand_home, init_error_text, init_repo, type RepoCheck } from "../../../src/features/settings/repo-check";
import { use_fixture } from "../../fixture";
import { git, make_repo, serve_git } from "../../git-backend";

const f = use_fixture();
beforeEach(() => serve_git(f.bridge));
afterEach(() => vi.unstubAllEnvs());

const run = (dir: string, ...args: string[]) => {
  const out = git(dir, args);
  if (out.code !== 0) throw new Error(out.stderr);
};

/** A global git configuration of our own, so the user's does not decide what a commit needs. */
async function git_identity(known: boolean): Promise<void> {
  const config = path.join(f.home, "gitconfig");
  await fsp.writeFile(config, known ? "[user]\n\tname = T\n\temail = t@example.com\n" : "[user]\n\tuseConfigOnly = true\n");
  vi.stubEnv("GIT_CONFIG_GLOBAL", config);
  vi.stubEnv("GIT_CONFIG_NOSYSTEM", "1");
  for (const name of ["GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL", "GIT_COMMITTER_NAME", "GIT_COMMITTER_EMAIL", "EMAIL"]) vi.stubEnv(name, undefined);
}

describe("expand_home", () => {
  it.each([
    ["~", ""],
    ["  ~/code/app ", "/code/app"],
    ["~other/app", null],
    ["~\\app", null],
    [" /srv/app ", null],
  ])("%j", async (text, under_home) => {
    expect(await expand_home(text)).toBe(under_home === null ? text.trim() : f.home + under_home);
  });
});

describe("check_repo", () => {
  const NOT_A_REPO: RepoCheck = { ok: false, problem: "Not a git repository.", fix: "git init && git commit --allow-empty -m init" };
  const NO_COMMITS: RepoCheck = { ok: false, problem: "No commits yet. A worktree branches from a commit.", fix: "git commit --allow-empty -m init" };
  const BARE: RepoCheck = { ok: false, problem: "A bare repository has no working tree. Name a checkout of it instead." };

  // Each case makes a folder under the home and answers what to check and what the check answers.
  const folders: [string, (home: string) => Promise<[string, RepoCheck]>][] = [
    ["a missing folder", async (home) => [path.join(home, "missing"), { ok: false, problem: "No such directory." }]],
    [
      "a folder that is no repository",
      async (home) => {
        await fsp.mkdir(path.join(home, "plain"));
        return [path.join(home, "plain"), NOT_A_REPO];
      },
    ],
    [
      "a repository without a commit",
      async (home) => {
        await fsp.mkdir(path.join(home, "empty"));
        run(path.join(home, "empty"), "init", "-q");
        return [path.join(home, "empty"), NO_COMMITS];
      },
    ],
    [
      "a subfolder of a repository, by its top level",
      async (home) => {
        const repo = await make_repo(path.join(home, "code", "shop"));
        await fsp.mkdir(path.join(repo, "src", "deep"), { recursive: true });
        return [path.join(repo, "src", "deep"), { ok: true, repo, base: "main" }];
      },
    ],
    ["a repository named from the home directory", async (home) => ["~/code/shop", { ok: true, repo: await make_repo(path.join(home, "code", "shop")), base: "main" }]],
    [
      "a bare repository",
      async (home) => {
        run(home, "init", "-q", "--bare", "shop.git");
        return [path.join(home, "shop.git"), BARE];
      },
    ],
    ["the git folder of a checkout", async (home) => [path.join(await make_repo(path.join(home, "shop")), ".git", "refs"), BARE]],
  ];
  it.each(folders)("%s", async (_name, arrange) => {
    const [folder, answer] = await arrange(f.home);
    expect(await check_repo(folder)).toEqual(answer);
  });

  it("fails only when git cannot be run", async () => {
    f.bridge.commands.git_run = () => {
      throw "git: No such file or directory (os error 2)";
    };
    await expect(check_repo(f.home)).rejects.toThrow("git: No such file or directory (os error 2)");
  });

  // Each case lays branches over a repository made on "main" (one commit).
  const bases: [string, (repo: string) => void, string][] = [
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
  it.each(bases)("base: %s", async (_name, arrange, base) => {
    const repo = await make_repo(path.join(f.home, "repo"));
    arrange(repo);
    expect(await check_repo(repo)).toEqual({ ok: true, repo, base });
  });
});

describe("init_repo", () => {
  it("makes an empty folder a repository with one empty commit, which then passes the check", async () => {
    await git_identity(true);
    const folder = path.join(f.home, "fresh");
    await fsp.mkdir(folder);
    await init_repo("~/fresh");
    expect(git(folder, ["log", "--format=%s"]).stdout).toBe("init\n");
    expect(await check_repo(folder)).toMatchObject({ ok: true, repo: folder });
  });

  it("commits in the enclosing repository, not in the subfolder named", async () => {
    await git_identity(true);
    const repo = path.join(f.home, "repo");
    await fsp.mkdir(path.join(repo, "sub"), { recursive: true });
    run(repo, "init", "-q");
    await init_repo(path.join(repo, "sub"));
    expect(git(repo, ["log", "--format=%s"]).stdout).toBe("init\n");
    await expect(fsp.stat(path.join(repo, "sub", ".git"))).rejects.toThrow();
  });

  it("fails at the commit without a git identity, keeps the repository it made, and says what to set", async () => {
    await git_identity(false);
    const folder = path.join(f.home, "fresh");
    await fsp.mkdir(folder);
    const failure = await init_repo(folder).then(
      () => undefined,
      (error: unknown) => error,
    );
    expect(init_error_text(failure)).toBe("git has no user.name or user.email, so it cannot commit. Set both and press Initialise again.");
    expect(await check_repo(folder)).toMatchObject({ ok: false, problem: "No commits yet. A worktree branches from a commit." });
  });

  it("shows any other failure in git's own words", () => {
    expect(init_error_text(new Error("fatal: not a directory"))).toBe("fatal: not a directory");
  });
});
