"""The questions the real agents put in their terminal before they go on, which no hook reports:
the fake draws the same words (set apart by cursor moves, as the real screens are) and waits for
Enter, as they do."""
import os

# Cursor one column right: the real agents' screens put it between words instead of a blank.
GAP = "\x1b[1C"


def _gapped(text):
    return text.replace(" ", GAP)


SCREENS = {
    # Claude Code, in a folder it does not trust: before its session starts, so before any hook.
    "trust": ["Accessing workspace:", "", _gapped("Quick safety check: Is this a project you created or one you trust?"),
              "\x1b[36m\u276f 1. " + _gapped("Yes, I trust this folder") + "\x1b[39m", "  2. No, exit", "",
              "Enter to confirm \u00b7 Esc to cancel"],
    # Codex without a sign-in: before its session starts.
    "sign-in": ["Welcome to Codex, OpenAI's command-line coding agent", "", "Choose how you want to use Codex.",
                "\x1b[1m> 1. Sign in with ChatGPT\x1b[22m", "  2. Sign in with Device Code",
                "  3. Sign in another way", "", "Press enter to continue"],
    # Claude Code's offer of auto mode, holding the first turn after its prompt went in.
    "auto-mode": [_gapped("Make auto mode your default permission mode?"), "\u276f Yes, set auto mode as my default",
                  "  No, keep accept edits", "", "Enter to confirm \u00b7 Esc to decline"],
    # A question no one knows by name.
    "question": ["Pick a theme for the terminal:", "> 1. Dark", "  2. Light", "", "Enter to confirm"],
}

# Asked before the session starts; the others in the first turn.
BEFORE_START = ("trust", "sign-in", "question")


def ask(kind, say, records):
    """Draws the question and waits until Enter comes; the bytes read are the agent's input."""
    if kind not in SCREENS:
        say(f"unknown question {kind}")
        return
    for line in SCREENS[kind]:
        say(line)
    records.note(f"asked {kind}")
    while True:
        data = os.read(0, 4096)
        if not data:
            return
        records.input(data)
        if b"\r" in data or b"\n" in data:
            records.note(f"answered {kind}")
            return
