// CEmbeddedFont as the writer of its font part: the licence read at
// construction, the subset and the key it gives, part names, and the part's
// content: a subset that keeps the text's glyph indices, a whole font when
// subsetting is forbidden or fails, a collection member as a font of its
// own; the obfuscation option always set, and nothing written on failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/fonts/embedded_font.h"
#include "driver/xps/filter/fonts/font_finder.h"
#include "tests/fonts/hermetic_fonts.h"
#include "tests/platform/fontpackage/support/font_files.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_parts.h"
#include "tests/support/fake_streams.h"

namespace {

using fonttest::CFreeTypeFace;
using fonttest::OutlineOf;
using fonttest::ReadFileBytes;
using fonttest::ReadU16;
using fonttest::ReadU32;

// Takes ownership of the BSTR and frees it. SysStringLen bounds the copy, so embedded nulls
// survive, and a null BSTR reads as empty text.
std::u16string ToText(BSTR text) {
  std::u16string copy = text ? std::u16string(text, SysStringLen(text)) : u"";
  SysFreeString(text);
  return copy;
}

std::vector<BYTE> AsBytes(const std::string& bytes) { return {bytes.begin(), bytes.end()}; }

// The glyphs FreeType maps the characters of text to in a font file.
std::vector<USHORT> GlyphsOf(const CFreeTypeFace& face, const std::u32string& text) {
  std::vector<USHORT> glyphs;
  // FT_Get_Char_Index returns 0 for a character the face lacks, so a missing character becomes
  // glyph 0 here rather than being skipped.
  for (char32_t c : text) glyphs.push_back(static_cast<USHORT>(FT_Get_Char_Index(face.Get(), c)));
  return glyphs;
}

// Writes the font into a new fake font part; the captured bytes.
struct Written {
  HRESULT result = E_FAIL;
  std::vector<BYTE> bytes;
  std::vector<EXpsFontOptions> options;
};

// Bytes and options are captured whatever Write returns, so failure tests can check that nothing
// reached the stream or the part.
Written WritePart(CEmbeddedFont& font) {
  auto part = MakeFake<CFakeFontPart>(u"/font.odttf");
  auto stream = MakeFake<CFakeWriteStream>();
  Written written;
  written.result = font.Write(part.Get(), stream.Get());
  written.bytes = AsBytes(stream->Bytes());
  written.options = part->FontOptionsSet();
  return written;
}

TEST(EmbeddedFontTest, SubsetPartKeepsTheTextsGlyphIndicesAndIsSmall) {
  const std::vector<BYTE> file = ReadFileBytes(hermetic_fonts::FontFile("DejaVuSans.ttf"));
  const CFreeTypeFace full(file);
  CEmbeddedFont font(hermetic_fonts::kDejaVuSans, FontStyle::Regular, 36);
  ASSERT_TRUE(font.IsSubsetAllowed());
  const std::vector<USHORT> glyphs = GlyphsOf(full, U"Draft Über");
  ASSERT_EQ(S_OK, font.SetSubset(u"Draft Über", glyphs.data(), static_cast<UINT>(glyphs.size())));

  const Written written = WritePart(font);
  ASSERT_EQ(S_OK, written.result);
  EXPECT_EQ(std::vector<EXpsFontOptions>{Font_Obfuscate}, written.options);
  const CFreeTypeFace subset(written.bytes);
  ASSERT_TRUE(subset.Loaded());
  // Comparing outlines at the very same indices holds only if the subset keeps the original glyph
  // numbering rather than renumbering.
  for (USHORT glyph : glyphs) EXPECT_EQ(OutlineOf(full.Get(), glyph), OutlineOf(subset.Get(), glyph)) << glyph;
  // The part must come to less than a twentieth of the full file.
  EXPECT_LT(written.bytes.size() * 20, file.size());
}

TEST(EmbeddedFontTest, FontThatMayNotBeSubsetIsWrittenWholeUnderAKeyWithoutText) {
  const std::vector<BYTE> file = ReadFileBytes(hermetic_fonts::FontFile("xpswm-no-subset.ttf"));
  CEmbeddedFont font(hermetic_fonts::kNoSubset, FontStyle::Regular, 12);
  EXPECT_FALSE(font.IsSubsetAllowed());
  const std::vector<USHORT> glyphs = {36, 37};
  ASSERT_EQ(S_OK, font.SetSubset(u"AB", glyphs.data(), 2));

  // With subsetting forbidden, the key stays face name and style number with no text appended,
  // even though SetSubset succeeded; Regular shows as 0.
  EXPECT_EQ(u"XPSWM No Subset_0", [&] {
    BSTR key = nullptr;
    EXPECT_EQ(S_OK, font.GetKey(&key));
    return ToText(key);
  }());
  const Written written = WritePart(font);
  ASSERT_EQ(S_OK, written.result);
  // The whole file is expected byte for byte, not a subset.
  EXPECT_EQ(file, written.bytes);
  EXPECT_EQ(std::vector<EXpsFontOptions>{Font_Obfuscate}, written.options);
}

TEST(EmbeddedFontTest, CollectionMemberIsWrittenAsAFontOfItsOwn) {
  const std::vector<BYTE> collection = ReadFileBytes(hermetic_fonts::FontFile(hermetic_fonts::kCollectionFile));
  // The test expects face index 1 of the collection to be the face that kCollectionB names.
  const CFreeTypeFace member(collection, 1);
  ASSERT_TRUE(member.Loaded());
  CEmbeddedFont font(hermetic_fonts::kCollectionB, FontStyle::Regular, 12);
  const Written written = WritePart(font);
  ASSERT_EQ(S_OK, written.result);
  const std::vector<BYTE>& bytes = written.bytes;

  // FreeType opens it as the same face.
  const CFreeTypeFace standalone(bytes);
  ASSERT_TRUE(standalone.Loaded());
  EXPECT_STREQ("XPSWM Collection B", standalone.Get()->family_name);
  EXPECT_EQ(member.Get()->num_glyphs, standalone.Get()->num_glyphs);
  EXPECT_EQ(OutlineOf(member.Get(), 40), OutlineOf(standalone.Get(), 40));

  // Tables in directory order right after the directory, each on a 4-byte
  // boundary with zeros between, each the member's own, nothing after the last.
  const unsigned count = ReadU16(bytes, 4);
  // An sfnt file starts with a 12-byte header whose numTables field sits at offset 4, followed by
  // 16 bytes per table record; the first table should start right after, e.g. 172 for 10 tables.
  std::size_t expectedOffset = 12 + 16 * count;
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t record = 12 + 16 * i;
    // Each record holds tag, checksum, offset and length at bytes 0, 4, 8 and 12.
    const unsigned long offset = ReadU32(bytes, record + 8);
    const unsigned long length = ReadU32(bytes, record + 12);
    EXPECT_EQ(expectedOffset, offset) << "table " << i;
    // This loop runs only when a table starts later than expected, which the check above already
    // reports; it also confirms that the skipped bytes are zero.
    for (std::size_t gap = expectedOffset; gap < offset && gap < bytes.size(); ++gap) EXPECT_EQ(0, bytes[gap]);
    const FT_ULong tag = ReadU32(bytes, record);
    std::vector<BYTE> table(length);
    FT_ULong size = length;
    // Reading the table by tag from the collection member gives the reference bytes the standalone
    // file must repeat.
    ASSERT_EQ(0, FT_Load_Sfnt_Table(member.Get(), tag, 0, table.data(), &size));
    EXPECT_TRUE(std::equal(table.begin(), table.end(), bytes.begin() + static_cast<long>(offset))) << "table " << i;
    expectedOffset = offset + length;
    if (i + 1 < count) {
      for (; expectedOffset % 4 != 0; ++expectedOffset) EXPECT_EQ(0, bytes.at(expectedOffset));
    }
  }
  EXPECT_EQ(expectedOffset, bytes.size());
}

