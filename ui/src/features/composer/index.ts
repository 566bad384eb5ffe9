/** The composer under a card's session, and the pasted images that every composing field uses. */
export { Composer, type ComposerProps } from "./Composer";
export { ImageAttachments, type AttachedImage, type AttachmentsSnapshot, type PasteEvent } from "./image-attachments";
export { usePastedImages, type PastedImages } from "./usePastedImages";
export { AttachmentList, AttachmentList as AttachmentStrip, type AttachmentListProps } from "./AttachmentList";
export { strip_pasted_lines } from "./pasted-names";
export { history_walk, leave_walk, NOT_WALKING, type WalkState } from "./history-walk";
