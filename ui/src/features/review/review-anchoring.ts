/** The board's seam for an agent's review comment: where it hangs in the card's diff. */

import type { StateRoot } from "../../store/root";
import { card_worktree_dir } from "../../store/paths";
import type { BoardExtensions } from "../board";
import { anchor_comment } from "./anchor-comment";

export function review_anchoring(root: StateRoot): Pick<BoardExtensions, "anchor_comment"> {
  return {
    anchor_comment: async (project, card, at) => {
      const repo = project.repos.find((known) => known.name === at.repo);
      if (!repo) return undefined;
      const worktree = await card_worktree_dir(root, { project: project.id, card: card.id, repo: repo.name });
      return anchor_comment(card, repo, worktree, at);
    },
  };
}
