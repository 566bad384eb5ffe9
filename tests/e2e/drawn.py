"""Whether a person sees an element of the real app's page: the page tests' own check
(ui/pages-test/drawn-check.js), run through WebDriver on the elements a selector finds."""
import pathlib

_CHECK = (pathlib.Path(__file__).resolve().parents[2] / "ui" / "pages-test" / "drawn-check.js").read_text()

# Null when one of the elements the selector finds (holding the text, when given) is drawn, else why
# the first is not.
DRAWN_SCRIPT = f"return ({_CHECK})(arguments[0], arguments[1]);"
