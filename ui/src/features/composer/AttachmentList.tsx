import type { AttachedImage } from "./image-attachments";

export interface AttachmentListProps {
  items: readonly AttachedImage[];
  note: string | undefined;
  drop(item: AttachedImage): void;
}

/** The pasted images with their names and a way to remove each, then the last refusal. */
export function AttachmentList({ items, note, drop }: AttachmentListProps) {
  return (
    <>
      {items.map((item) => (
        <div key={item.path} className="attached">
          <img src={item.url} alt="" />
          <span className="attached-name">{item.name}</span>
          <button type="button" onClick={() => drop(item)}>
            Remove
          </button>
        </div>
      ))}
      {note !== undefined && <div className="attached-note">{note}</div>}
    </>
  );
}
