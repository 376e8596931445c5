#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes player/text/hershey_fonts.inc: ripplay's built-in stroked fonts.

When a `|Y` font's .CHR file is not installed, ripplay draws the text with
the Hershey design the BGI font descends from, taken from Debian's
hershey-fonts-data package. Each design is converted here into a table of
glyphs in the BGI fonts' own units. Run this once when the table should
change; the generated file is committed, so builds do not need the package:

    apt-get install hershey-fonts-data
    tools/make_hershey.py > player/text/hershey_fonts.inc

Hershey glyphs are drawn on the same grid as the BGI fonts (a capital is 21
units high, the baseline 9 units below the glyph's centre), so most need no
scaling (see FONTS).
"""
import re
import sys

FONT_DIR = "/usr/share/hershey-fonts"
COPYRIGHT = "/usr/share/doc/hershey-fonts-data/copyright"

# `|Y` font: (.CHR name, Hershey design, capital height, heights of the
# font's top and bottom from the baseline, average advance of a letter or
# digit or None, extra advance), the heights and advances being those of
# the BGI font it stands in for. Most BGI fonts are their Hershey design's
# strokes as they are, each glyph moved left to start at 0 and advancing to
# the design's right edge (plus a little in some fonts): those are copied
# unscaled. The small, European and bold fonts are designs of their own;
# the nearest Hershey design is scaled to their capitals and advances.
FONTS = [
    (1, "TRIP", "rowmant", 21, 24, -7, None, 0),     # triplex: Roman triplex
    (2, "LITT", "rowmans", 6, 7, -2, 5.92, 0),       # small: Roman simplex, small
    (3, "SANS", "rowmand", 21, 25, -7, None, 2),     # sans serif: Roman duplex
    (4, "GOTH", "gothgbt", 21, 25, -7, None, 0),     # gothic: Gothic English triplex
    (5, "SCRI", "scripts", 21, 25, -12, None, 0),    # script: Script simplex
    (6, "SIMP", "rowmans", 21, 28, -7, None, 0),     # simplex: Roman simplex
    (7, "TSCR", "timesib", 21, 24, -7, None, 0),     # triplex script: Italic triplex
    (8, "LCOM", "timesr", 21, 28, -7, None, 2),      # complex: Roman complex
    (9, "EURO", "futural", 42, 45, -10, 29.40, 0),   # European: a tall sans serif
    (10, "BOLD", "futuram", 40, 53, -7, 30.27, 0),   # bold: a large double-stroke sans serif
]

HERSHEY_CAPITAL = 21
HERSHEY_BASELINE = 9  # glyph y of the baseline, y growing downward
FIRST = 32  # the .jhf files hold the 95 printable ASCII characters from space, then a box
COUNT = 95


def read_jhf(path):
    """The glyphs of a .jhf file: a list of (left, right, strokes), each
    stroke a list of (x, y) in the file's coordinates."""
    text = open(path, encoding="ascii").read()
    glyphs = []
    pos = 0
    while pos < len(text):
        if text[pos] in "\r\n":
            pos += 1
            continue
        count = int(text[pos + 5:pos + 8])
        # A glyph's record may be wrapped over several lines.
        body, pos = "", pos + 8
        while len(body) < 2 * count:
            if text[pos] not in "\r\n":
                body += text[pos]
            pos += 1
        left, right = ord(body[0]) - ord("R"), ord(body[1]) - ord("R")
        strokes, stroke = [], []
        for i in range(2, len(body), 2):
            pair = body[i:i + 2]
            if pair == " R":
                strokes.append(stroke)
                stroke = []
            else:
                stroke.append((ord(pair[0]) - ord("R"), ord(pair[1]) - ord("R")))
        strokes.append(stroke)
        strokes = [s for s in strokes if s]
        if right <= left and strokes:
            # A few glyphs come without their bounds (Roman triplex J):
            # their strokes with a small margin stand in.
            xs = [x for s in strokes for x, _ in s]
            left, right = min(xs) - 2, max(xs) + 2
        glyphs.append((left, right, strokes))
    return glyphs


# A glyph is written as a string: its advance, then its points, each as two
# characters (x, y) offset by the table's offset; a space before a point
# lifts the pen. The offset is chosen so that every value is a printable
# character other than the space.


def encode(v, offset):
    c = chr(v + offset)
    # Backslashes and quotes are escaped, and question marks, which could
    # otherwise start a trigraph.
    return "\\" + c if c in "\\\"?" else c


def scaled_glyphs(design, capital, advance, extra):
    """A design's glyphs in the BGI font's units: (advance, strokes)."""
    glyphs = read_jhf(f"{FONT_DIR}/{design}.jhf")[:COUNT]
    # Each glyph starts at its leftmost point (an empty one at its left edge).
    glyphs = [(min([x for s in strokes for x, _ in s], default=left), right, strokes)
              for left, right, strokes in glyphs]
    sy = capital / HERSHEY_CAPITAL
    sx = 1.0
    if advance is not None:
        letters = [g for i, g in enumerate(glyphs) if chr(FIRST + i).isalnum()]
        sx = advance / (sum(r - l + extra for l, r, _ in letters) / len(letters))
    return [(round((right - left + extra) * sx),
             [[(round((x - left) * sx), round((HERSHEY_BASELINE - y) * sy)) for x, y in stroke] for stroke in strokes])
            for left, right, strokes in glyphs]


def glyph_string(glyph, offset):
    width, strokes = glyph
    text = encode(width, offset)
    for stroke in strokes:
        text += " " + "".join(encode(x, offset) + encode(y, offset) for x, y in stroke)
    return text


def licence():
    """The Hershey fonts' licence paragraph from the package's copyright file."""
    text = open(COPYRIGHT, encoding="utf-8").read()
    match = re.search(r"^License: hershey-license\n((?: .*\n)+)", text, re.M)
    if not match:
        sys.exit(f"{COPYRIGHT}: no hershey-license paragraph")
    return [line[1:].replace("\t", "    ").rstrip() for line in match.group(1).splitlines()]


def main():
    out = [
        # The data keeps the Hershey fonts' own notice, which SPDX does not list.
        "// SPDX-License-Identifier: LicenseRef-Hershey",
        "// Generated by tools/make_hershey.py; do not edit.",
        "// The built-in stroked fonts, as .CHR images: the Hershey fonts from",
        f"// Debian's hershey-fonts-data package ({FONT_DIR}/*.jhf),",
        "// copyright 1967 Dr. A. V. Hershey, James Hurt, under this licence",
        f"// ({COPYRIGHT}):",
        "//",
    ]
    out += [("//   " + line).rstrip() for line in licence()]
    out.append("")
    fonts = [(font, name, design, scaled_glyphs(design, capital, advance, extra), top, bottom)
             for font, name, design, capital, top, bottom, advance, extra in FONTS]
    values = [v for *_, glyphs, _, _ in fonts for w, strokes in glyphs for v in [w] + [c for s in strokes for p in s for c in p]]
    offset = 33 - min(values)
    if max(values) + offset > 126:
        sys.exit(f"values from {min(values)} to {max(values)} do not fit the printable characters")
    for v in values:
        if v < -64 or v > 63:
            sys.exit(f"value {v} does not fit seven bits")
    out.append(f"// A glyph: its advance, then its points as (x, y) characters offset by {offset},")
    out.append("// y upward from the baseline; a space lifts the pen before the next point.")
    out.append(f"constexpr int kHersheyOffset = {offset};")
    out.append(f"constexpr int kHersheyFirst = {FIRST};")
    out.append("")
    out.append("constexpr HersheyDesign kHersheyDesigns[] = {")
    for font, name, design, glyphs, top, bottom in fonts:
        out.append(f"    // |Y font {font}: {name}.CHR drawn with Hershey {design}.")
        out.append(f'    {{"{name}", {top}, {bottom}, {{')
        for i, glyph in enumerate(glyphs):
            c = chr(FIRST + i)
            out.append(f'        "{glyph_string(glyph, offset)}",  // {FIRST + i}' + (f" {c}" if c != "\\" else ""))
        out.append("    }},")
    out.append("};")
    print("\n".join(out))


if __name__ == "__main__":
    main()
