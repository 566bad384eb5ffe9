/** The card body the panel's two fields make: the title, then the details a blank line below. */
export function capture_body(title: string, details: string): string {
  const heading = title.trim();
  return details.trim() === "" ? heading : `${heading}\n\n${details}`;
}
