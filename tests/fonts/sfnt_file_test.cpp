// The sfnt tool and the hermetic font set it builds. FreeType and fontconfig
// serve as the independent readers of what the tool writes.

#include <fontconfig/fontconfig.h>
// after fontconfig.h, which it builds on
#include <fontconfig/fcfreetype.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/fonts/hermetic_fonts.h"
#include "tests/fonts/sfnt_edit.h"
#include "tests/fonts/sfnt_file.h"

namespace {

using sfnt::Bytes;

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes DejaVuSans() { return ReadBytes(hermetic_fonts::FontFile("DejaVuSans.ttf")); }

// FreeType's view of a font in memory.
class CFreeTypeFace {
 public:
  CFreeTypeFace(const Bytes& bytes, int index) : bytes_(bytes) {
    EXPECT_EQ(FT_Init_FreeType(&library_), 0);
    error_ = FT_New_Memory_Face(library_, bytes_.data(), static_cast<FT_Long>(bytes_.size()), index, &face_);
  }
  ~CFreeTypeFace() {
    if (face_) FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  bool Opened() const { return error_ == 0; }
  FT_Face operator->() const { return face_; }
  FT_Face Get() const { return face_; }

  // The family names fontconfig reads from the face, all of them.
  std::vector<std::string> Families() const {
    std::vector<std::string> families;
    FcPattern* pattern = FcFreeTypeQueryFace(face_, reinterpret_cast<const FcChar8*>(""), 0, nullptr);
    FcChar8* family = nullptr;
    for (int n = 0; pattern && FcPatternGetString(pattern, FC_FAMILY, n, &family) == FcResultMatch; ++n) {
      families.emplace_back(reinterpret_cast<const char*>(family));
    }
    if (pattern) FcPatternDestroy(pattern);
    return families;
  }

 private:
  Bytes bytes_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  FT_Error error_ = 0;
};

// Checks the directory of the font whose offset table is at base: tables in
// tag order, on four-byte boundaries, inside the file, with true checksums.
void ExpectSoundDirectory(const Bytes& file, std::size_t base) {
  const std::uint16_t count = sfnt::ReadU16(file, base + 4);
  std::uint32_t previousTag = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = base + 12 + 16 * i;
    const std::uint32_t tag = sfnt::ReadU32(file, record);
    const std::uint32_t offset = sfnt::ReadU32(file, record + 8);
    const std::uint32_t length = sfnt::ReadU32(file, record + 12);
    EXPECT_GT(tag, previousTag);
    previousTag = tag;
    EXPECT_EQ(offset % 4, 0u);
    ASSERT_LE(std::size_t{offset} + length, file.size());
    Bytes table(file.begin() + offset, file.begin() + offset + length);
    // head's checksum is taken with its checkSumAdjustment at 0.
    if (tag == sfnt::kHeadTag) sfnt::WriteU32(table, 8, 0);
    EXPECT_EQ(sfnt::ReadU32(file, record + 4), sfnt::Checksum(table.data(), table.size()));
  }
}

// Parses the bundled font and writes it back, then checks the result three ways: the whole-file
// checksum, a sound directory, and a table-by-table reparse.
TEST(SfntFileTest, WrittenFontKeepsEveryTableAndHasValidChecksums) {
  const Bytes original = DejaVuSans();
  const sfnt::Font font = sfnt::ParseFont(original);
  const Bytes written = sfnt::WriteFont(font);

  // The checksum of the whole written file equals kChecksumMagic only if WriteFont set head's
  // checkSumAdjustment from every other byte of the output.
  EXPECT_EQ(sfnt::Checksum(written.data(), written.size()), sfnt::kChecksumMagic);
  // Base 0, because a single font's offset table starts the file.
  ExpectSoundDirectory(written, 0);
  const sfnt::Font reread = sfnt::ParseFont(written);
  // Equal counts plus a successful Find for each original tag means no table was dropped or added.
  ASSERT_EQ(reread.tables.size(), font.tables.size());
  for (const sfnt::Table& table : font.tables) {
    const sfnt::Table* copy = reread.Find(table.tag);
    ASSERT_NE(copy, nullptr);
    // head is the one table exempt from byte equality, since its checkSumAdjustment is rewritten
    // to fit the new file.
    if (table.tag != sfnt::kHeadTag) {
      EXPECT_EQ(copy->data, table.data);
    }
  }
  // FreeType opening the written bytes is the independent proof that the output is a usable font,
  // not just one this parser accepts.
  CFreeTypeFace face(written, 0);
  ASSERT_TRUE(face.Opened());
  // The family name is unchanged, since this test does no renaming.
  EXPECT_STREQ(face->family_name, "DejaVu Sans");
}

// Renames the family and sets the embedding flags, then reads both back through FreeType and
// fontconfig.
TEST(SfntFileTest, DerivedFontCarriesTheNewFamilyAndLicenceOnly) {
  sfnt::Font font = sfnt::ParseFont(DejaVuSans());
  sfnt::RenameFamily(font, "Test Family");
  // FreeType must report 0x0102 back unchanged in fsType below.
  sfnt::SetEmbeddingFlags(font, 0x0102);
  const Bytes written = sfnt::WriteFont(font);

  CFreeTypeFace face(written, 0);
  ASSERT_TRUE(face.Opened());
  EXPECT_STREQ(face->family_name, "Test Family");
  // The style name is untouched by the rename.
  EXPECT_STREQ(face->style_name, "Book");
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face.Get(), FT_SFNT_OS2));
  ASSERT_NE(os2, nullptr);
  EXPECT_EQ(os2->fsType, 0x0102);
  // The expected PostScript name is the family with its space removed, joined to the style by a
  // hyphen.
  EXPECT_STREQ(FT_Get_Postscript_Name(face.Get()), "TestFamily-Book");
  // No record may leave the old family for a font library to find.
  EXPECT_EQ(face.Families(), std::vector<std::string>{"Test Family"});
}

