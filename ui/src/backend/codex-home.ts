import { invoke } from "../bridge/invoke";

/** The Codex homes the application keeps: the cards', the prompt actions' and each project assistant's. */
export type CodexHome = "card" | "action" | "assistant";

/** Makes the user's Codex sign-in available in one of the homes; `project` names the assistant's project (null for the others). */
export const codex_link_auth = (home: CodexHome, project: string | null) => invoke<null>("codex_link_auth", { home, project });
/** The text Codex prints for its model list, or null when that failed. */
export const codex_models = () => invoke<string | null>("codex_models");
