import VARNOK_ASK from "./varnok-ask.py?raw";
import VARNOK_CONFIRM from "./varnok-confirm.py?raw";
import VARNOK_DONE from "./varnok-done.sh?raw";
import VARNOK_HOOK from "./varnok-hook.sh?raw";
import VARNOK_REPLY from "./varnok-reply.sh?raw";

/**
 * The helper scripts of the state root's bin directory, by their installed names. The build
 * gives each its shared lines (see vite-plugins/helper-scripts.ts), so each runs alone.
 */
export interface HelperScript {
  name: string;
  text: string;
}

/** Run by every agent hook with the card id; stores the hook payload as one line of the card's log. */
export const HOOK_SCRIPT: HelperScript = { name: "varnok-hook", text: VARNOK_HOOK };

/** The four scripts written whenever the agent files are installed, in writing order. */
export const AGENT_SCRIPTS: HelperScript[] = [
  { name: "varnok-done", text: VARNOK_DONE },
  { name: "varnok-reply", text: VARNOK_REPLY },
  { name: "varnok-ask.py", text: VARNOK_ASK },
  { name: "varnok-confirm.py", text: VARNOK_CONFIRM },
];
