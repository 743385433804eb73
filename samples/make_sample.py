#!/usr/bin/env python3
"""Makes samples/sample.xps, the package the README's main job runs on.

A small but real XPS document: two pages whose text is drawn by Glyphs
elements in DejaVu Sans, embedded as an obfuscated font part (subset to the
characters used, with Python's fontTools), a shape on each page, and a print
ticket on the job. Everything is fixed (names, dates, the font's GUID), so
running it again gives the same file.

    python3 samples/make_sample.py samples/sample.xps
"""

import io
import sys
import zipfile

from fontTools import subset
from fontTools.ttLib import TTFont

FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FONT_GUID = "5A3C1E2B-7D4F-4A6E-9B8C-0D1E2F3A4B5C"
FONT_PART = "Resources/Fonts/" + FONT_GUID + ".odttf"
XPS = "http://schemas.microsoft.com/xps/2005/06"
REL = "http://schemas.openxmlformats.org/package/2006/relationships"
DATE = (2024, 1, 1, 0, 0, 0)

PAGES = [
    ["Quarterly report", "Sales grew in every region this quarter.",
     "The north office opened two new branches.", "Details follow on the next page."],
    ["Details", "Revenue: 1,250,000", "Costs: 830,000", "Thank you for reading."],
]


def subset_font():
    """DejaVu Sans cut down to the characters the pages use."""
    text = "".join("".join(lines) for lines in PAGES)
    # The head table keeps the source font's date, so the sample is the same
    # file at every run.
    font = TTFont(FONT_PATH, recalcTimestamp=False)
    options = subset.Options()
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.drop_tables += ["FFTM"]  # FontForge's time stamps: nothing to subset
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def obfuscate(font, guid):
    """The XPS font obfuscation: the first 32 bytes XORed with the GUID's
    bytes (its hex digits in pairs, as written), the key taken backwards."""
    key = bytes.fromhex(guid.replace("-", ""))
    data = bytearray(font)
    for i in range(32):
        data[i] ^= key[15 - i % 16]
    return bytes(data)


def page_markup(lines, shade):
    glyphs = []
    for n, line in enumerate(lines):
        size = 36 if n == 0 else 18
        y = 150 if n == 0 else 210 + 36 * n
        glyphs.append('  <Glyphs Fill="#FF000000" FontUri="/%s" FontRenderingEmSize="%d" '
                      'OriginX="96" OriginY="%d" UnicodeString="%s"/>' % (FONT_PART, size, y, line))
    return ('<FixedPage xmlns="%s" Width="816" Height="1056" xml:lang="en-US">\n'
            '  <Path Data="M 96,170 L 720,170 720,174 96,174 Z" Fill="#FF1F4E79"/>\n'
            '  <Path Data="M 96,460 L 300,460 300,%d 96,%d Z" Fill="%s"/>\n'
            '%s\n</FixedPage>\n') % (XPS, 460 + 120, 460 + 120, shade, "\n".join(glyphs))


def relationships(entries):
    rels = "".join('  <Relationship Id="R%d" Type="%s" Target="%s"/>\n' % (n + 1, t, target)
                   for n, (t, target) in enumerate(entries))
    return '<?xml version="1.0" encoding="utf-8"?>\n<Relationships xmlns="%s">\n%s</Relationships>\n' % (REL, rels)


XPS_DEFAULTS = [
    ("rels", "application/vnd.openxmlformats-package.relationships+xml"),
    ("fdseq", "application/vnd.ms-package.xps-fixeddocumentsequence+xml"),
    ("fdoc", "application/vnd.ms-package.xps-fixeddocument+xml"),
    ("fpage", "application/vnd.ms-package.xps-fixedpage+xml"),
    ("odttf", "application/vnd.ms-package.obfuscated-opentype"),
]


def content_types(defaults=(), overrides=()):
    """[Content_Types].xml: the defaults of the XPS parts and of the given
    extensions, then the given overrides, as (name, content type) pairs."""
    entries = "".join('  <Default Extension="%s" ContentType="%s"/>\n' % entry
                      for entry in XPS_DEFAULTS + list(defaults))
    entries += "".join('  <Override PartName="%s" ContentType="%s"/>\n' % entry for entry in overrides)
    return ('<?xml version="1.0" encoding="utf-8"?>\n'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">\n%s</Types>\n' % entries)


def main(path):
    parts = []
    parts.append(("[Content_Types].xml", content_types(
        overrides=[("/Metadata/Job_PT.xml", "application/vnd.ms-printing.printticket+xml")])))
    parts.append(("_rels/.rels", relationships(
        [("http://schemas.microsoft.com/xps/2005/06/fixedrepresentation", "/FixedDocumentSequence.fdseq")])))
    parts.append(("FixedDocumentSequence.fdseq",
                  '<FixedDocumentSequence xmlns="%s">\n'
                  '  <DocumentReference Source="Documents/1/FixedDocument.fdoc"/>\n'
                  '</FixedDocumentSequence>\n' % XPS))
    parts.append(("_rels/FixedDocumentSequence.fdseq.rels", relationships(
        [("http://schemas.microsoft.com/xps/2005/06/printticket", "/Metadata/Job_PT.xml")])))
    parts.append(("Metadata/Job_PT.xml",
                  '<?xml version="1.0" encoding="UTF-8"?>\n'
                  '<psf:PrintTicket xmlns:psf="http://schemas.microsoft.com/windows/2003/08/printing/'
                  'printschemaframework" xmlns:psk="http://schemas.microsoft.com/windows/2003/08/printing/'
                  'printschemakeywords" version="1">\n'
                  '  <psf:Feature name="psk:PageOrientation"><psf:Option name="psk:Portrait"/></psf:Feature>\n'
                  '</psf:PrintTicket>\n'))
    contents = "".join('  <PageContent Source="Pages/%d.fpage" Width="816" Height="1056"/>\n' % (n + 1)
                       for n in range(len(PAGES)))
    parts.append(("Documents/1/FixedDocument.fdoc",
                  '<FixedDocument xmlns="%s">\n%s</FixedDocument>\n' % (XPS, contents)))
    for n, lines in enumerate(PAGES):
        parts.append(("Documents/1/Pages/%d.fpage" % (n + 1), page_markup(lines, ["#FF6FA8DC", "#FFF4B183"][n])))
        parts.append(("Documents/1/Pages/_rels/%d.fpage.rels" % (n + 1), relationships(
            [("http://schemas.microsoft.com/xps/2005/06/required-resource", "../../../" + FONT_PART)])))
    parts.append((FONT_PART, obfuscate(subset_font(), FONT_GUID)))

    with zipfile.ZipFile(path, "w") as package:
        for name, content in parts:
            info = zipfile.ZipInfo(name, DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            package.writestr(info, content)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "samples/sample.xps")
