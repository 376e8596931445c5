#!/usr/bin/env python3
"""Writes player/hershey_fonts.inc: ripplay's built-in stroked fonts.

When a `|Y` font's .CHR file is not installed, ripplay draws the text with
the Hershey design the BGI font descends from, taken from Debian's
hershey-fonts-data package. Each design is converted here into a table of
glyphs in the BGI fonts' own units. Run this once when the table should
change; the generated file is committed, so builds do not need the package:

    apt-get install hershey-fonts-data
    tools/make_hershey.py > player/hershey_fonts.inc

Hershey glyphs are drawn on the same grid as the BGI fonts (a capital is 21
units high, the baseline 9 units below the glyph's centre), so most need no
scaling; the small, European and bold fonts are scaled to their capitals'
heights, and every font's widths to the BGI font's average advance.
"""
import re
import sys

FONT_DIR = "/usr/share/hershey-fonts"
COPYRIGHT = "/usr/share/doc/hershey-fonts-data/copyright"

# `|Y` font: (.CHR name, Hershey design, capital height, heights of the
# font's top and bottom from the baseline, average advance of a letter or
# digit), the heights and advances being those of the BGI font it stands in
# for.
FONTS = [
    (1, "TRIP", "rowmant", 21, 24, -7, 18.65),    # triplex: Roman triplex
    (2, "LITT", "rowmans", 6, 7, -2, 5.92),       # small: Roman simplex, small
    (3, "SANS", "rowmand", 21, 25, -7, 18.27),    # sans serif: Roman duplex
    (4, "GOTH", "gothiceng", 21, 25, -7, 18.55),  # gothic: Gothic English
    (5, "SCRI", "scripts", 21, 25, -12, 18.42),   # script: Script simplex
    (6, "SIMP", "futural", 21, 28, -7, 16.42),    # simplex: Roman simplex (Futura light)
    (7, "TSCR", "timesib", 21, 24, -7, 20.23),    # triplex script: Italic triplex
    (8, "LCOM", "timesr", 21, 28, -7, 21.05),     # complex: Roman complex
    (9, "EURO", "futural", 42, 45, -10, 29.40),   # European: a tall simplex
    (10, "BOLD", "futuram", 40, 53, -7, 30.27),   # bold: Roman duplex (Futura medium), large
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
# characters (x, y) offset by OFFSET; a space before a point lifts the pen.
OFFSET = ord("L")
LOWEST, HIGHEST = 33 - OFFSET, 126 - OFFSET


def encode(v):
    if not LOWEST <= v <= HIGHEST:
        sys.exit(f"coordinate {v} does not fit {LOWEST} to {HIGHEST}")
    c = chr(v + OFFSET)
    return "\\" + c if c in "\\\"" else c


def glyph_strings(design, capital, advance):
    """The C string literals of a design's glyphs, scaled to the BGI font."""
    glyphs = read_jhf(f"{FONT_DIR}/{design}.jhf")[:COUNT]
    sy = capital / HERSHEY_CAPITAL
    letters = [g for i, g in enumerate(glyphs) if chr(FIRST + i).isalnum()]
    sx = advance / (sum(r - l for l, r, _ in letters) / len(letters))
    out = []
    for left, right, strokes in glyphs:
        text = encode(round((right - left) * sx))
        for stroke in strokes:
            text += " "
            for x, y in stroke:
                text += encode(round((x - left) * sx)) + encode(round((HERSHEY_BASELINE - y) * sy))
        out.append(text)
    return out


def licence():
    """The Hershey fonts' licence paragraph from the package's copyright file."""
    text = open(COPYRIGHT, encoding="utf-8").read()
    match = re.search(r"^License: hershey-license\n((?: .*\n)+)", text, re.M)
    if not match:
        sys.exit(f"{COPYRIGHT}: no hershey-license paragraph")
    return [line[1:].replace("\t", "    ").rstrip() for line in match.group(1).splitlines()]


def main():
    out = [
        "// Generated by tools/make_hershey.py; do not edit.",
        "// The built-in stroked fonts, as .CHR images: the Hershey fonts from",
        f"// Debian's hershey-fonts-data package ({FONT_DIR}/*.jhf),",
        "// copyright 1967 Dr. A. V. Hershey, James Hurt, under this licence",
        f"// ({COPYRIGHT}):",
        "//",
    ]
    out += [("//   " + line).rstrip() for line in licence()]
    out.append("")
    out.append(f"// A glyph: its advance, then its points as (x, y) characters offset by '{chr(OFFSET)}',")
    out.append("// y upward from the baseline; a space lifts the pen before the next point.")
    out.append(f"constexpr int kHersheyOffset = '{chr(OFFSET)}';")
    out.append(f"constexpr int kHersheyFirst = {FIRST};")
    out.append("")
    out.append("constexpr HersheyDesign kHersheyDesigns[] = {")
    for font, name, design, capital, top, bottom, advance in FONTS:
        out.append(f"    // |Y font {font}: {name}.CHR drawn with Hershey {design}.")
        out.append(f'    {{"{name}", {top}, {bottom}, {{')
        for i, text in enumerate(glyph_strings(design, capital, advance)):
            c = chr(FIRST + i)
            out.append(f'        "{text}",  // {FIRST + i}' + (f" {c}" if c != "\\" else ""))
        out.append("    }},")
    out.append("};")
    print("\n".join(out))


if __name__ == "__main__":
    main()
