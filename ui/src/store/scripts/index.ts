import { VARNOK_ASK } from "./varnok-ask";
import { VARNOK_CONFIRM } from "./varnok-confirm";
import { VARNOK_DONE } from "./varnok-done";
import { VARNOK_HOOK } from "./varnok-hook";
import { VARNOK_REPLY } from "./varnok-reply";

/** The helper scripts of the state root's bin directory, by file name. */
export const HOOK_SCRIPT = { name: "varnok-hook", text: VARNOK_HOOK };

/** The four scripts written whenever the agent files are installed, in writing order. */
export const AGENT_SCRIPTS = [
  { name: "varnok-done", text: VARNOK_DONE },
  { name: "varnok-reply", text: VARNOK_REPLY },
  { name: "varnok-ask.py", text: VARNOK_ASK },
  { name: "varnok-confirm.py", text: VARNOK_CONFIRM },
];
