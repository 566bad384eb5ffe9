/** A count with its noun: "1 card", "2 cards", "0 cards". */
export function plural(n: number, noun: string): string {
  return `${n} ${noun}${n === 1 ? "" : "s"}`;
}
