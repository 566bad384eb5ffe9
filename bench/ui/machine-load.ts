import { availableParallelism, loadavg } from "node:os";

/** The 1, 5 and 15 minute load averages and the cores, printed beside figures taken on a machine that may be shared. */
export function load_average(): string {
  return `load average ${loadavg().map((average) => average.toFixed(1)).join(", ")} on ${availableParallelism()} cores`;
}
