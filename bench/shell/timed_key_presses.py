#!/usr/bin/python3
"""Types TEXT with real key presses (XTest), one every GAP_MS, and prints when each reached the X server.

Usage: timed_key_presses.py TEXT GAP_MS  (lower-case letters and spaces); prints a JSON list of
wall-clock milliseconds, one per key, taken as the press was flushed to the server.
"""
import json
import sys
import time

from capture_panel import Keys


def main():
    text, gap = sys.argv[1], int(sys.argv[2]) / 1000
    keys = Keys()
    sent = []
    for character in text:
        sent.append(time.time() * 1000)
        keys.chord("space" if character == " " else character)
        time.sleep(gap)
    print(json.dumps(sent))


if __name__ == "__main__":
    main()
