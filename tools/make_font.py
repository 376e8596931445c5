#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a bitmap font table for the player (player/text/font8x8.inc and kin).

The table holds the 256 characters of the PC's code page 437, each as
HEIGHT rows of eight pixels (most significant bit leftmost), in the order of
the code page. Two kinds of source are read:

- TrueType fonts drawn on a pixel grid (Debian's fonts-pc, fonts-pc-extra:
  /usr/share/fonts/pc/Px_*.ttf), whose outlines are unions of whole pixel
  squares: each pixel is set when its centre lies inside the outline. Glyphs
  are found by the Unicode value of each code page 437 character.
- PSF console fonts, version 1 or 2 (Debian's console-data, kbd:
  /usr/share/consolefonts), gzipped or not: by their Unicode table when they
  have one, else by position.

Glyphs given with --glyphs (a file that tools/measure_glyphs.py writes, of
glyphs measured from screenshots of the terminal or from a terminal's
picture of a scene) take the place of the font's, each with a comment
saying where it was seen; of several files, the first that has a character
gives it.

Run this when a font should change; the generated tables are committed, so
builds do not need the packages. The player's two tables are written with
their fonts' origin and licence in their headers (TABLES below); the 8 x 8
table takes the glyphs of tools/font8x8_terminal.txt, then those of
tools/font8x8_syncterm.txt:

    apt-get install fonts-pc fonts-pc-extra
    tools/make_font.py 8x8 > player/text/font8x8.inc
    tools/make_font.py 8x14 > player/text/font8x14.inc

Any other font is written with --size, an SPDX licence identifier for its
data (--license) and the lines of its header (--note, once a line):

    tools/make_font.py --size 8x8 --license ID --note "..." [--glyphs FILE]... FONT
"""
import os
import argparse
import gzip
import re
import struct
import sys

PACK = ("The Ultimate Oldschool PC Font Pack,\n"
        "(c) 2015-2016 VileR, https://int10h.org/oldschool-pc-fonts/), licensed under\n"
        "Creative Commons Attribution-ShareAlike 4.0 International\n"
        "(https://creativecommons.org/licenses/by-sa/4.0/).")

HERE = os.path.dirname(os.path.abspath(__file__))

# The player's tables: font file, cell size, licence of the data, header,
# and the files of glyphs that replace the font's, [(whose, path)], the
# first file that has a character giving it.
TABLES = {
    "8x8": ("/usr/share/fonts/pc/Px_PhoenixEGA_8x8.ttf", "8x8", "CC-BY-SA-4.0",
            "Px PhoenixEGA 8x8 from Debian's fonts-pc-extra (" + PACK + " Its glyphs are the bitmaps of the\n"
            "Phoenix EGA BIOS's 8 x 8 code page 437 ROM font. Each character takes the best evidence\n"
            "there is of the 8 x 8 text that 1.54 terminals draw: first the terminal's own glyphs\n"
            "where its screenshots show them, measured from the screenshots by tools/measure_glyphs.py\n"
            "(tools/font8x8_terminal.txt); then, for every other code a text command can hold, the\n"
            "glyphs of SyncTERM 1.10a, a RIP terminal that agrees with every glyph the screenshots\n"
            "show, measured by the same tool from its picture of a scene of every character\n"
            "(tools/font8x8_scene.rip, tools/font8x8_syncterm.txt). Each such line says where its\n"
            "glyph was seen. The five codes a text command cannot hold (0, 10, 13, 26, 27) are the\n"
            "font's, converted without change.",
            [("the terminal's", os.path.join(HERE, "font8x8_terminal.txt")),
             (None, os.path.join(HERE, "font8x8_syncterm.txt"))]),
    "8x14": ("/usr/share/fonts/pc/Px_IBM_EGA8.ttf", "8x14", "CC-BY-SA-4.0",
             "Px IBM EGA8 (8 x 14) from Debian's fonts-pc (" + PACK + " Its glyphs are the bitmaps of the\n"
             "IBM EGA's 8 x 14 code page 437 ROM font, the font of the text window's 25-row modes.\n"
             "Converted without change.", []),
}

# The characters that code page 437 shows for its control codes.
CONTROL_GLYPHS = (
    "\u0000\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B\u263C"
    "\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F\u2194\u25B2\u25BC"
)


def cp437_unicode(code):
    """The Unicode value of code page 437's character `code`."""
    if code < 0x20:
        return ord(CONTROL_GLYPHS[code])
    if code == 0x7F:
        return 0x2302
    return ord(bytes([code]).decode("cp437"))


def fail(message):
    sys.exit("make_font.py: " + message)


