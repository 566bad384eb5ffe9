import { invoke } from "../bridge/invoke";

/** Facts about the application and the machine, and the one widening of the pages' file access. */

export interface MachineOs {
  name: string;
  version: string;
  arch: string;
}

/**
 * The state root named by VARNOK_HOME, or null when it is unset; answering it admits the
 * directory to the calling window's file scope.
 */
export const varnok_home = () => invoke<string | null>("varnok_home");
/** The running executable, which the agents start as their MCP server. */
export const mcp_server = () => invoke<string>("mcp_server");
/** Admits a directory of the user's (not "/" or the home directory) to the main window's file scope. */
export const allow_dir = (path: string) => invoke<null>("allow_dir", { path });
/** The provider credential variables set in the application's own environment, by name. */
export const billing_env = () => invoke<string[]>("billing_env");
/** The installer the build was packaged for, or null when unpackaged. */
export const bundle_kind = () => invoke<string | null>("bundle_kind");
export const dock_hide = () => invoke<null>("dock_hide");
export const machine_os = () => invoke<MachineOs>("machine_os");
/** Always true: the application itself hosts the agents' terminals. */
export const owns_agents = () => invoke<boolean>("owns_agents");
