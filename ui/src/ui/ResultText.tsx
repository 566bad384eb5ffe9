/** The marker that opens a result line. */
export const RESULT_MARK = "⎿";

/**
 * A line that may open with the result marker "⎿ ". The bundled fonts have no glyph for it, so
 * the marker's character stays in the text (copied and read as written) but is drawn by its box's
 * own borders: a corner from the line above into the result.
 */
export function ResultText({ text }: { text: string }) {
  if (!text.startsWith(`${RESULT_MARK} `)) return <>{text}</>;
  return (
    <>
      <span className="result-mark">{RESULT_MARK}</span>
      {text.slice(RESULT_MARK.length)}
    </>
  );
}
