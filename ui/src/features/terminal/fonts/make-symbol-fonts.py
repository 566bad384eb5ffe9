#!/usr/bin/python3
"""Makes the terminal's symbol fonts: the glyphs of agent-symbols.json that the page's JetBrains
Mono (the @fontsource files, Latin, Greek and Cyrillic only) lacks, cut from Debian's fonts.

Each symbol comes from the first source that has it: JetBrains Mono itself (its box drawing and
blocks fill the same cell as its letters, so lines join from row to row), then DejaVu Sans Mono
(drawn for the same 0.6 em cell), then the Noto symbol fonts, merged into one file. Run it again
after changing the table; it fails on a symbol no source has.

    apt-get install fonttools python3-brotli fonts-jetbrains-mono fonts-dejavu-core fonts-noto-core
    ui/src/features/terminal/fonts/make-symbol-fonts.py
"""

import json
from pathlib import Path

from fontTools import subset
from fontTools.merge import Merger
from fontTools.ttLib import TTFont

HERE = Path(__file__).resolve().parent
PAGE_FONT = HERE.parents[3] / "node_modules/@fontsource/jetbrains-mono/files"
PAGE_SUBSETS = ["latin", "latin-ext", "cyrillic", "cyrillic-ext", "greek", "vietnamese"]
TRUETYPE = Path("/usr/share/fonts/truetype")

# Output file -> the fonts it is cut from, in the order they are asked for a symbol.
SOURCES = {
    "jetbrains-mono-symbols.woff2": [TRUETYPE / "jetbrains-mono/JetBrainsMono-Regular.ttf"],
    "dejavu-sans-mono-symbols.woff2": [TRUETYPE / "dejavu/DejaVuSansMono.ttf"],
    "noto-symbols.woff2": [
        TRUETYPE / "noto/NotoSansSymbols2-Regular.ttf",
        TRUETYPE / "noto/NotoSansSymbols-Regular.ttf",
        TRUETYPE / "noto/NotoSansMath-Regular.ttf",
    ],
}


def code_points(font_path):
    return set(TTFont(font_path).getBestCmap())


def cut(font_path, points):
    """The font with only the glyphs of `points`, no layout features or hinting, names and licence kept."""
    options = subset.Options()
    options.layout_features = []
    options.hinting = False
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 13, 14]
    font = TTFont(font_path)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=points)
    subsetter.subset(font)
    return font


def main():
    table = json.loads((HERE / "agent-symbols.json").read_text())
    wanted = {ord(symbol) for symbols in table.values() for symbol in symbols}
    for name in PAGE_SUBSETS:
        wanted -= code_points(PAGE_FONT / f"jetbrains-mono-{name}-400-normal.woff2")

    for output, fonts in SOURCES.items():
        parts = []
        for font_path in fonts:
            found = wanted & code_points(font_path)
            wanted -= found
            if found:
                part = HERE / f"{output}.part{len(parts)}.ttf"
                cut(font_path, found).save(part)
                parts.append(part)
        font = TTFont(parts[0]) if len(parts) == 1 else Merger().merge([str(part) for part in parts])
        font.flavor = "woff2"
        font.save(HERE / output)
        for part in parts:
            part.unlink()
        print(f"{output}: {(HERE / output).stat().st_size} bytes")

    if wanted:
        raise SystemExit("no source has " + " ".join(f"U+{point:04X} {chr(point)}" for point in sorted(wanted)))


if __name__ == "__main__":
    main()