TEST(EmbeddedFontTest, CollectionMemberSubsetKeepsItsGlyphs) {
  const std::vector<BYTE> collection = ReadFileBytes(hermetic_fonts::FontFile(hermetic_fonts::kCollectionFile));
  const CFreeTypeFace member(collection, 0);
  CEmbeddedFont font(hermetic_fonts::kCollectionA, FontStyle::Regular, 12);
  const std::vector<USHORT> glyphs = GlyphsOf(member, U"Serif");
  ASSERT_EQ(S_OK, font.SetSubset(u"Serif", glyphs.data(), static_cast<UINT>(glyphs.size())));
  const Written written = WritePart(font);
  ASSERT_EQ(S_OK, written.result);
  const CFreeTypeFace subset(written.bytes);
  ASSERT_TRUE(subset.Loaded());
  for (USHORT glyph : glyphs) EXPECT_EQ(OutlineOf(member.Get(), glyph), OutlineOf(subset.Get(), glyph));
  // written*10 < collection/2 means the subset must be under a twentieth of the whole collection.
  EXPECT_LT(written.bytes.size() * 10, collection.size() / 2);
}

TEST(EmbeddedFontTest, SubsetTheSubsetterRefusesIsWrittenWhole) {
  const std::vector<BYTE> file = ReadFileBytes(hermetic_fonts::FontFile("DejaVuSans.ttf"));
  CEmbeddedFont font(hermetic_fonts::kDejaVuSans, FontStyle::Regular, 12);
  // 65000 is an index the subsetter rejects, so CreateSubset fails while SetSubset still accepts
  // it.
  const std::vector<USHORT> beyond = {36, 65000};
  ASSERT_EQ(S_OK, font.SetSubset(u"A?", beyond.data(), 2));

  // The out parameters are preset to junk so the test can see CreateSubset reset the package to
  // null and the count to 0 on failure; the size is not checked.
  BYTE* package = reinterpret_cast<BYTE*>(1);
  ULONG size = 9;
  ULONG count = 9;
  EXPECT_EQ(E_FAIL, font.CreateSubset(&package, &size, &count));
  EXPECT_EQ(nullptr, package);
  EXPECT_EQ(0u, count);

  const Written written = WritePart(font);
  ASSERT_EQ(S_OK, written.result);
  // After the refused subset, Write falls back to the whole file.
  EXPECT_EQ(file, written.bytes);
}

