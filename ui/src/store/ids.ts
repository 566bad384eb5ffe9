/** Project, card, comment and ask ids: the first eight characters of a random UUID. */
export function new_id(): string {
  return crypto.randomUUID().slice(0, 8);
}
