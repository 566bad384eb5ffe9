#!/usr/bin/python3
"""Types TEXT into the focused field with real key presses (XTest), one every GAP_MS, and prints for
each key the milliseconds from its press reaching the X server to the first change of the screen's
pixels in the field's box, as a JSON list.

Usage: timed_key_presses.py TEXT GAP_MS X Y WIDTH HEIGHT  (lower-case letters and spaces). While keys
come faster than the caret blinks, every change in the box is a key's: the caret is shown again at
each key, so it does not blink between them; the first key, typed before the caret knows that, is
not timed.
"""
import json
import sys
import time

from capture_panel import Keys
from interaction import pixels

# A key whose character is not on the screen by then counts as this late.
LONGEST_WAIT_S = 2.0


def press(keys, character):
    keys.chord("space" if character == " " else character)
    return time.monotonic()


def drawn_after(box, before, pressed):
    while True:
        now = time.monotonic()
        if pixels(box) != before or now - pressed > LONGEST_WAIT_S:
            return now - pressed
        time.sleep(0.0005)


def main():
    text, gap = sys.argv[1], int(sys.argv[2]) / 1000
    box = tuple(int(value) for value in sys.argv[3:7])
    keys = Keys()
    press(keys, text[0])
    time.sleep(gap)
    times = []
    for character in text[1:]:
        before = pixels(box)
        pressed = press(keys, character)
        times.append(drawn_after(box, before, pressed) * 1000)
        time.sleep(max(0.0, gap - (time.monotonic() - pressed)))
    print(json.dumps(times))


if __name__ == "__main__":
    main()
