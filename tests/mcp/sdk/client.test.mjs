// The MCP TypeScript SDK as a real client of `varnok --mcp`: it connects over
// standard input and output, lists each role's tools, calls the tools on
// a fixture state root and checks the event-log lines and proposals they leave.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const varnok = process.env.VARNOK_BIN;
assert.ok(varnok, 'VARNOK_BIN names the executable under test');

let home;
let project;
let events;

before(() => {
  home = mkdtempSync(join(tmpdir(), 'varnok-sdk-'));
  project = join(home, 'projects', 'p1');
  events = join(project, 'events');
  mkdirSync(events, { recursive: true });
  writeFileSync(join(project, 'project.json'), JSON.stringify({
    name: 'P', repos: [{ name: 'api', path: '/r/api' }, { name: 'web', path: '/r/web' }],
  }, null, 2));
  writeFileSync(join(project, 'board.json'), JSON.stringify({
    version: 2,
    selected: 'c7',
    tasks: [
      { id: 'b1', title: 'Backlog item', column: 'backlog', repos: ['api'] },
      { id: 'c7', title: 'The card at work', body: 'Do the work', column: 'development', repos: ['api', 'web'],
        draft: [{ id: 'k1', body: 'rename this' }] },
    ],
  }, null, 2));
});

after(() => rmSync(home, { recursive: true, force: true }));

async function connect(role, task) {
  const env = { HOME: home, VARNOK_HOME: home, VARNOK_PROJECT: project, VARNOK_EVENTS: events };
  if (role) env.VARNOK_ROLE = role;
  if (task) env.VARNOK_TASK = task;
  const client = new Client({ name: 'varnok-sdk-test', version: '1.0.0' });
  await client.connect(new StdioClientTransport({ command: varnok, args: ['--mcp'], env, stderr: 'pipe' }));
  return client;
}

function logLines(name) {
  const path = join(events, `${name}.jsonl`);
  if (!existsSync(path)) return [];
  const text = readFileSync(path, 'utf8');
  assert.ok(text.endsWith('\n'));
  return text.trimEnd().split('\n').map((line) => {
    const parsed = JSON.parse(line);
    assert.deepEqual(Object.keys(parsed), ['at', 'varnok']);
    assert.ok(Number.isInteger(parsed.at));
    return parsed.varnok;
  });
}

function answerOf(result) {
  assert.equal(result.isError, undefined, result.content?.[0]?.text);
  return JSON.parse(result.content[0].text);
}

test('each role lists its tools in order', async () => {
  const expected = {
    '': ['complete', 'reply', 'list_tasks', 'get_task', 'selected_task', 'create_task'],
    assistant: ['list_tasks', 'get_task', 'get_diff', 'get_project', 'create_task', 'add_review_comment',
      'show_task', 'update_task', 'reorder_task', 'move_task', 'delete_task', 'reset_task', 'update_project',
      'add_repo', 'update_repo', 'remove_repo', 'set_action', 'delete_action'],
    action: ['get_task', 'get_diff', 'add_review_comment', 'run_in_window', 'set_task_fields'],
  };
  for (const [role, names] of Object.entries(expected)) {
    const client = await connect(role, 'c7');
    try {
      const { tools } = await client.listTools();
      assert.deepEqual(tools.map((tool) => tool.name), names);
      for (const tool of tools) assert.equal(tool.inputSchema.type, 'object');
      assert.deepEqual(client.getServerVersion(), { name: 'varnok', version: '1' });
      await client.ping();
    } finally {
      await client.close();
    }
  }
});

test("a card's agent reads the board, files, replies and completes", async () => {
  const client = await connect('', 'c7');
  try {
    const listed = answerOf(await client.callTool({ name: 'list_tasks', arguments: {} }));
    assert.equal(listed.count, 2);
    assert.deepEqual(listed.tasks.map((task) => task.id), ['b1', 'c7']);

    const mine = answerOf(await client.callTool({ name: 'get_task', arguments: {} }));
    assert.equal(mine.id, 'c7');
    assert.equal(mine.body, 'Do the work');
    assert.deepEqual(mine.notLanded, ['api', 'web']);

    const selected = answerOf(await client.callTool({ name: 'selected_task', arguments: {} }));
    assert.equal(selected.yours, true);

    const filed = answerOf(await client.callTool({
      name: 'create_task', arguments: { title: 'Found a bug', body: 'In web', repos: ['web'], start: true },
    }));
    assert.match(filed.id, /^[0-9a-f]{8}$/);
    assert.equal(filed.column, 'ready');

    const replied = answerOf(await client.callTool({ name: 'reply', arguments: { comment: 'k1', body: 'Renamed.' } }));
    assert.equal(replied.comment, 'k1');

    const completed = answerOf(await client.callTool({ name: 'complete', arguments: {} }));
    assert.equal(completed.signalled, 'complete');

    assert.deepEqual(logLines('c7'), [
      { type: 'create', id: filed.id, title: 'Found a bug', body: 'In web', repos: ['web'], start: true },
      { type: 'reply', comment: 'k1', body: 'Renamed.' },
      { type: 'complete' },
    ]);

    const refused = await client.callTool({ name: 'move_task', arguments: { tasks: ['c7'], column: 'done' } });
    assert.equal(refused.isError, true);
    assert.equal(refused.content[0].text, 'No such tool.');
  } finally {
    await client.close();
  }
});

