import { ChevronDown, ChevronRight } from "lucide-react";

/** Opens and closes the card's merge rows; one card's rows are open on the board at a time. */
export function MergeStateButton({ open, toggle }: { open: boolean; toggle: () => void }) {
  return (
    <button
      className="expand"
      title={open ? "Collapse merge state" : "Merge state per repo"}
      onClick={(event) => {
        event.stopPropagation();
        toggle();
      }}
    >
      {open ? <ChevronDown size={12} /> : <ChevronRight size={12} />}
    </button>
  );
}
