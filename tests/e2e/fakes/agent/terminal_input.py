"""The agent's prompt box: bytes from the terminal become submitted prompts. A paste arrives
between the bracketed-paste markers and is taken whole; a carriage return (or line feed)
outside a paste submits; Ctrl+U clears the box."""
import os
import termios
import tty

PASTE_START = b"\x1b[200~"
PASTE_END = b"\x1b[201~"
CLEAR_LINE = b"\x15"
SUBMIT = (b"\r", b"\n")


class PromptBox:
    def __init__(self):
        self._pending = b""
        self._text = b""
        self._pasting = False

    def feed(self, data):
        """Answers the prompts that this input submitted."""
        self._pending += data
        submitted = []
        while self._pending:
            if not self._step(submitted):
                break
        return submitted

    def _step(self, submitted):
        """Consumes one piece of the pending input; False when it needs more bytes."""
        marker = PASTE_END if self._pasting else PASTE_START
        if self._pending.startswith(marker):
            self._pasting = not self._pasting
            self._pending = self._pending[len(marker):]
            return True
        if marker.startswith(self._pending):
            return False  # a marker cut in two by the read
        byte, self._pending = self._pending[:1], self._pending[1:]
        if self._pasting:
            self._text += b"\n" if byte == b"\r" else byte
        elif byte in SUBMIT:
            if self._text.strip():
                submitted.append(self._text.decode("utf-8", "replace"))
            self._text = b""
        elif byte == CLEAR_LINE:
            self._text = b""
        elif byte >= b" ":
            self._text += byte
        return True


def enter_raw_mode(fd):
    """Raw mode, as an interactive agent puts its terminal in; answers the mode to restore."""
    if not os.isatty(fd):
        return None
    saved = termios.tcgetattr(fd)
    tty.setraw(fd)
    return saved


def restore_mode(fd, saved):
    if saved is not None:
        try:
            termios.tcsetattr(fd, termios.TCSANOW, saved)
        except termios.error:
            pass