// Two renamed fonts go into one collection; each member must stand on its own directory and open
// by its index.
TEST(SfntFileTest, CollectionHoldsEachMemberWithItsOwnDirectory) {
  sfnt::Font first = sfnt::ParseFont(DejaVuSans());
  sfnt::Font second = sfnt::ParseFont(ReadBytes(hermetic_fonts::FontFile("LiberationSans-Regular.ttf")));
  sfnt::RenameFamily(first, "Member One");
  sfnt::RenameFamily(second, "Member Two");
  // Each font is renamed first so the test can tell the two members apart.
  const Bytes collection = sfnt::WriteCollection({first, second});

  // The header starts with the collection tag; the font count sits at offset 8 and the member
  // offsets start at offset 12.
  EXPECT_EQ(sfnt::ReadU32(collection, 0), sfnt::kCollectionTag);
  // ASSERT, because the loop below reads exactly two offsets and would run past the end on a
  // smaller count.
  ASSERT_EQ(sfnt::ReadU32(collection, 8), 2u);
  const char* families[] = {"Member One", "Member Two"};
  for (int member = 0; member < 2; ++member) {
    // Member n's offset sits at 12 + 4n, so member 1's offset is read at byte 16.
    const std::uint32_t base = sfnt::ReadU32(collection, 12 + 4 * static_cast<std::size_t>(member));
    EXPECT_EQ(base % 4, 0u);
    ExpectSoundDirectory(collection, base);
    // FreeType picks the member by its face index, so index 1 must reach the second directory.
    CFreeTypeFace face(collection, member);
    ASSERT_TRUE(face.Opened()) << member;
    // Every member reports the collection's total face count.
    EXPECT_EQ(face->num_faces, 2);
    EXPECT_STREQ(face->family_name, families[member]);
  }
}

// One refusal case: run must throw sfnt::CSfntError, and the error's text must contain message.
struct MalformedCase {
  const char* name;
  std::function<void()> run;
  const char* message;
};

