/**
 * Card ids name files and folders (events/<id>.jsonl, hooks/<id>.json, reviews/<id>, work/<id>)
 * and sessions, so an id from outside is checked against this form before any of them is built.
 */
const CARD_ID = /^[0-9a-f]{8}$/;

export function is_card_id(text: unknown): text is string {
  return typeof text === "string" && CARD_ID.test(text);
}
