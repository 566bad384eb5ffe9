#!/usr/bin/env python3
"""Checks that every include under src/ points down the layers that src/CMakeLists.txt describes.

Usage: check_layers.py SRC_DIR. Prints each include that points up or sideways and exits 1 when
there is one.
"""
import re
import sys
from pathlib import Path

# Each part of the program and the parts its files may include. A part is named by its folder
# below src/; the first prefix that matches a file's path decides its part.
GROUND = {"base", "platform"}
HOST = GROUND | {"host/env", "host/event_emitter", "host/agents"}
BELOW_CORE = HOST | {"host/sessions", "host/processes", "context", "page_access"}
ALLOWED = {
    "base": {"base"},
    "platform": GROUND,
    "host/env": GROUND | {"host/env"},
    "host/event_emitter": GROUND | {"host/event_emitter"},
    "host/agents": HOST,
    # The terminal sessions and the agent processes share only what lies in host/agents.
    "host/sessions": HOST | {"host/sessions"},
    "host/processes": HOST | {"host/processes"},
    "context": {"base", "context"},
    "page_access": GROUND | {"context", "page_access"},
    "core": BELOW_CORE | {"core"},
    # A command module uses the core and what lies below it, never another module.
    "commands/app": BELOW_CORE | {"core", "commands/app"},
    "commands/desktop": BELOW_CORE | {"core", "commands/desktop"},
    "commands/facilities": BELOW_CORE | {"core", "commands/facilities"},
    "commands/processes": BELOW_CORE | {"core", "commands/processes"},
    "commands/sessions": BELOW_CORE | {"core", "commands/sessions"},
    # The updater speaks to the HTTPS transfer's process, never loads its library.
    "desktop": BELOW_CORE | {"core", "desktop", "transfer/protocol"},
    "assembly": BELOW_CORE | {"core", "commands", "desktop", "assembly"},
    # The MCP server stands apart from the desktop program.
    "mcp": GROUND | {"host/env", "mcp"},
    # The HTTPS transfer runs in a process of its own: only main.cpp loads it, by its protocol.
    "transfer/protocol": set(),
    "transfer": GROUND | {"transfer"},
    "main.cpp": GROUND | {"mcp", "transfer/protocol"},
}
PARTS = sorted((part for parts in ALLOWED.values() for part in parts | set(ALLOWED)), key=len, reverse=True)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def part_of(path):
    """The part a path below src/ belongs to, or None."""
    for part in PARTS:
        if path == part or path.startswith(part + "/") or path.startswith(part + "."):
            return part
    return None


def violations(src):
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".cpp", ".hpp"):
            continue
        path = file.relative_to(src).as_posix()
        own = part_of(path)
        if own is None:
            yield f"{path}: belongs to no layer"
            continue
        for included in INCLUDE.findall(file.read_text(encoding="utf-8")):
            target = part_of(included)
            if target is None or not any(target == allowed or target.startswith(allowed + "/")
                                         for allowed in ALLOWED[own]):
                yield f"{path} includes {included}: {own} may not include {target or 'that'}"


def main():
    found = list(violations(Path(sys.argv[1])))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