// Builds a bare 12-byte offset table with a version and table count and no records, so each case
// can state exactly what is missing.
Bytes Header(std::uint32_t version, std::uint16_t tables) {
  Bytes bytes(12);
  sfnt::WriteU32(bytes, 0, version);
  sfnt::WriteU16(bytes, 4, tables);
  return bytes;
}

// Appends one 16-byte table record and leaves its checksum at zero. Each record grows the buffer,
// so one record on a header gives 28 bytes.
Bytes WithTable(Bytes bytes, std::uint32_t tag, std::uint32_t offset, std::uint32_t length) {
  const std::size_t record = bytes.size();
  bytes.resize(record + 16);
  sfnt::WriteU32(bytes, record, tag);
  sfnt::WriteU32(bytes, record + 8, offset);
  sfnt::WriteU32(bytes, record + 12, length);
  return bytes;
}

// Parses the bundled font and drops the table with that tag, so writers and editors that need it
// can be made to fail.
sfnt::Font FontWithout(std::uint32_t tag) {
  sfnt::Font font = sfnt::ParseFont(DejaVuSans());
  std::erase_if(font.tables, [tag](const sfnt::Table& table) { return table.tag == tag; });
  return font;
}

// Each case must throw CSfntError with the expected words in what(). A case that returns ADDs a
// failure, and any other exception escapes and fails the whole test.
TEST(SfntFileTest, MalformedInputIsRefusedWithAReason) {
  const MalformedCase cases[] = {
      {"empty file", [] { sfnt::ParseFont({}); }, "runs past the end"},
      {"collection", [] { sfnt::ParseFont(Header(sfnt::kCollectionTag, 1)); }, "collection"},
      {"unknown version", [] { sfnt::ParseFont(Header(0x12345678, 1)); }, "not an sfnt"},
      {"no tables", [] { sfnt::ParseFont(Header(0x00010000, 0)); }, "without tables"},
      {"truncated directory", [] { sfnt::ParseFont(Header(0x00010000, 2)); }, "runs past the end"},
      {"table beyond the end",
       [] { sfnt::ParseFont(WithTable(Header(0x00010000, 1), sfnt::kHeadTag, 20, 100)); }, "runs past the end"},
      {"table twice",
       [] {
         // Both records are otherwise in bounds: offset 0 and length 4 fit the 44-byte buffer.
         // Only the repeated tag is wrong.
         sfnt::ParseFont(WithTable(WithTable(Header(0x00010000, 2), sfnt::kHeadTag, 0, 4), sfnt::kHeadTag, 0, 4));
       },
       "twice"},
      {"no head to write", [] { sfnt::WriteFont(FontWithout(sfnt::kHeadTag)); }, "'head'"},
      {"no name to rename",
       [] {
         // Without a name table, RenameFamily has nothing to rewrite.
         sfnt::Font font = FontWithout(sfnt::kNameTag);
         sfnt::RenameFamily(font, "X");
       },
       "'name'"},
      {"family not ASCII",
       [] {
         // The name carries bytes outside printable ASCII, and RenameFamily must refuse them.
         sfnt::Font font = sfnt::ParseFont(DejaVuSans());
         sfnt::RenameFamily(font, "Caf\xC3\xA9");
       },
       "printable ASCII"},
      {"no OS/2 for the licence",
       [] {
         // The embedding flags live in OS/2, so removing that table must make SetEmbeddingFlags
         // fail.
         sfnt::Font font = FontWithout(sfnt::kOs2Tag);
         sfnt::SetEmbeddingFlags(font, 2);
       },
       "'OS/2'"},
      {"empty collection", [] { sfnt::WriteCollection({}); }, "at least one font"},
  };
  // The cases run in sequence inside one test, so a failure names its case through test.name.
  for (const MalformedCase& test : cases) {
    try {
      test.run();
      // Reached only if run returned without throwing.
      ADD_FAILURE() << test.name << ": accepted";
    } catch (const sfnt::CSfntError& error) {
      // find rather than equality, so the message may carry context around the expected words.
      EXPECT_NE(std::string(error.what()).find(test.message), std::string::npos)
          << test.name << ": " << error.what();
    }
  }
}

