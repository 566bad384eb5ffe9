#!/usr/bin/env python3
"""The UI import check against small trees: each case a few files and the faults it must report."""
import tempfile
import unittest
from pathlib import Path

from check_ui_imports import circle_faults, import_graph, layer_faults, read_allowed

CASES = [
    ("downward imports pass",
     {"store/a.ts": 'import { b } from "../backend/b";', "backend/b.ts": 'import "../bridge/c";', "bridge/c.ts": ""},
     "", []),
    ("an upward import, a type import included",
     {"store/a.ts": 'import type { F } from "../features/x/index";', "features/x/index.ts": ""},
     "", ["store/a.ts imports features/x/index.ts: store/ lies below features/"]),
    ("a feature's inner file used by another feature",
     {"features/x/a.ts": 'export { y } from "../y/inner";', "features/y/inner.ts": "", "features/y/index.ts": ""},
     "", ["features/x/a.ts imports features/y/inner.ts: another feature is used only through its index.ts"]),
    ("a circle through a multi-line and a lazy import",
     {"ui/a.ts": 'import {\n  b,\n  c,\n} from "./b";', "ui/b.tsx": 'const m = () => import("./a");'},
     "", ["import circle of 2 files: ui/a.ts, ui/b.tsx"]),
    ("an allowed circle passes",
     {"ui/a.ts": 'import "./b";', "ui/b.ts": 'import "./a";'},
     "# still to cut\nui/a.ts\nui/b.ts\n", []),
    ("a circle that grew past its allowed files fails",
     {"ui/a.ts": 'import "./b";', "ui/b.ts": 'import "./c";', "ui/c.ts": 'import "./a";'},
     "ui/a.ts\nui/b.ts\n", ["import circle of 3 files: ui/a.ts, ui/b.ts, ui/c.ts"]),
    ("an allowed circle that is gone must leave the list",
     {"ui/a.ts": 'import "./b";', "ui/b.ts": ""},
     "ui/a.ts\nui/b.ts\n", ["allowed circle lists files no longer in a circle (take them off the list): ui/a.ts, ui/b.ts"]),
]


def faults_of(files, allowed):
    with tempfile.TemporaryDirectory() as folder:
        src = Path(folder).resolve() / "src"
        for name, text in files.items():
            (src / name).parent.mkdir(parents=True, exist_ok=True)
            (src / name).write_text(text)
        allowed_file = Path(folder) / "allowed.txt"
        allowed_file.write_text(allowed)
        graph = import_graph(src)
        return list(layer_faults(src, graph)) + list(circle_faults(src, graph, read_allowed(allowed_file, src)))


class CheckUiImports(unittest.TestCase):
    def test_cases(self):
        for name, files, allowed, expected in CASES:
            with self.subTest(name):
                self.assertEqual(faults_of(files, allowed), expected)


if __name__ == "__main__":
    unittest.main()
