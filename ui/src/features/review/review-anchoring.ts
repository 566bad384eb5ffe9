/**
 * The board's seam for an agent's review comment: where it hangs in the card's diff. The diff
 * reader is loaded with the first comment, not with the page.
 */

import type { StateRoot } from "../../store/root";
import { card_worktree_dir } from "../../store/paths";
import type { BoardExtensions } from "../board";

export function review_anchoring(root: StateRoot): Pick<BoardExtensions, "anchor_comment"> {
  return {
    anchor_comment: async (project, card, at) => {
      const repo = project.repos.find((known) => known.name === at.repo);
      if (!repo) return undefined;
      const worktree = await card_worktree_dir(root, { project: project.id, card: card.id, repo: repo.name });
      const { anchor_comment } = await import("./anchor-comment");
      return anchor_comment(card, repo, worktree, at);
    },
  };
}
