/** Composing text for agents: the composer under a card's session, and the images pasted into any composing field. */
export { Composer, type ComposerProps } from "./Composer";
export { with_reference, type CardReference } from "./card-reference";
export { pasted_message } from "./pasted-images";
export { ImageAttachments, type AttachmentsSnapshot, type PasteEvent } from "./image-attachments";
export { usePastedImages, type PastedImage, type PastedImages } from "./usePastedImages";
export { AttachmentStrip } from "./AttachmentStrip";
export { history_walk, leave_walk, NOT_WALKING, type WalkState } from "./history-walk";
