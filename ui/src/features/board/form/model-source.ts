import { createContext } from "react";
import type { AgentKind } from "../../../store/board-types";

/** Where the agent picker learns the models each agent offers and the model each runs by default. */
export interface ModelSource {
  agent_models(agent: AgentKind): Promise<string[]>;
  /** The model the user's own configuration names; none when it names none or cannot be read. */
  default_model(agent: AgentKind): Promise<string | undefined>;
}

/** A page without a source offers no lists and knows no defaults. */
export const ModelSourceContext = createContext<ModelSource>({
  agent_models: async () => [],
  default_model: async () => undefined,
});
