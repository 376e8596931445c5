#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Measures the 8 x 8 font's glyphs from screenshots of a RIPscrip 1.54 terminal,
or from another terminal's picture of a scene of every glyph.

The terminal's 8 x 8 text font is not any of the packaged PC fonts, so the
characters its screenshots show are read off them. For each screenshot
TERMINAL/NAME.png whose script RIPS/*/NAME.RIP is there, the script is read
for the text it draws in font 0, left to right (`|Y` with font 0 and
direction 0, then `|@`), with the drawing colour and the palette at that
moment (`|c`, `|Q`, `|a`, `|*`). Every character cell that no later text
covers and that lies wholly on the screen is a sighting: a glyph pixel is
set when its whole size x size block has the text's colour, clear when none
of it has, and unknown otherwise. A character's glyph is, pixel by pixel,
what most of its sightings show, and clear on a tie: the background can add
pixels of the text's colour but never take them away. A pixel that no
sighting shows leaves the character out.

The glyphs are written with the sightings they were taken from, for
tools/make_font.py to put in place of the packaged font's:

    tools/measure_glyphs.py ../shared/corpus > tools/font8x8_terminal.txt
    tools/make_font.py 8x8 > player/text/font8x8.inc

A character whose sightings disagree somewhere is reported on standard
error with the count of sightings on each side.

The screenshots show few characters. For the rest, another terminal's
drawing is the evidence: --scene writes a script that draws every code a
text command can hold (all but 0, 10, 13, 26 and 27, which end or break the
command) in font 0, once at size 1 and once at size 2, and --render reads a
picture of it back the same way, each glyph then seen twice and the two
agreeing where the terminal scales its font as the player does:

    tools/measure_glyphs.py --scene > tools/font8x8_scene.rip
    ../shared/peers/render tools/font8x8_scene.rip syncterm.png
    tools/measure_glyphs.py --render tools/font8x8_scene.rip syncterm.png \
        --by "SyncTERM 1.10a" > tools/font8x8_syncterm.txt
"""
import argparse
import glob
import os
import struct
import sys
import zlib

DEFAULT_PALETTE = (0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63)


def fail(message):
    sys.exit("measure_glyphs.py: " + message)


def ega_rgb(index):
    """The RGB of one of the EGA's 64 colours (bits rgbRGB, low bits the bright ones)."""
    def level(hi, lo):
        return ((index >> hi) & 1) * 0xAA + ((index >> lo) & 1) * 0x55
    return (level(2, 5), level(1, 4), level(0, 3))


def read_png(path):
    """The pixels of an 8-bit, non-interlaced PNG as rows of RGB tuples."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"{path}: not a PNG")
    p, idat, palette, header = 8, [], None, None
    while p + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[p:p + 8])
        body = data[p + 8:p + 8 + length]
        p += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, length, 3)]
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if header is None:
        fail(f"{path}: no header")
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour)
    if depth != 8 or interlace or channels is None or (colour == 3 and palette is None):
        fail(f"{path}: only 8-bit, non-interlaced PNGs are read")
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        at = y * (stride + 1)
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + b) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        previous = line
        if colour == 3:
            rows.append([palette[v] for v in line])
        elif colour in (0, 4):
            rows.append([(line[i],) * 3 for i in range(0, stride, channels)])
        else:
            rows.append([tuple(line[i:i + 3]) for i in range(0, stride, channels)])
    return rows


def meganum(text):
    value = 0
    for ch in text:
        if not ch.isalnum() or not ch.isascii():
            return None
        value = value * 36 + int(ch, 36)
    return value


def script_lines(data):
    """The script's logical lines: up to its first Ctrl-Z, joined where a line ends in a backslash."""
    text = data.split(b"\x1a", 1)[0].decode("cp437")
    joined = ""
    for line in text.split("\n"):
        line = line.rstrip("\r")
        slashes = len(line) - len(line.rstrip("\\"))
        if slashes % 2:
            joined += line[:-1]
            continue
        yield joined + line
        joined = ""
    if joined:
        yield joined


def commands(line):
    """The commands of a `!|` line, their escapes resolved: (name, arguments)."""
    if not line.startswith("!|"):
        return
    parts, i = [], 1
    while i < len(line):
        ch = line[i]
        if ch == "|":
            parts.append("")
        else:
            if ch == "\\" and line[i + 1:i + 2] in ("\\", "|", "!") and i + 1 < len(line):
                i += 1
                ch = line[i]
            parts[-1] += ch
        i += 1
    for part in parts:
        # A level is a digit 1 to 9 and up to eight more digits.
        level = ""
        while part[:1].isdigit() and len(level) < 9 and (level or part[0] != "0"):
            level, part = level + part[0], part[1:]
        if part:
            yield level + part[0], part[1:]


def font0_texts(path):
    """The font-0, left-to-right texts a script draws: (x, y, size, text, RGB of its colour)."""
    with open(path, "rb") as f:
        lines = list(script_lines(f.read()))
    palette, colour, font, direction, size = list(DEFAULT_PALETTE), 15, 0, 0, 1
    texts = []
    for line in lines:
        for name, args in commands(line):
            numbers = [meganum(args[i:i + 2]) for i in range(0, len(args) - 1, 2)]
            if name == "c" and numbers and numbers[0] is not None:
                colour = numbers[0] & 15
            elif name == "Q" and len(numbers) >= 16 and None not in numbers[:16]:
                palette = [v & 63 for v in numbers[:16]]
            elif name == "a" and len(numbers) >= 2 and None not in numbers[:2] and numbers[0] < 16:
                palette[numbers[0]] = numbers[1] & 63
            elif name == "*":
                palette, colour = list(DEFAULT_PALETTE), 15
            elif name == "Y" and len(numbers) >= 3 and None not in numbers[:3]:
                font, direction, size = numbers[0], numbers[1], min(max(numbers[2], 1), 10)
            elif name == "@" and len(numbers) >= 2 and None not in numbers[:2] and font == 0 and direction != 1:
                texts.append([numbers[0], numbers[1], size, args[4:], colour])
    # The screenshot shows the palette the script ends with.
    return [(x, y, s, text, ega_rgb(palette[c])) for x, y, s, text, c in texts]


def sightings(texts, pixels):
    """Each character cell of `texts` that no later text covers: (code, x, y, size, bits)."""
    cells = []
    for x, y, size, text, rgb in texts:
        for i, ch in enumerate(text):
            cells.append((ord(ch.encode("cp437")), x + 8 * size * i, y, size, rgb))
    found = []
    for n, (code, x, y, size, rgb) in enumerate(cells):
        span = 8 * size
        if x < 0 or y < 0 or y + span > len(pixels) or x + span > len(pixels[0]):
            continue
        if any(lx < x + span and x < lx + 8 * ls and ly < y + span and y < ly + 8 * ls
               for _, lx, ly, ls, _ in cells[n + 1:]):
            continue
        bits = []
        for row in range(8):
            line = []
            for col in range(8):
                block = [pixels[y + row * size + dy][x + col * size + dx] == rgb
                         for dy in range(size) for dx in range(size)]
                line.append(1 if all(block) else 0 if not any(block) else None)
            bits.append(line)
        found.append((code, x, y, size, bits))
    return found


def vote(by_code):
    """Each character's glyph from its sightings (code -> [(where, x, y, size, bits)]), pixel by pixel:
    code -> (rows, [(where, x, y, size)], [(row, col, set, clear)] of disagreements)."""
    glyphs = {}
    for code, seen in sorted(by_code.items()):
        rows, disagreements, complete = [], [], True
        for row in range(8):
            value = 0
            for col in range(8):
                votes = [s[4][row][col] for s in seen if s[4][row][col] is not None]
                on, off = votes.count(1), votes.count(0)
                if not votes:
                    complete = False
                if on and off:
                    disagreements.append((row, col, on, off))
                if on > off:
                    value |= 0x80 >> col
            rows.append(value)
        if complete:
            glyphs[code] = (rows, [s[:4] for s in seen], disagreements)
        else:
            print(f"measure_glyphs.py: character {code} left out: a pixel no sighting shows", file=sys.stderr)
    return glyphs


def measure(corpus):
    """The glyphs that the corpus's screenshots show, as vote() gives them."""
    by_code = {}
    for shot in sorted(glob.glob(os.path.join(corpus, "terminal", "*.png"))):
        name = os.path.splitext(os.path.basename(shot))[0]
        scripts = glob.glob(os.path.join(corpus, "rips", "*", name + ".RIP"))
        if not scripts:
            continue
        texts = font0_texts(scripts[0])
        if not texts:
            continue
        pixels = read_png(shot)
        for code, x, y, size, bits in sightings(texts, pixels):
            by_code.setdefault(code, []).append((name, x, y, size, bits))
    return vote(by_code)


# The codes a text command cannot hold: NUL, the line's end (LF, CR), and
# Ctrl-Z and ESC, which end the script or start an ANSI sequence.
UNSENDABLE = (0, 10, 13, 26, 27)

# The scene's two grids: size, columns, the step across and down, the first cell's corner.
SCENE_GRIDS = ((1, 32, 16, 16, 8, 8), (2, 32, 20, 24, 2, 144))


def mega(value):
    """`value` (0 to 1295) as two base-36 digits."""
    digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    return digits[value // 36] + digits[value % 36]


def scene():
    """A script drawing each code a text command can hold in white font-0 text, once in each grid
    of SCENE_GRIDS: a line a grid row, each character its own text command."""
    codes = [c for c in range(256) if c not in UNSENDABLE]
    lines = []
    for size, columns, across, down, left, top in SCENE_GRIDS:
        for first in range(0, len(codes), columns):
            line = "!|c0F|Y0000" + mega(size) + "00"
            for i, code in enumerate(codes[first:first + columns]):
                ch = bytes([code]).decode("cp437")
                x, y = left + across * i, top + down * (first // columns)
                line += "|@" + mega(x) + mega(y) + ("\\" + ch if ch in "|\\!" else ch)
            lines.append(line + "\r\n")
    return "".join(lines).encode("cp437")


def measure_render(scene_path, picture, by):
    """The glyphs that a terminal's picture of the scene shows, each sighting named "BY, scene NAME"."""
    where = f"{by}, scene {os.path.basename(scene_path)}"
    by_code = {}
    for code, x, y, size, bits in sightings(font0_texts(scene_path), read_png(picture)):
        by_code.setdefault(code, []).append((where, x, y, size, bits))
    return vote(by_code)


SHOTS = "screenshots of the RIPscrip 1.54 terminal show them"


def write(glyphs, out, source=SHOTS):
    """Writes the glyphs for tools/make_font.py, the header saying they are as `source`."""
    out.write(f"# The 8 x 8 font's glyphs as {source}.\n"
              "# Written by tools/measure_glyphs.py; do not edit. tools/make_font.py 8x8 puts them\n"
              "# in place of the packaged font's. Each glyph: its code, the character, and the\n"
              "# sightings it was taken from (where, x,y of the cell, size when not 1),\n"
              "# then eight rows, '#' set.\n")
    for code, (rows, seen, disagreements) in sorted(glyphs.items()):
        ch = bytes([code]).decode("cp437")
        where = ", ".join(f"{n} {x},{y}" + (f" x{s}" if s != 1 else "") for n, x, y, s in seen)
        count = f"{len(seen)} sighting" + ("s" if len(seen) > 1 else "")
        out.write(f"\n{code} {ch!r} {count}: {where}\n")
        for r, c, on, off in disagreements:
            out.write(f"# row {r} column {c}: set in {on}, clear in {off}\n")
        for value in rows:
            out.write("".join("#" if value & (0x80 >> c) else "." for c in range(8)) + "\n")


def main():
    parser = argparse.ArgumentParser(description="Measures 8 x 8 glyphs from terminal screenshots, "
                                     "or from a terminal's picture of a scene of every glyph.")
    parser.add_argument("corpus", nargs="?", help="a folder with terminal/NAME.png and rips/SET/NAME.RIP")
    parser.add_argument("--scene", action="store_true", help="write the scene of every glyph")
    parser.add_argument("--render", nargs=2, metavar=("SCENE", "PNG"), help="read a terminal's picture of the scene")
    parser.add_argument("--by", default="a terminal", help="the terminal that drew the picture (with --render)")
    args = parser.parse_args()
    if args.scene:
        sys.stdout.buffer.write(scene())
        return
    if args.render:
        glyphs = measure_render(args.render[0], args.render[1], args.by)
        source = f"{args.by} draws them, read from its picture of a scene of every glyph"
    elif args.corpus:
        if not os.path.isdir(os.path.join(args.corpus, "terminal")):
            fail(f"{args.corpus}: no terminal/ folder")
        glyphs, source = measure(args.corpus), SHOTS
    else:
        parser.error("a corpus, --scene or --render expected")
    for code, (_, seen, disagreements) in sorted(glyphs.items()):
        if disagreements:
            print(f"measure_glyphs.py: character {code} ({len(seen)} sightings): "
                  f"{len(disagreements)} pixels disagree", file=sys.stderr)
    write(glyphs, sys.stdout, source)


if __name__ == "__main__":
    main()
