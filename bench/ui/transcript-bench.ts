/**
 * Figures of the transcript follower, printed:
 *   - the first read of a 100 MB Claude Code transcript;
 *   - one refresh after the transcript grew by one line (reads only the new bytes).
 * Run from ui/: node test/run-module.mjs ../bench/ui/transcript-bench.ts
 */
import * as fs from "node:fs";
import * as os from "node:os";
import * as path from "node:path";
import { performance } from "node:perf_hooks";
import { read_claude_line } from "../../ui/src/features/transcript/claude-reader";
import { TranscriptFollower } from "../../ui/src/features/transcript/follow-transcript";
import type { TranscriptState } from "../../ui/src/features/transcript/transcript-model";
import { node_bridge } from "../../ui/test/node-bridge";

const RUNS = 25;
const SIZE = 100 * 1024 * 1024;

function summary(times: number[]): string {
  const sorted = [...times].sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(2)} ms, max ${sorted[sorted.length - 1].toFixed(2)} ms over ${times.length} runs`;
}

/** A turn's worth of lines: a prompt, prose with a tool call, its result. */
function turn(i: number): string {
  const cwd = "/home/u/.varnok/projects/p1/work/c1/api";
  const lines = [
    { type: "user", cwd, message: { role: "user", content: `Step ${i}: make the importer handle long names.` } },
    {
      type: "assistant",
      cwd,
      message: {
        id: `msg_${i}`,
        model: "claude-opus-4-7",
        content: [
          { type: "text", text: `I'll read the importer again (pass ${i}).` },
          { type: "tool_use", id: `toolu_${i}`, name: "Read", input: { file_path: `${cwd}/src/importer_${i % 50}.ts` } },
        ],
        usage: { input_tokens: 12, output_tokens: 80, cache_read_input_tokens: 40_000, cache_creation_input_tokens: 600 },
      },
    },
    { type: "user", cwd, message: { role: "user", content: [{ type: "tool_result", tool_use_id: `toolu_${i}`, content: "x".repeat(800) }] } },
  ];
  return lines.map((line) => JSON.stringify(line) + "\n").join("");
}

async function main(): Promise<void> {
  const home = fs.mkdtempSync(path.join(process.env.VARNOK_BENCH_DIR ?? os.tmpdir(), "varnok-bench-"));
  try {
    const bridge = node_bridge(home).install();
    const file = path.join(home, ".claude", "projects", "-bench", "session.jsonl");
    fs.mkdirSync(path.dirname(file), { recursive: true });
    const fd = fs.openSync(file, "w");
    let size = 0;
    let turns = 0;
    while (size < SIZE) {
      const text = Array.from({ length: 200 }, () => turn(turns++)).join("");
      fs.writeSync(fd, text);
      size += Buffer.byteLength(text);
    }
    fs.closeSync(fd);

    let state: TranscriptState | undefined;
    const follower = new TranscriptFollower(file, read_claude_line, (next) => (state = next));
    let start = performance.now();
    await follower.refresh();
    const first = performance.now() - start;
    const rows = state?.entries.length ?? 0;

    const times: number[] = [];
    let bytes_read = 0;
    for (let i = 0; i < RUNS; i++) {
      const line = JSON.stringify({ type: "user", message: { role: "user", content: `One more line ${i}.` } }) + "\n";
      fs.appendFileSync(file, line);
      const mark = bridge.calls.length;
      start = performance.now();
      await follower.refresh();
      times.push(performance.now() - start);
      bytes_read = bridge.calls.slice(mark).filter((call) => call.cmd === "plugin:fs|read").reduce((sum, call) => sum + (call.args.len as number), 0);
      if (bytes_read !== Buffer.byteLength(line)) throw new Error(`read ${bytes_read} bytes for a ${Buffer.byteLength(line)}-byte line`);
    }
    if ((state?.entries.length ?? 0) !== rows + RUNS) throw new Error("a refresh lost a row");
    console.log(`follow_transcript, transcript of ${(size / 1024 / 1024).toFixed(1)} MB (${turns} turns, ${rows} rows):`);
    console.log(`  first read (the whole file once): ${first.toFixed(0)} ms`);
    console.log(`  one refresh after one appended line (${bytes_read} bytes read): ${summary(times)}  [limit 5 ms]`);
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
