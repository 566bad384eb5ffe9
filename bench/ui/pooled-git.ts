/**
 * Git served to a benchmark as the app serves it: through pooled-git.py, which starts each
 * command with posix_spawn from a pool's worker. Node's own spawn forks the whole Node process
 * and holds up its event loop until git has started, so commands asked for at once start one
 * after another there, which the app's runner pool does not do.
 */
import { spawn } from "node:child_process";
import * as path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

export interface GitAnswer {
  code: number | null;
  stdout: string;
  stderr: string;
}

export interface PooledGit {
  run(dir: string, args: string[]): Promise<GitAnswer>;
  stop(): void;
}

export function pooled_git(): PooledGit {
  const script = path.join(path.dirname(fileURLToPath(import.meta.url)), "pooled-git.py");
  const pool = spawn("python3", [script], { stdio: ["pipe", "pipe", "inherit"] });
  const waiting = new Map<number, (answer: GitAnswer) => void>();
  let next = 0;
  createInterface({ input: pool.stdout }).on("line", (line) => {
    const { id, ...answer } = JSON.parse(line) as GitAnswer & { id: number };
    waiting.get(id)?.(answer);
    waiting.delete(id);
  });
  return {
    run: (dir, args) =>
      new Promise((resolve) => {
        const id = next++;
        waiting.set(id, resolve);
        pool.stdin.write(`${JSON.stringify({ id, dir, args })}\n`);
      }),
    stop: () => pool.stdin.end(),
  };
}
