/** A proposal's two sentences: what it does and what follows from it now. */

import type { Proposal } from "./proposal";
import { proposal_consequence, type DescribeContext } from "./proposal-consequence";
import { proposal_what } from "./proposal-what";

export interface Description {
  what: string;
  consequence: string;
}

export function describe_proposal(proposal: Proposal, ctx: DescribeContext): Description {
  return { what: proposal_what(proposal, ctx.board, ctx.project.columns ?? []), consequence: proposal_consequence(proposal, ctx) };
}

/** The answer to an ask, with the proposals still waiting named by id and what they do. */
export function said_text(answer: string, waiting: readonly { id: string; what: string }[]): string {
  if (waiting.length === 0) return answer;
  return `${answer}\n\nWaiting for confirmation: ${waiting.map((item) => `${item.id} (${item.what})`).join(", ")}`;
}
