/** Composing text for agents: for now, the images pasted into a field and the message that names them. */
export { pasted_message } from "./pasted-images";
export { usePastedImages, type PastedImage, type PastedImages } from "./usePastedImages";
export { AttachmentStrip } from "./AttachmentStrip";
