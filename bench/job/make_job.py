#!/usr/bin/env python3
"""Makes a realistic print job for the whole-run benchmarks.

Every page is what a word processor's XPS printer writes: about forty lines
of text as Glyphs elements with glyph indices and advances, in one DejaVu
Sans subset embedded as an obfuscated font part, three paths and a small
picture of the page's own (a PNG image part). The job and its document carry
print tickets. The same arguments give the same file.

    python3 bench/job/make_job.py PAGES OUT.xps
"""

import io
import os
import random
import struct
import sys
import zipfile
import zlib

from fontTools import subset
from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "samples"))
from make_sample import DATE, FONT_PATH, XPS, content_types, obfuscate, relationships  # noqa: E402

FONT_GUID = "0B6E2C41-93D7-4F58-A1E2-6C7D8E9FA0B1"
FONT_PART = "Resources/Fonts/" + FONT_GUID + ".odttf"
LINES_PER_PAGE = 40
WORDS = ("the print server stamps every page of each job with a mark that costs almost nothing beyond "
         "reading and writing quarterly report revenue grew in all regions while costs held steady "
         "details follow on the next page thank you for reading").split()
PRINT_TICKET = ('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<psf:PrintTicket xmlns:psf="http://schemas.microsoft.com/windows/2003/08/printing/'
                'printschemaframework" xmlns:psk="http://schemas.microsoft.com/windows/2003/08/printing/'
                'printschemakeywords" version="1">\n'
                '  <psf:Feature name="psk:%s"><psf:Option name="psk:%s"/></psf:Feature>\n'
                '</psf:PrintTicket>\n')


def embedded_font():
    """The subset the pages draw with (glyph indices of the subset itself),
    its advance widths by character, and the obfuscated part's bytes."""
    font = TTFont(FONT_PATH)
    options = subset.Options()
    options.notdef_outline = True
    options.drop_tables += ["FFTM"]  # FontForge's time stamps: nothing to subset
    subsetter = subset.Subsetter(options)
    subsetter.populate(text="".join(WORDS) + " 0123456789.,")
    subsetter.subset(font)
    out = io.BytesIO()
    font.save(out)
    cut = TTFont(io.BytesIO(out.getvalue()))
    cmap = cut.getBestCmap()
    units = cut["head"].unitsPerEm
    glyphs = {}
    for code, name in cmap.items():
        glyphs[chr(code)] = (cut.getGlyphID(name), cut["hmtx"][name][0] * 100.0 / units)
    return glyphs, obfuscate(out.getvalue(), FONT_GUID)


def png(width, height, rng):
    """A small true-colour picture: noise over a gradient, so it compresses as
    a photograph does, not as a flat colour."""
    rows = b"".join(b"\0" + bytes((x * 4 + rng.randrange(48)) & 0xFF for x in range(width * 3))
                    for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


def glyphs_line(text, size, y, glyphs):
    indices = ";".join("%d,%.2f" % glyphs[c] for c in text)
    return ('  <Glyphs Fill="#FF000000" FontUri="/%s" FontRenderingEmSize="%d" StyleSimulations="None" '
            'OriginX="96" OriginY="%d" Indices="%s" UnicodeString="%s"/>' % (FONT_PART, size, y, indices, text))


def page_markup(number, rng, glyphs):
    lines = []
    for n in range(LINES_PER_PAGE):
        words = [rng.choice(WORDS) for _ in range(rng.randrange(6, 11))]
        text = "%d.%d %s" % (number, n + 1, " ".join(words)) if n == 0 else " ".join(words)
        lines.append(glyphs_line(text, 12, 120 + 20 * n, glyphs))
    return ('<FixedPage xmlns="%s" Width="816" Height="1056" xml:lang="en-US">\n'
            '  <Path Data="M 96,96 L 720,96 720,100 96,100 Z" Fill="#FF1F4E79"/>\n'
            '  <Path Data="M 96,960 L 720,960 720,962 96,962 Z" Fill="#FF1F4E79"/>\n'
            '  <Path Data="M 560,880 L 720,880 720,940 560,940 Z">\n'
            '    <Path.Fill><ImageBrush ImageSource="/Resources/Images/%d.png" Viewbox="0,0,64,36" '
            'ViewboxUnits="Absolute" Viewport="560,880,160,60" ViewportUnits="Absolute"/></Path.Fill>\n'
            '  </Path>\n%s\n</FixedPage>\n') % (XPS, number, "\n".join(lines))


def parts(pages):
    rng = random.Random(pages)
    glyphs, font = embedded_font()
    printticket = XPS + "/printticket"
    yield "[Content_Types].xml", content_types(defaults=[("png", "image/png"),
                                                          ("xml", "application/vnd.ms-printing.printticket+xml")])
    yield "_rels/.rels", relationships([(XPS + "/fixedrepresentation", "/FixedDocumentSequence.fdseq")])
    yield "FixedDocumentSequence.fdseq", ('<FixedDocumentSequence xmlns="%s">\n'
                                          '  <DocumentReference Source="Documents/1/FixedDocument.fdoc"/>\n'
                                          '</FixedDocumentSequence>\n' % XPS)
    yield "_rels/FixedDocumentSequence.fdseq.rels", relationships([(printticket, "/Metadata/Job_PT.xml")])
    yield "Metadata/Job_PT.xml", PRINT_TICKET % ("JobCollateAllDocuments", "Collated")
    contents = "".join('  <PageContent Source="Pages/%d.fpage" Width="816" Height="1056"/>\n' % (n + 1)
                       for n in range(pages))
    yield "Documents/1/FixedDocument.fdoc", '<FixedDocument xmlns="%s">\n%s</FixedDocument>\n' % (XPS, contents)
    yield "Documents/1/_rels/FixedDocument.fdoc.rels", relationships(
        [(printticket, "/Documents/1/Metadata/Document_PT.xml")])
    yield "Documents/1/Metadata/Document_PT.xml", PRINT_TICKET % ("PageOrientation", "Portrait")
    yield FONT_PART, font
    for n in range(1, pages + 1):
        yield "Documents/1/Pages/%d.fpage" % n, page_markup(n, rng, glyphs)
        yield "Documents/1/Pages/_rels/%d.fpage.rels" % n, relationships(
            [(XPS + "/required-resource", "/" + FONT_PART),
             (XPS + "/required-resource", "/Resources/Images/%d.png" % n)])
        yield "Resources/Images/%d.png" % n, png(64, 36, rng)


def main(pages, path):
    with zipfile.ZipFile(path, "w", allowZip64=True) as package:
        for name, content in parts(pages):
            info = zipfile.ZipInfo(name, DATE)
            # Pictures and fonts are stored as producers store them: already
            # compressed or small, a deflate pass gains nothing.
            info.compress_type = zipfile.ZIP_STORED if name.endswith(".png") else zipfile.ZIP_DEFLATED
            package.writestr(info, content)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: make_job.py PAGES OUT.xps")
    main(int(sys.argv[1]), sys.argv[2])
