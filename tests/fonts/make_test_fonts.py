#!/usr/bin/env python3
"""Makes the test fonts that no installed font package gives: small Han
faces that differ only in their names (the test configuration gives them
the languages of different regions, which faces this small cannot earn by
their coverage), and a face of colour bitmaps without outlines, as emoji
fonts are.

    make_test_fonts.py han OUTPUT FAMILY
    make_test_fonts.py colour-bitmap OUTPUT FAMILY
"""
import struct
import sys
import zlib

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables._s_b_i_x import table__s_b_i_x
from fontTools.ttLib.tables.sbixStrike import Strike
from fontTools.ttLib.tables.sbixGlyph import Glyph as SbixGlyph

UNITS_PER_EM = 1000
# The Han characters of the tests: "draft" in Chinese and a few more.
HAN = "草稿機密"


def square(inset):
    pen = TTGlyphPen(None)
    pen.moveTo((inset, inset - 120))
    pen.lineTo((inset, 880 - inset))
    pen.lineTo((UNITS_PER_EM - inset, 880 - inset))
    pen.lineTo((UNITS_PER_EM - inset, inset - 120))
    pen.closePath()
    return pen.glyph()


def builder(family, glyph_order, cmap):
    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder(glyph_order)
    fb.setupCharacterMap(cmap)
    fb.setupHorizontalMetrics({name: (UNITS_PER_EM, 0) for name in glyph_order})
    fb.setupHorizontalHeader(ascent=880, descent=-120)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=880, sTypoDescender=-120, usWinAscent=880, usWinDescent=120, fsType=0)
    fb.setupPost()
    return fb


def han(output, family):
    glyph_order = [".notdef", "space"] + ["uni%04X" % ord(c) for c in HAN]
    cmap = {0x20: "space"}
    cmap.update({ord(c): "uni%04X" % ord(c) for c in HAN})
    fb = builder(family, glyph_order, cmap)
    empty = TTGlyphPen(None).glyph()
    glyphs = {".notdef": square(100), "space": empty}
    glyphs.update({"uni%04X" % ord(c): square(60 + 20 * i) for i, c in enumerate(HAN)})
    fb.setupGlyf(glyphs)
    fb.save(output)


def png(width, height, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + bytes(rgba) * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def colour_bitmap(output, family):
    # Letters as colour pictures only: no glyf or CFF table, so no outlines.
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    glyph_order = [".notdef", "space"] + list(letters)
    cmap = {0x20: "space"}
    cmap.update({ord(c): c for c in letters})
    fb = builder(family, glyph_order, cmap)
    fb.setupMaxp()
    fb.font["maxp"].tableVersion = 0x00005000
    sbix = table__s_b_i_x()
    strike = Strike(ppem=64, resolution=72)
    picture = png(64, 64, (200, 30, 30, 255))
    for name in glyph_order:
        strike.glyphs[name] = SbixGlyph(glyphName=name, graphicType="png ", imageData=picture)
    sbix.strikes[64] = strike
    fb.font["sbix"] = sbix
    fb.save(output)


if __name__ == "__main__":
    kinds = {"han": han, "colour-bitmap": colour_bitmap}
    if len(sys.argv) != 4 or sys.argv[1] not in kinds:
        sys.exit(__doc__)
    kinds[sys.argv[1]](sys.argv[2], sys.argv[3])