class TrueType:
    """The glyph outlines of a TrueType font, enough for pixel-grid fonts."""

    def __init__(self, data):
        self.data = data
        if len(data) < 12:
            fail("not a TrueType font")
        count = struct.unpack(">H", data[4:6])[0]
        self.tables = {}
        for i in range(count):
            tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
            if offset + length > len(data):
                fail(f"table {tag!r} lies outside the file")
            self.tables[tag.decode("latin1")] = data[offset:offset + length]
        for name in ("head", "hhea", "hmtx", "cmap", "loca", "glyf"):
            if name not in self.tables:
                fail(f"no {name} table")
        self.long_loca = struct.unpack(">h", self.tables["head"][50:52])[0] == 1
        self.ascent, self.descent = struct.unpack(">hh", self.tables["hhea"][4:8])
        self.advance = struct.unpack(">H", self.tables["hmtx"][0:2])[0]
        self.cmap = self._cmap()

    def _cmap(self):
        c = self.tables["cmap"]
        chosen = None
        for i in range(struct.unpack(">H", c[2:4])[0]):
            platform, encoding, offset = struct.unpack(">HHI", c[4 + 8 * i:12 + 8 * i])
            if struct.unpack(">H", c[offset:offset + 2])[0] == 4 and (platform, encoding) in ((3, 1), (0, 3), (0, 4)):
                chosen = offset
        if chosen is None:
            fail("no Unicode character map of format 4")
        o = chosen
        segments = struct.unpack(">H", c[o + 6:o + 8])[0] // 2
        ends_at, starts_at = o + 14, o + 16 + 2 * segments
        deltas_at, ranges_at = o + 16 + 4 * segments, o + 16 + 6 * segments

        def array(at, fmt):
            return struct.unpack(f">{segments}{fmt}", c[at:at + 2 * segments])

        ends, starts = array(ends_at, "H"), array(starts_at, "H")
        deltas, ranges = array(deltas_at, "h"), array(ranges_at, "H")
        mapping = {}
        for i in range(segments):
            for u in range(starts[i], ends[i] + 1):
                if ranges[i] == 0:
                    mapping[u] = (u + deltas[i]) & 0xFFFF
                else:
                    at = ranges_at + 2 * i + ranges[i] + 2 * (u - starts[i])
                    g = struct.unpack(">H", c[at:at + 2])[0]
                    mapping[u] = (g + deltas[i]) & 0xFFFF if g else 0
        return mapping

    def contours(self, glyph):
        loca = self.tables["loca"]
        if self.long_loca:
            start, end = struct.unpack(">II", loca[4 * glyph:4 * glyph + 8])
        else:
            start, end = (2 * v for v in struct.unpack(">HH", loca[2 * glyph:2 * glyph + 4]))
        g = self.tables["glyf"][start:end]
        if not g:
            return []
        n = struct.unpack(">h", g[0:2])[0]
        if n < 0:
            fail(f"glyph {glyph} is a compound glyph")
        ends = struct.unpack(f">{n}H", g[10:10 + 2 * n])
        points = ends[-1] + 1 if n else 0
        p = 12 + 2 * n + struct.unpack(">H", g[10 + 2 * n:12 + 2 * n])[0]
        flags = []
        while len(flags) < points:
            f = g[p]
            p += 1
            flags.append(f)
            if f & 8:
                flags += [f] * g[p]
                p += 1

        def coordinates(short, same):
            nonlocal p
            v, out = 0, []
            for f in flags[:points]:
                if f & short:
                    v += g[p] if f & same else -g[p]
                    p += 1
                elif not f & same:
                    v += struct.unpack(">h", g[p:p + 2])[0]
                    p += 2
                out.append(v)
            return out

        xs = coordinates(2, 16)
        ys = coordinates(4, 32)
        result, first = [], 0
        for e in ends:
            result.append(list(zip(xs[first:e + 1], ys[first:e + 1])))
            first = e + 1
        return result

    def glyphs(self, width, height):
        unit = self.advance / width
        if abs((self.ascent - self.descent) / unit - height) > 1e-6:
            fail(f"cells are {(self.ascent - self.descent) / unit:g} pixels high, not {height}")
        table = []
        for code in range(256):
            glyph = self.cmap.get(cp437_unicode(code), 0) if code else 0
            outline = self.contours(glyph) if glyph else []
            rows = []
            for r in range(height):
                yc = self.ascent - (r + 0.5) * unit
                bits = 0
                for col in range(width):
                    if winding(outline, (col + 0.5) * unit, yc):
                        bits |= 0x80 >> col
                rows.append(bits)
            table.append(rows)
        return table


def winding(outline, x, y):
    """The winding number of the straight-edged outline around (x, y)."""
    w = 0
    for contour in outline:
        for i, (x0, y0) in enumerate(contour):
            x1, y1 = contour[(i + 1) % len(contour)]
            if (y0 <= y) != (y1 <= y) and x0 + (y - y0) * (x1 - x0) / (y1 - y0) > x:
                w += 1 if y1 > y0 else -1
    return w


