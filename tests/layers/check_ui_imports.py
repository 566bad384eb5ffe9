#!/usr/bin/env python3
"""Checks the imports of the pages' code under ui/src against its layers.

Usage: check_ui_imports.py UI_SRC_DIR ALLOWED_CIRCLES_FILE

- Layers point down: bridge, backend, store, ui, features, then the page roots main/ and panel/.
  A file imports from its own layer or one below.
- A feature uses another feature only through that feature's index.ts; page roots likewise.
- No import circle, type imports and lazy imports included, beyond the allowed circles. An allowed
  circle whose files no longer form one must leave the list, so the list only shrinks.

Prints each fault and exits 1 when there is one.
"""
import re
import sys
from pathlib import Path

LAYERS = {"bridge": 0, "backend": 1, "store": 2, "ui": 3, "features": 4, "main": 5, "panel": 5}
SOURCE_SUFFIXES = (".ts", ".tsx")
IMPORT = re.compile(
    r"""(?:^|[;\n])\s*(?:import|export)\s+[^;'"]*?\s*from\s*["']([^"']+)["']"""  # import x from "y"
    r"""|(?:^|[;\n])\s*import\s*["']([^"']+)["']"""  # import "y"
    r"""|\bimport\(\s*["']([^"']+)["']\s*\)""",  # import("y")
    re.S)


def source_files(src):
    return sorted(p for p in src.rglob("*") if p.suffix in SOURCE_SUFFIXES and p.is_file())


def resolve(importer, spec):
    """The source file a relative import names, or None for packages and non-code files."""
    if not spec.startswith("."):
        return None
    base = importer.parent / spec
    for candidate in (base, base.with_name(base.name + ".ts"), base.with_name(base.name + ".tsx"),
                      base / "index.ts", base / "index.tsx"):
        if candidate.suffix in SOURCE_SUFFIXES and candidate.is_file():
            return candidate.resolve()
    return None


def import_graph(src):
    graph = {}
    for file in source_files(src):
        text = file.read_text(encoding="utf-8")
        specs = (next(group for group in match.groups() if group) for match in IMPORT.finditer(text))
        graph[file.resolve()] = {target for spec in specs if (target := resolve(file, spec))}
    return graph


def layer_faults(src, graph):
    for importer, targets in graph.items():
        own = importer.relative_to(src).parts
        for target in sorted(targets):
            other = target.relative_to(src).parts
            name = f"{'/'.join(own)} imports {'/'.join(other)}"
            if own[0] not in LAYERS or other[0] not in LAYERS:
                yield f"{name}: {(own if own[0] not in LAYERS else other)[0]}/ is no layer"
            elif LAYERS[other[0]] > LAYERS[own[0]]:
                yield f"{name}: {own[0]}/ lies below {other[0]}/"
            elif other[0] == "features" and own[:2] != other[:2] and other[2:] not in (("index.ts",), ("index.tsx",)):
                yield f"{name}: another feature is used only through its index.ts"


def circles(graph):
    """The strongly connected groups of more than one file (Tarjan's algorithm, without recursion)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    for root in graph:
        if root in index:
            continue
        work = [(root, iter(sorted(graph[root])))]
        index[root] = low[root] = len(index)
        stack.append(root)
        on_stack.add(root)
        while work:
            node, targets = work[-1]
            target = next(targets, None)
            if target is not None:
                if target not in index:
                    index[target] = low[target] = len(index)
                    stack.append(target)
                    on_stack.add(target)
                    work.append((target, iter(sorted(graph[target]))))
                elif target in on_stack:
                    low[node] = min(low[node], index[target])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = set()
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.add(member)
                    if member == node:
                        break
                if len(group) > 1:
                    found.append(group)
    return found


def read_allowed(path, src):
    """The allowed circles: groups of paths below ui/src, separated by blank lines; '#' starts a comment."""
    groups, group = [], set()
    for line in path.read_text(encoding="utf-8").splitlines() + [""]:
        line = line.split("#", 1)[0].strip()
        if line:
            group.add((src / line).resolve())
        elif group:
            groups.append(group)
            group = set()
    return groups


def circle_faults(src, graph, allowed):
    found = circles(graph)
    shown = lambda files: ", ".join(sorted(f.relative_to(src).as_posix() for f in files))
    for group in found:
        if not any(group <= permitted for permitted in allowed):
            yield f"import circle of {len(group)} files: {shown(group)}"
    in_circles = set().union(*found) if found else set()
    for permitted in allowed:
        gone = permitted - in_circles
        if gone:
            yield f"allowed circle lists files no longer in a circle (take them off the list): {shown(gone)}"


def main():
    src = Path(sys.argv[1]).resolve()
    graph = import_graph(src)
    faults = list(layer_faults(src, graph)) + list(circle_faults(src, graph, read_allowed(Path(sys.argv[2]), src)))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
