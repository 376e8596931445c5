#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Tests of tools/measure_glyphs.py and of make_font.py's reading of its glyphs.

Each case builds a small corpus: a script that draws font-0 text and a
screenshot of what it drew, made here from known glyphs, with the
background's and the later drawing's traps in it.
"""
import io
import os
import struct
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_font  # noqa: E402
import measure_glyphs  # noqa: E402

# Glyphs to draw, as the screenshots would show them.
GLYPHS = {
    "A": ["..###...", ".##.##..", "##...##.", "##...##.", "#######.", "##...##.", "##...##.", "........"],
    "B": ["######..", "##...##.", "##...##.", "######..", "##...##.", "##...##.", "######..", "........"],
    "|": ["...##...", "...##...", "...##...", "........", "...##...", "...##...", "...##...", "........"],
    "Y": ["##..##..", "##..##..", "##..##..", ".####...", "..##....", "..##....", ".####...", "........"],
    "Z": ["#######.", "##...##.", "#...##..", "...##...", "..##..#.", ".##..##.", "#######.", "........"],
}
WIDTH, HEIGHT = 96, 48
BACKGROUND = (0, 0, 170)  # colour 1 of the default palette


def write_png(path, pixels):
    """An indexed PNG of the rows of RGB tuples, as the screenshots are."""
    colours = sorted({p for row in pixels for p in row})
    index = {c: i for i, c in enumerate(colours)}
    raw = b"".join(b"\0" + bytes(index[p] for p in row) for row in pixels)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", len(pixels[0]), len(pixels), 8, 3, 0, 0, 0))
                + chunk(b"PLTE", b"".join(bytes(c) for c in colours)) + chunk(b"IDAT", zlib.compress(raw))
                + chunk(b"IEND", b""))


class Screen:
    def __init__(self):
        self.pixels = [[BACKGROUND] * WIDTH for _ in range(HEIGHT)]

    def text(self, x, y, text, rgb, size=1):
        for i, ch in enumerate(text):
            for r, row in enumerate(GLYPHS[ch]):
                for c, bit in enumerate(row):
                    if bit == "#":
                        self.block(x + 8 * size * i + c * size, y + r * size, size, rgb)

    def block(self, x, y, size, rgb):
        for dy in range(size):
            for dx in range(size):
                self.pixels[y + dy][x + dx] = rgb


class MeasureGlyphsTest(unittest.TestCase):
    def measure(self, script, screen):
        self.dir = tempfile.TemporaryDirectory()
        os.makedirs(os.path.join(self.dir.name, "rips", "set"))
        os.makedirs(os.path.join(self.dir.name, "terminal"))
        with open(os.path.join(self.dir.name, "rips", "set", "SHOT.RIP"), "wb") as f:
            f.write(script.encode("cp437"))
        write_png(os.path.join(self.dir.name, "terminal", "SHOT.png"), screen.pixels)
        return measure_glyphs.measure(self.dir.name)

    def tearDown(self):
        self.dir.cleanup()

    def rows(self, glyphs, ch):
        return ["".join("#" if v & (0x80 >> c) else "." for c in range(8)) for v in glyphs[ord(ch)][0]]

    def test_glyphs_at_both_sizes_in_the_colour_of_the_final_palette(self):
        # Colour 5 is bright yellow (62) by the end: the text is found in
        # that colour, though the palette changed after it was drawn.
        yellow = measure_glyphs.ega_rgb(62)
        screen = Screen()
        screen.text(0, 0, "AB", yellow)
        screen.text(8, 16, "A", yellow, size=2)
        script = "!|c05|Y00000100|@0000AB\r\n!|Y00000200|@080GA\r\n!|a051Q\r\n"
        glyphs = self.measure(script, screen)
        self.assertEqual(self.rows(glyphs, "A"), GLYPHS["A"])
        self.assertEqual(self.rows(glyphs, "B"), GLYPHS["B"])
        self.assertEqual(glyphs[ord("A")][1], [("SHOT", 0, 0, 1), ("SHOT", 8, 16, 2)])
        self.assertEqual(glyphs[ord("A")][2], [])

    def test_the_background_is_outvoted_and_a_tie_is_clear(self):
        white = (255, 255, 255)
        screen = Screen()
        screen.text(0, 0, "AAA", white)
        screen.text(0, 16, "BB", white)
        screen.block(0, 0, 1, white)    # one A of three on a white pixel
        screen.block(14, 16, 1, white)  # one B of two
        glyphs = self.measure("!|@0000AAA|@000GBB\r\n", screen)
        self.assertEqual(self.rows(glyphs, "A"), GLYPHS["A"])
        self.assertEqual(glyphs[ord("A")][2], [(0, 0, 1, 2)])
        self.assertEqual(self.rows(glyphs, "B"), GLYPHS["B"])
        self.assertEqual(glyphs[ord("B")][2], [(0, 6, 1, 1)])

    def test_text_covered_by_later_text_is_not_a_sighting(self):
        # Z is drawn, then Y over it four pixels on; what shows is Y and
        # the rest of Z, which says nothing about Z.
        white, cyan = (255, 255, 255), (85, 255, 255)
        screen = Screen()
        screen.text(0, 0, "Z", white)
        screen.text(4, 0, "Y", cyan)
        glyphs = self.measure("!|@0000Z|c0B|@0400Y\r\n", screen)
        self.assertNotIn(ord("Z"), glyphs)
        self.assertEqual(self.rows(glyphs, "Y"), GLYPHS["Y"])

    def test_a_pixel_no_sighting_shows_leaves_the_character_out(self):
        # At size 2 a block half in the text's colour is no evidence either way.
        white = (255, 255, 255)
        screen = Screen()
        screen.text(0, 0, "A", white, size=2)
        screen.block(0, 0, 1, white)
        glyphs = self.measure("!|Y00000200|@0000A\r\n", screen)
        self.assertNotIn(ord("A"), glyphs)

    def test_escapes_continued_lines_and_other_fonts(self):
        # "\|" is a bar in the text, a final backslash joins the next line,
        # and text in a stroked font or turned upwards is not font 0's.
        white = (255, 255, 255)
        screen = Screen()
        screen.text(0, 0, "|AB", white)
        script = "!|@0000\\|A\\\r\nB\r\n!|Y01000100|@000GY\r\n!|Y00010100|@000WZ\r\n"
        glyphs = self.measure(script, screen)
        self.assertEqual(self.rows(glyphs, "|"), GLYPHS["|"])
        self.assertEqual(self.rows(glyphs, "B"), GLYPHS["B"])
        self.assertNotIn(ord("Y"), glyphs)
        self.assertNotIn(ord("Z"), glyphs)

    def test_make_font_reads_back_what_is_written(self):
        screen = Screen()
        screen.text(0, 0, "AB", (255, 255, 255))
        screen.text(0, 16, "A", (255, 255, 255))
        glyphs = self.measure("!|@0000AB|@000GA\r\n", screen)
        out = io.StringIO()
        measure_glyphs.write(glyphs, out)
        path = os.path.join(self.dir.name, "glyphs.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(out.getvalue())
        read = make_font.read_glyphs(path, 8)
        self.assertEqual(sorted(read), [ord("A"), ord("B")])
        self.assertEqual(read[ord("A")], (glyphs[ord("A")][0], "2 sightings in SHOT"))
        self.assertEqual(read[ord("B")], (glyphs[ord("B")][0], "1 sighting in SHOT"))


if __name__ == "__main__":
    unittest.main()
