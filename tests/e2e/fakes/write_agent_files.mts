/**
 * Writes the files a card's agent reads when it starts, with the user interface's own writers:
 * the helper scripts, mcp.json, the instructions, the hook settings of Claude Code cards and the
 * Codex card home.
 *
 * Usage: node ui/test/run-module.mjs write_agent_files.mts <state root> <varnok executable> <project id> <Codex worktree> <Claude card id>...
 */
import { node_bridge } from "../../../ui/test/node-bridge";
import { install_agent_files, write_codex_card_files, write_hook_settings } from "../../../ui/src/store/agent/install";
import { resolveHome } from "../../../ui/src/store/root";

const [root, executable, project, codex_worktree, ...claude_cards] = process.argv.slice(2);
const bridge = node_bridge(root).install();
bridge.commands.varnok_home = () => root;
bridge.commands.mcp_server = () => executable;
bridge.commands.codex_link_auth = () => null;
bridge.commands.codex_models = () => null;

// Asking for the state root admits it to the file scope, as the shell does.
const state = await resolveHome();
await install_agent_files(state);
for (const card of claude_cards) await write_hook_settings(state, { project, card });
await write_codex_card_files(state, [codex_worktree]);
