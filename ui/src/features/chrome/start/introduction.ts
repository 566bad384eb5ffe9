/** What the project assistant says first, on the first project ever: Markdown, five paragraphs. */
export const INTRODUCTION = [
  "I manage this board. Each card has its own coding agent.",
  "Cards move through **Backlog · Ready · Development · Review · Approved · Done**. An agent moves finished work to Review. You control every other move.",
  "**Approved** merges the branch. **Done** removes the worktree.",
  "You can add custom columns and buttons in project settings. I can also create buttons for you.",
  "Tell me what you want done. I’ll add the first card to Backlog.",
].join("\n\n");