TEST(EmbeddedFontTest, GlyphRunLongerThanTheSubsetterTakesKeepsEveryGlyph) {
  const CFreeTypeFace full(ReadFileBytes(hermetic_fonts::FontFile("DejaVuSans.ttf")));
  CEmbeddedFont font(hermetic_fonts::kDejaVuSans, FontStyle::Regular, 12);
  // 70000 entries: cut to 16 bits the count would lose the later glyphs.
  std::vector<USHORT> glyphs(69999, static_cast<USHORT>(FT_Get_Char_Index(full.Get(), U'x')));
  // The only distinct glyph comes last; a count cut to 16 bits would be 70000 − 65536 = 4464
  // entries, all of them 'x', so 'Q' would be lost.
  glyphs.push_back(static_cast<USHORT>(FT_Get_Char_Index(full.Get(), U'Q')));
  ASSERT_EQ(S_OK, font.SetSubset(u"xQ", glyphs.data(), static_cast<UINT>(glyphs.size())));
  const Written written = WritePart(font);
  ASSERT_EQ(S_OK, written.result);
  const CFreeTypeFace subset(written.bytes);
  ASSERT_TRUE(subset.Loaded());
  // A non-empty outline is required so that two empty outlines cannot pass the equality below.
  EXPECT_FALSE(OutlineOf(subset.Get(), glyphs.back()).points.empty());
  EXPECT_EQ(OutlineOf(full.Get(), glyphs.back()), OutlineOf(subset.Get(), glyphs.back()));
  EXPECT_EQ(OutlineOf(full.Get(), glyphs.front()), OutlineOf(subset.Get(), glyphs.front()));
}

TEST(EmbeddedFontTest, KeyIsFaceStyleAndSubsetTextCaseKept) {
  CEmbeddedFont font(hermetic_fonts::kLiberationSans, FontStyle::Bold, 12);
  BSTR key = nullptr;
  ASSERT_EQ(S_OK, font.GetKey(&key));
  // Bold shows as style 1 in the key.
  EXPECT_EQ(u"Liberation Sans_1", ToText(key));

  const std::vector<USHORT> glyphs = {51, 72, 72};
  ASSERT_EQ(S_OK, font.SetSubset(u"Draft", glyphs.data(), 3));
  ASSERT_EQ(S_OK, font.GetKey(&key));
  // The subset text is appended after a second underscore, exactly as given.
  EXPECT_EQ(u"Liberation Sans_1_Draft", ToText(key));
  // A new subset replaces the old one.
  ASSERT_EQ(S_OK, font.SetSubset(u"DraftCOPY", glyphs.data(), 3));
  ASSERT_EQ(S_OK, font.GetKey(&key));
  EXPECT_EQ(u"Liberation Sans_1_DraftCOPY", ToText(key));
  EXPECT_EQ(E_POINTER, font.GetKey(nullptr));
}