test('the assistant files and shows cards in its own log and may not start them', async () => {
  const client = await connect('assistant', 'c7');
  try {
    const filed = answerOf(await client.callTool({ name: 'create_task', arguments: { title: 'Plan', body: 'Steps' } }));
    assert.equal(filed.column, 'backlog');
    const shown = answerOf(await client.callTool({ name: 'show_task', arguments: { id: filed.id } }));
    assert.equal(shown.asked, filed.id);

    const started = await client.callTool({ name: 'create_task', arguments: { title: 'Go', body: 'Now', start: true } });
    assert.equal(started.isError, true);
    assert.match(started.content[0].text, /move_task/);

    const projectView = answerOf(await client.callTool({ name: 'get_project', arguments: {} }));
    assert.deepEqual(projectView.repos.map((repo) => repo.name), ['api', 'web']);
    assert.equal(projectView.maxConcurrent, 3);

    const move = answerOf(await client.callTool({ name: 'move_task', arguments: { tasks: ['b1'], column: 'ready' } }));
    assert.equal(move.status, 'waiting for the human');
    assert.equal(move.asked, 'Move Backlog item to ready.');
    const button = answerOf(await client.callTool({
      name: 'set_action', arguments: { name: 'Test', kind: 'command', command: 'make test PORT=${PORT}',
        params: [{ name: 'PORT', default: 8080 }] },
    }));
    assert.equal(button.asked, 'Add the Test button.');
    const refused = await client.callTool({ name: 'delete_task', arguments: { id: 'c7' } });
    assert.equal(refused.isError, true);
    assert.match(refused.content[0].text, /Only a Backlog card can be deleted\.$/);

    assert.deepEqual(logLines('assistant'), [
      { type: 'create', id: filed.id, title: 'Plan', body: 'Steps', repos: ['api', 'web'], start: false },
      { type: 'show', id: filed.id },
      { type: 'propose', id: move.proposal, tool: 'move_task', args: { tasks: ['b1'], column: 'ready' } },
      { type: 'propose', id: button.proposal, tool: 'set_action',
        args: { action: { kind: 'command', name: 'Test', command: 'make test PORT=${PORT}',
          params: [{ name: 'PORT', default: 8080 }] } } },
    ]);
  } finally {
    await client.close();
  }
});

test('a prompt action reads its own card', async () => {
  const client = await connect('action', 'b1');
  try {
    const card = answerOf(await client.callTool({ name: 'get_task', arguments: {} }));
    assert.equal(card.id, 'b1');
    const wrong = await client.callTool({ name: 'get_task', arguments: { card: 'b1' } });
    assert.equal(wrong.isError, true);
    assert.equal(wrong.content[0].text, 'unknown field `card`, expected `id`');

    const diff = answerOf(await client.callTool({ name: 'get_diff', arguments: { id: 'c7' } }));
    assert.deepEqual(diff, { task: 'b1', repos: { api: { base: null, diff: '', note: 'This card has no worktree in api.' } } });
    const comment = answerOf(await client.callTool({
      name: 'add_review_comment', arguments: { repo: 'api', file: 'a.c', context: 'x();', line: '7', body: 'Why?' },
    }));
    const fields = answerOf(await client.callTool({ name: 'set_task_fields', arguments: { ticket: 'PROJ-2' } }));
    assert.deepEqual(fields.wrote, ['ticket']);
    const window = answerOf(await client.callTool({ name: 'run_in_window', arguments: { command: 'make dev', name: 'dev' } }));
    assert.equal(window.status, 'asked for');
    assert.deepEqual(logLines('b1'), [
      { type: 'comment', id: comment.comment, repo: 'api', file: 'a.c', context: 'x();', line: 7, body: 'Why?' },
      { type: 'fields', ticket: 'PROJ-2' },
      { type: 'window', name: 'dev', command: 'make dev' },
    ]);
  } finally {
    await client.close();
  }
});
