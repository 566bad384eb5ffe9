import type { PastedImages } from "./usePastedImages";

/** The pasted images of a field, each with its preview and a way to take it off, then the last note. */
export function AttachmentStrip({ images }: { images: PastedImages }) {
  if (images.items.length === 0 && !images.note) return null;
  return (
    <div className="attachments">
      {images.items.map((item) => (
        <div className="attached" key={item.path}>
          <img src={item.preview} alt="" />
          <span className="attached-name">{item.name}</span>
          <button type="button" onClick={() => images.drop(item)}>
            Remove
          </button>
        </div>
      ))}
      {images.note && <div className="attached-note">{images.note}</div>}
    </div>
  );
}