// The configuration the tests run with lists exactly the set's families.
TEST(HermeticFontSetTest, ConfigurationListsOnlyTheSet) {
  // The harness must set FONTCONFIG_FILE to the hermetic configuration; the test cannot run
  // without it.
  const char* file = std::getenv("FONTCONFIG_FILE");
  ASSERT_NE(file, nullptr);
  FcConfig* config = FcConfigCreate();
  // The configuration is loaded into a fresh FcConfig rather than the process default, so only
  // that file's fonts are seen.
  ASSERT_TRUE(FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file), FcTrue));
  ASSERT_TRUE(FcConfigBuildFonts(config));
  FcPattern* any = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, nullptr);
  // An empty pattern matches every font, and the object set limits each result to family and file.
  FcFontSet* faces = FcFontList(config, any, objects);
  std::set<std::string> families;
  for (int i = 0; i < faces->nfont; ++i) {
    FcChar8* family = nullptr;
    // A font may list several families, so every index n is read until fontconfig reports no more
    // matches.
    for (int n = 0; FcPatternGetString(faces->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n) {
      families.insert(reinterpret_cast<const char*>(family));
    }
  }
  // Frees everything fontconfig created before the comparison, so a failing EXPECT leaks nothing.
  FcFontSetDestroy(faces);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(any);
  FcConfigDestroy(config);

  // Holds the bundled fonts and the derived fonts; the set removes duplicates, so a family spread
  // over several files counts once.
  const std::set<std::string> expected = {
      "@XPSWM Vertical",    "DejaVu Sans",        "Liberation Sans",    "Noto Sans",
      "Noto Sans Arabic",   "Noto Sans Devanagari", "Noto Sans Hebrew", "XPSWM Bold Only",
      "XPSWM Collection A", "XPSWM Collection B", "XPSWM Colour Bitmap", "XPSWM Han SC",
      "XPSWM Han TC",       "XPSWM No Subset",    "XPSWM Regular Only", "XPSWM Restricted"};
  // Equality, so both a missing family and an extra one fail.
  EXPECT_EQ(families, expected);
}

// One derived font: the file, the face index inside it, and the family name and fsType it must
// carry.
struct DerivedFontCase {
  const char* file;
  int index;
  const char* family;
  FT_UShort fsType;
};

// Checks each derived font of the hermetic set through FreeType; both members of the collection
// are read by index from the same file.
TEST(HermeticFontSetTest, DerivedFontsCarryTheirNamesAndLicences) {
  const DerivedFontCase cases[] = {
      {"xpswm-restricted.ttf", 0, "XPSWM Restricted", 0x0002},
      {"xpswm-no-subset.ttf", 0, "XPSWM No Subset", 0x0100},
      {"xpswm-regular-only.ttf", 0, "XPSWM Regular Only", 0},
      {"xpswm-bold-only.ttf", 0, "XPSWM Bold Only", 0},
      {"xpswm-vertical.ttf", 0, "@XPSWM Vertical", 0},
      {"xpswm-collection.ttc", 0, "XPSWM Collection A", 0},
      {"xpswm-collection.ttc", 1, "XPSWM Collection B", 0},
  };
  for (const DerivedFontCase& test : cases) {
    const Bytes bytes = ReadBytes(hermetic_fonts::FontFile(test.file));
    // test.index selects the member within the .ttc collection file; plain .ttf files use 0.
    CFreeTypeFace face(bytes, test.index);
    ASSERT_TRUE(face.Opened()) << test.file;
    EXPECT_STREQ(face->family_name, test.family) << test.file;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face.Get(), FT_SFNT_OS2));
    ASSERT_NE(os2, nullptr) << test.file;
    // A zero fsType marks the fonts that were only renamed and carry no embedding flags.
    EXPECT_EQ(os2->fsType, test.fsType) << test.file;
  }
}

}  // namespace