def psf_glyphs(data, width, height):
    if data[:2] == b"\x36\x04":
        mode, rows = data[2], data[3]
        count, size, start, cols = (512 if mode & 1 else 256), rows, 4, 8
        has_table = bool(mode & 2)
    elif data[:4] == b"\x72\xb5\x4a\x86":
        start, flags, count, size, rows, cols = struct.unpack("<IIIIII", data[8:32])
        has_table = bool(flags & 1)
    else:
        fail("not a PSF font")
    if (cols, rows) != (width, height):
        fail(f"glyphs are {cols}x{rows}, not {width}x{height}")
    body = data[start:start + count * size]
    by_unicode = {}
    if has_table:
        p, glyph = start + count * size, 0
        while glyph < count and p < len(data):
            if data[:2] == b"\x36\x04":
                while p + 1 < len(data):
                    u = struct.unpack("<H", data[p:p + 2])[0]
                    p += 2
                    if u == 0xFFFF:
                        break
                    if u != 0xFFFE:
                        by_unicode.setdefault(u, glyph)
            else:
                end = data.index(b"\xff", p)
                text = data[p:end].split(b"\xfe")[0].decode("utf-8", "replace")
                if len(text) == 1:
                    by_unicode.setdefault(ord(text), glyph)
                p = end + 1
            glyph += 1
    table, missing = [], []
    for code in range(256):
        glyph = by_unicode.get(cp437_unicode(code), code) if has_table else code
        if has_table and cp437_unicode(code) not in by_unicode and code:
            missing.append(code)
        table.append(list(body[glyph * size:glyph * size + rows]) if code else [0] * rows)
    if missing:
        print(f"make_font.py: {len(missing)} characters not in the font, taken by position: {missing}", file=sys.stderr)
    return table


# One sighting in a glyph file: where (a screenshot's name, or "TERMINAL, scene NAME"),
# the cell's x,y, and its size when not 1; sightings are parted by ", ".
SIGHTING = re.compile(r"(.+?) (\d+),(\d+)(?: x(\d+))?(?:, |$)")


def read_glyphs(path, height):
    """Glyphs written by tools/measure_glyphs.py: code -> (rows, where they were seen)."""
    glyphs, current = {}, None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("# "):
                continue
            if current is None or len(glyphs[current][0]) == height:
                code, _, rest = line.partition(" ")
                if not code.isdigit() or not 0 <= int(code) < 256 or int(code) in glyphs:
                    fail(f"{path}:{number}: a glyph's code expected")
                current = int(code)
                seen = SIGHTING.findall(rest.partition(": ")[2])
                if not seen:
                    fail(f"{path}:{number}: the sightings of a glyph expected")
                where = ", ".join(sorted({s[0] for s in seen}))
                glyphs[current] = ([], f"{len(seen)} sighting{'s' if len(seen) > 1 else ''} in {where}")
                continue
            if len(line) != 8 or set(line) - set("#."):
                fail(f"{path}:{number}: a row of eight '#' and '.' expected")
            glyphs[current][0].append(sum(0x80 >> c for c in range(8) if line[c] == "#"))
    if current is not None and len(glyphs[current][0]) != height:
        fail(f"{path}: the last glyph has {len(glyphs[current][0])} rows, not {height}")
    return glyphs


def measured_glyphs(files, height):
    """The glyphs of several glyph files, [(whose, path)], the first file that has a
    character giving it: code -> (rows, the table line's note)."""
    measured = {}
    for whose, path in files:
        for code, (rows, where) in read_glyphs(path, height).items():
            measured.setdefault(code, (rows, f"{whose}, {where}" if whose else where))
    return measured


def main():
    parser = argparse.ArgumentParser(description="Writes a code page 437 bitmap font table.")
    parser.add_argument("font", help="a font file, or one of the player's tables: " + ", ".join(TABLES))
    parser.add_argument("--size", default="8x8", help="the cell, WIDTHxHEIGHT (width 8)")
    parser.add_argument("--license", help="the SPDX licence identifier of the font's data")
    parser.add_argument("--note", action="append", default=[], help="a line for the table's header")
    parser.add_argument("--glyphs", action="append", default=[],
                        help="glyphs to put in place of the font's (from tools/measure_glyphs.py); "
                        "given again, a later file's only where the earlier ones have none")
    args = parser.parse_args()
    if args.font in TABLES:
        args.font, args.size, args.license, note, glyphs = TABLES[args.font]
        args.note = [note] + args.note
        args.glyphs = [(None, path) for path in args.glyphs] or glyphs
    else:
        args.glyphs = [(None, path) for path in args.glyphs]
    width, height = (int(v) for v in args.size.split("x"))
    if width != 8:
        fail("only cells eight pixels wide are written")
    opener = gzip.open if args.font.endswith(".gz") else open
    with opener(args.font, "rb") as f:
        data = f.read()
    if data[:4] in (b"\x00\x01\x00\x00", b"true"):
        table = TrueType(data).glyphs(width, height)
    else:
        table = psf_glyphs(data, width, height)
    measured = measured_glyphs(args.glyphs, height)
    if args.license:
        print(f"// SPDX-License-Identifier: {args.license}")
    print(f"// Generated by tools/make_font.py from {args.font.rsplit('/', 1)[-1]}; do not edit.")
    for note in args.note:
        for line in note.splitlines():
            print(("// " + line).rstrip())
    print(f"// 256 glyphs of code page 437, {height} rows each, most significant bit leftmost.")
    for code, rows in enumerate(table):
        note = ""
        if code in measured:
            rows, where = measured[code]
            note = " " + where
        cells = ", ".join(f"0x{b:02X}" for b in rows)
        print(f"    {{{cells}}},  // {code:3d}{note}")


if __name__ == "__main__":
    main()
