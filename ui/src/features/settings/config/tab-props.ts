import type { ConfigDraft } from "./draft";
import type { SheetFacts } from "./sheet-facts";

/** What every tab of the sheet receives: the working copy, what follows from it, and the way to edit it. */
export interface TabProps {
  draft: ConfigDraft;
  facts: SheetFacts;
  change: (edit: (draft: ConfigDraft) => ConfigDraft) => void;
}