struct SubsetRefusal {
  const char* name;
  const char16_t* text;
  bool glyphsGiven;
  UINT count;
  HRESULT expected;
};

class SetSubsetRefusalTest : public ::testing::TestWithParam<SubsetRefusal> {};

// Each refused SetSubset must leave the earlier "A" subset in place, as the key then shows.
TEST_P(SetSubsetRefusalTest, KeepsTheSubsetItHad) {
  const SubsetRefusal& c = GetParam();
  CEmbeddedFont font(hermetic_fonts::kDejaVuSans, FontStyle::Regular, 12);
  const std::vector<USHORT> glyphs = {36};
  ASSERT_EQ(S_OK, font.SetSubset(u"A", glyphs.data(), 1));
  EXPECT_EQ(c.expected, font.SetSubset(c.text, c.glyphsGiven ? glyphs.data() : nullptr, c.count));
  BSTR key = nullptr;
  ASSERT_EQ(S_OK, font.GetKey(&key));
  EXPECT_EQ(u"DejaVu Sans_0_A", ToText(key));
}

INSTANTIATE_TEST_SUITE_P(Refusals, SetSubsetRefusalTest,
                         ::testing::Values(SubsetRefusal{"NullGlyphs", u"B", false, 1, E_POINTER},
                                           SubsetRefusal{"EmptyText", u"", true, 1, E_INVALIDARG},
                                           SubsetRefusal{"NullText", nullptr, true, 1, E_INVALIDARG},
                                           SubsetRefusal{"NoGlyphs", u"B", true, 0, E_INVALIDARG}),
                         CaseName());

// "/" + eight, four, four, four and twelve upper-case hexadecimal digits
// joined by hyphens + ".odttf".
bool IsFontPartName(const std::u16string& name) {
  const std::u16string suffix = u".odttf";
  // A valid name is 43 characters long: the slash, 36 GUID characters and ".odttf" starting at
  // index 37.
  if (name.size() != 1 + 36 + suffix.size() || name[0] != u'/' || name.substr(37) != suffix) return false;
  for (std::size_t i = 0; i < 36; ++i) {
    const char16_t c = name[1 + i];
    // Hyphens sit at positions 8, 13, 18 and 23 of the GUID body; every other position must be an
    // upper-case hex digit.
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    const bool hex = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
    if (hyphen ? c != u'-' : !hex) return false;
  }
  return true;
}

TEST(EmbeddedFontTest, PartNamesAreFreshGuidsWithoutBraces) {
  CEmbeddedFont font(hermetic_fonts::kDejaVuSans, FontStyle::Regular, 12);
  std::vector<std::u16string> names;
  for (int i = 0; i < 3; ++i) {
    BSTR uri = nullptr;
    ASSERT_EQ(S_OK, font.GetUri(&uri));
    names.push_back(ToText(uri));
    EXPECT_TRUE(IsFontPartName(names.back())) << std::string(names.back().begin(), names.back().end());
  }
  // Only neighbouring names are compared, so each GetUri call must produce a new GUID.
  EXPECT_NE(names[0], names[1]);
  EXPECT_NE(names[1], names[2]);
  // The braced form is rejected by its length alone.
  EXPECT_FALSE(IsFontPartName(u"/{0F3A1B2C-4D5E-4F60-8172-93A4B5C6D7E8}.odttf"));
  EXPECT_EQ(E_POINTER, font.GetUri(nullptr));
}

// A stream that takes at most a few bytes a call, or none.
class CTrickleStream final : public CFakeUnknown<IPrintWriteStream> {
 public:
  explicit CTrickleStream(ULONG perCall) : perCall_(perCall) {}
  HRESULT WriteBytes(const void* buffer, ULONG count, ULONG* written) override {
    // Accepts at most perCall bytes, reports how many it took and always returns S_OK; with
    // perCall 0 it never makes progress.
    const ULONG taken = std::min(count, perCall_);
    bytes_.append(static_cast<const char*>(buffer), taken);
    *written = taken;
    return S_OK;
  }
  void Close() override {}
  const std::string& Bytes() const { return bytes_; }

 private:
  ULONG perCall_;
  std::string bytes_;
};

