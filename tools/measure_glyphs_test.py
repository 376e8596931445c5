#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Tests of tools/measure_glyphs.py and of make_font.py's reading of its glyphs.

Each case builds a small corpus: a script that draws font-0 text and a
screenshot of what it drew, made here from known glyphs, with the
background's and the later drawing's traps in it; or a terminal's picture
of the scene of every glyph, drawn here from made-up glyphs.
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
    def __init__(self, width=WIDTH, height=HEIGHT, background=BACKGROUND):
        self.pixels = [[background] * width for _ in range(height)]

    def text(self, x, y, text, rgb, size=1):
        for i, ch in enumerate(text):
            for r, row in enumerate(GLYPHS[ch]):
                for c, bit in enumerate(row):
                    if bit == "#":
                        self.block(x + 8 * size * i + c * size, y + r * size, size, rgb)

    def glyph(self, x, y, rows, rgb, size=1):
        """A glyph given as eight row values, most significant bit leftmost."""
        for r, value in enumerate(rows):
            for c in range(8):
                if value & (0x80 >> c):
                    self.block(x + c * size, y + r * size, size, rgb)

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


def made_up_glyph(code):
    """Eight rows that differ from every other code's."""
    return [(code * 37 + r * 73 + (code >> r)) & 0xFF for r in range(8)]


class SceneTest(unittest.TestCase):
    BY = "SyncTERM 1.10a"
    WHITE = (255, 255, 255)

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.scene = os.path.join(self.dir.name, "scene.rip")
        with open(self.scene, "wb") as f:
            f.write(measure_glyphs.scene())
        self.texts = measure_glyphs.font0_texts(self.scene)

    def tearDown(self):
        self.dir.cleanup()

    def drawn(self, change=None):
        """The scene as a terminal with the made-up glyphs draws it; `change(code, size, screen, x, y)`
        may spoil a cell."""
        screen = Screen(640, 350, (0, 0, 0))
        for x, y, size, text, rgb in self.texts:
            code = ord(text.encode("cp437"))
            screen.glyph(x, y, made_up_glyph(code), rgb, size)
            if change:
                change(code, size, screen, x, y)
        path = os.path.join(self.dir.name, "drawn.png")
        write_png(path, screen.pixels)
        return path

    def test_every_code_a_text_command_holds_once_at_each_size_on_screen_and_apart(self):
        # On an empty screen a cell is a sighting only when it lies wholly on
        # it and no other cell overlaps it.
        self.assertTrue(all(rgb == self.WHITE and len(text) == 1 for *_, text, rgb in self.texts))
        blank = [[(0, 0, 0)] * 640 for _ in range(350)]
        cells = sorted((code, size) for code, _, _, size, _ in measure_glyphs.sightings(self.texts, blank))
        sendable = [c for c in range(256) if c not in (0, 10, 13, 26, 27)]
        self.assertEqual(cells, sorted((c, s) for c in sendable for s in (1, 2)))

    def test_a_picture_of_the_scene_is_read_back_with_where_each_glyph_was_seen(self):
        glyphs = measure_glyphs.measure_render(self.scene, self.drawn(), self.BY)
        self.assertEqual(len(glyphs), 251)
        for code, (rows, seen, disagreements) in glyphs.items():
            self.assertEqual(rows, made_up_glyph(code), code)
            where = self.BY + ", scene scene.rip"
            self.assertEqual([(w, s) for w, _, _, s in seen], [(where, 1), (where, 2)], code)
            self.assertEqual(disagreements, [], code)
        out = io.StringIO()
        measure_glyphs.write(glyphs, out, self.BY + " draws them")
        path = os.path.join(self.dir.name, "glyphs.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(out.getvalue())
        read = make_font.read_glyphs(path, 8)
        self.assertEqual(sorted(read), sorted(glyphs))
        self.assertEqual(read[ord("|")], (made_up_glyph(ord("|")), "2 sightings in SyncTERM 1.10a, scene scene.rip"))

    def test_size_2_drawn_otherwise_than_size_1_scaled_is_a_disagreement(self):
        # One block of A's size-2 glyph flipped: the two sightings tie there,
        # and a tie is clear.
        def spoil(code, size, screen, x, y):
            if code == ord("A") and size == 2:
                on = made_up_glyph(code)[3] & (0x80 >> 5)
                screen.block(x + 10, y + 6, 2, (0, 0, 0) if on else self.WHITE)

        glyphs = measure_glyphs.measure_render(self.scene, self.drawn(spoil), self.BY)
        rows, _, disagreements = glyphs[ord("A")]
        self.assertEqual(disagreements, [(3, 5, 1, 1)])
        self.assertEqual(rows[3], made_up_glyph(ord("A"))[3] & ~(0x80 >> 5))
        self.assertEqual(glyphs[ord("B")][2], [])


class MakeFontGlyphFilesTest(unittest.TestCase):
    def test_the_first_file_that_has_a_character_gives_it(self):
        with tempfile.TemporaryDirectory() as d:
            def glyph_file(name, glyphs, where):
                out = io.StringIO()
                measure_glyphs.write({ord(ch): (rows, [(where, 8, 16, 1)], []) for ch, rows in glyphs.items()}, out)
                path = os.path.join(d, name)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(out.getvalue())
                return path

            first = glyph_file("first.txt", {"A": [1] * 8}, "SHOT")
            second = glyph_file("second.txt", {"A": [2] * 8, "B": [3] * 8}, "T 1.0, scene s.rip")
            merged = make_font.measured_glyphs([("the terminal's", first), (None, second)], 8)
            self.assertEqual(merged, {ord("A"): ([1] * 8, "the terminal's, 1 sighting in SHOT"),
                                      ord("B"): ([3] * 8, "1 sighting in T 1.0, scene s.rip")})


if __name__ == "__main__":
    unittest.main()