TEST(EmbeddedFontWriteTest, ShortWritesGoOnUntilThePartIsWhole) {
  const std::vector<BYTE> file = ReadFileBytes(hermetic_fonts::FontFile("xpswm-no-subset.ttf"));
  CEmbeddedFont font(hermetic_fonts::kNoSubset, FontStyle::Regular, 12);
  auto part = MakeFake<CFakeFontPart>();
  // Each call takes at most 100000 bytes, so a larger font only comes out whole if Write keeps
  // calling until every byte is taken.
  auto trickle = MakeFake<CTrickleStream>(100000);
  ASSERT_EQ(S_OK, font.Write(part.Get(), trickle.Get()));
  EXPECT_EQ(file, AsBytes(trickle->Bytes()));

  auto stuck = MakeFake<CTrickleStream>(0);
  // A stream that takes nothing must end in E_FAIL instead of an endless loop.
  EXPECT_EQ(E_FAIL, font.Write(part.Get(), stuck.Get()));
}

TEST(EmbeddedFontWriteTest, FailsWithoutAFontPartOrAStream) {
  CEmbeddedFont font(hermetic_fonts::kDejaVuSans, FontStyle::Regular, 12);
  auto dictionary = MakeFake<CFakeResourceDictionaryPart>();
  auto part = MakeFake<CFakeFontPart>();
  auto stream = MakeFake<CFakeWriteStream>();
  // A part without the font interface gives E_NOINTERFACE.
  EXPECT_EQ(E_NOINTERFACE, font.Write(dictionary.Get(), stream.Get()));
  EXPECT_EQ(E_POINTER, font.Write(nullptr, stream.Get()));
  EXPECT_EQ(E_POINTER, font.Write(part.Get(), nullptr));
  EXPECT_TRUE(stream->Bytes().empty());
  EXPECT_TRUE(part->FontOptionsSet().empty());

  // The first write fails, and its HRESULT is passed back unchanged.
  stream->FailWritesFrom(0, E_ACCESSDENIED);
  EXPECT_EQ(E_ACCESSDENIED, font.Write(part.Get(), stream.Get()));
}

TEST(EmbeddedFontConstructionTest, RefusesAnEmptyFaceAndReadsTheFace) {
  // An empty face name makes the constructor throw CXDException carrying E_INVALIDARG rather than
  // return a font.
  try {
    CEmbeddedFont font(u"", FontStyle::Regular, 12);
    ADD_FAILURE() << "an empty face was accepted";
  } catch (const CXDException& error) {
    EXPECT_EQ(E_INVALIDARG, error.GetHResult());
  }
  CEmbeddedFont font(hermetic_fonts::kLiberationSans, FontStyle::Italic, 17);
  BSTR face = nullptr;
  ASSERT_EQ(S_OK, font.GetFaceName(&face));
  EXPECT_EQ(u"Liberation Sans", ToText(face));
  EXPECT_EQ(FontStyle::Italic, font.GetStyle());
  EXPECT_EQ(17, font.GetPointSize());
  EXPECT_EQ(E_POINTER, font.GetFaceName(nullptr));
}

TEST(FontFinderTest, CreatesTheFontObjectOfWhatItFound) {
  CFontFinder finder;
  std::unique_ptr<CEmbeddedFont> font;
  // Before any Find there is nothing to create, so the call gives E_UNEXPECTED and leaves the
  // pointer null.
  EXPECT_EQ(E_UNEXPECTED, finder.CreateEmbeddedFont(&font));
  EXPECT_EQ(nullptr, font);

  BSTR face = nullptr;
  FontStyle style = FontStyle::Regular;
  // Asking for Bold from a face that only has Regular succeeds; the created font carries the face
  // and style found and the requested size of 20.
  ASSERT_EQ(S_OK, finder.Find(hermetic_fonts::kRegularOnly, FontStyle::Bold, 20, u"Text", &face, &style));
  SysFreeString(face);
  ASSERT_EQ(S_OK, finder.CreateEmbeddedFont(&font));
  ASSERT_NE(nullptr, font);
  BSTR made = nullptr;
  ASSERT_EQ(S_OK, font->GetFaceName(&made));
  EXPECT_EQ(u"XPSWM Regular Only", ToText(made));
  EXPECT_EQ(FontStyle::Regular, font->GetStyle());
  EXPECT_EQ(20, font->GetPointSize());
  EXPECT_EQ(E_POINTER, finder.CreateEmbeddedFont(nullptr));

  // A failed Find leaves nothing to create.
  EXPECT_EQ(E_INVALIDARG, finder.Find(u"", FontStyle::Regular, 20, u"Text", &face, &style));
  EXPECT_EQ(E_UNEXPECTED, finder.CreateEmbeddedFont(&font));
}

}  // namespace
