// CreateFontPackage: a glyph-list subset keeps every requested glyph at its
// index with the outline of the full font, drops the rest, and refuses what
// it does not offer without touching the caller's buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fontpackage/fontpackage.h"
#include "tests/fonts/hermetic_fonts.h"
#include "tests/platform/fontpackage/support/font_files.h"
#include "tests/support/case_name.h"

namespace {

using fonttest::CFreeTypeFace;
using fonttest::OutlineOf;

// The font's file path in the hermetic test font set, worked out once during static
// initialisation.
const std::string kSans = hermetic_fonts::FontFile("DejaVuSans.ttf");

// Both flags together ask for a subset whose keep-list holds glyph indices. TTFCFP_FLAGS_SUBSET
// alone means a character list, which the refusal cases expect to be unsupported.
constexpr USHORT kGlyphListSubset = TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_GLYPHLIST;

// The package as the filter asks for it, with the C heap.
struct Package {
  // Null until the call allocates a block, or set to a caller-made block that the call may grow.
  // It is freed with std::free to match the std::malloc and std::realloc passed in.
  BYTE* bytes = nullptr;
  // The capacity of bytes, which the call updates when it allocates or grows the block.
  ULONG size = 0;
  // How many bytes of font were produced, never more than size.
  ULONG written = 0;
  ~Package() { std::free(bytes); }
  // Copies only the written bytes, not the whole capacity.
  std::vector<BYTE> Content() const { return {bytes, bytes + written}; }
};

// Passes collection index 0, the subset format and a null reserved pointer; the refusal cases show
// that a non-null reserved pointer is rejected.
ULONG Subset(const std::vector<BYTE>& font, const std::vector<USHORT>& glyphs, Package& out) {
  return CreateFontPackage(font.data(), static_cast<ULONG>(font.size()), &out.bytes, &out.size,
                           &out.written, kGlyphListSubset, 0, TTFCFP_SUBSET, 0, 0,
                           TTFCFP_DONT_CARE, glyphs.data(), static_cast<USHORT>(glyphs.size()),
                           std::malloc, std::realloc, std::free, nullptr);
}

// Maps each character through the face's cmap and keeps duplicates and order. A character the font
// lacks would give glyph 0.
std::vector<USHORT> GlyphsOf(FT_Face face, const std::u32string& text) {
  std::vector<USHORT> glyphs;
  for (char32_t c : text) glyphs.push_back(static_cast<USHORT>(FT_Get_Char_Index(face, c)));
  return glyphs;
}

class CreateFontPackageTest : public ::testing::Test {
 protected:
  // Declared before full_, so it is initialised first; full_ opens the face from its own copy of
  // these bytes.
  std::vector<BYTE> font_ = fonttest::ReadFileBytes(kSans);
  CFreeTypeFace full_{font_};
};

TEST_F(CreateFontPackageTest, KeepsRequestedGlyphsAtTheirIndicesWithTheirOutlines) {
  ASSERT_TRUE(full_.Loaded());
  // Duplicates as a glyph run has them; Ä and é are composites whose
  // components must come along.
  const std::vector<USHORT> glyphs = GlyphsOf(full_.Get(), U"Hello Äé wörld");
  Package package;
  ASSERT_EQ(FONTPACKAGE_OK, Subset(font_, glyphs, package));
  ASSERT_GT(package.written, 0u);
  EXPECT_GE(package.size, package.written);

  // Opening the package with FreeType is what checks that the output is a loadable font.
  CFreeTypeFace subset(package.Content());
  ASSERT_TRUE(subset.Loaded()) << "FreeType error " << subset.Error();
  for (USHORT glyph : glyphs) {
    // Glyph 0 is the missing-glyph box, so a 0 here would mean the text used a character the font
    // lacks and the check would prove nothing.
    ASSERT_NE(0, glyph);
    const auto kept = OutlineOf(subset.Get(), glyph);
    ASSERT_TRUE(kept.loaded) << "glyph " << glyph;
    // Outlines compare points, tags, contour ends and advance in font units. A composite that lost
    // its components would therefore differ.
    EXPECT_EQ(OutlineOf(full_.Get(), glyph), kept) << "glyph " << glyph;
  }
  // The missing-glyph box stays drawable.
  EXPECT_EQ(OutlineOf(full_.Get(), 0), OutlineOf(subset.Get(), 0));
  // The text's characters still map to the same glyphs.
  EXPECT_EQ(glyphs, GlyphsOf(subset.Get(), U"Hello Äé wörld"));
  // And it is a subset: a glyph nobody asked for has lost its outline.
  const unsigned z = FT_Get_Char_Index(full_.Get(), U'Z');
  // The subset keeps the full glyph count, so Z's index stays valid and every glyph stays at its
  // index.
  ASSERT_LT(z, static_cast<unsigned>(subset.Get()->num_glyphs));
  EXPECT_FALSE(OutlineOf(full_.Get(), z).points.empty());
  // An empty outline shows that Z's data was dropped while its slot remained.
  EXPECT_TRUE(OutlineOf(subset.Get(), z).points.empty());
  // A subset for about a dozen glyphs must come to less than a twentieth of the font.
  EXPECT_LT(package.written * 20, font_.size());
}

TEST_F(CreateFontPackageTest, DropsLayoutTablesAndKeepsWhatDrawingNeeds) {
  Package package;
  ASSERT_EQ(FONTPACKAGE_OK, Subset(font_, GlyphsOf(full_.Get(), U"Abc"), package));
  CFreeTypeFace subset(package.Content());
  ASSERT_TRUE(subset.Loaded());
  // The sfnt directory of the subset, in directory order.
  const auto tags = fonttest::TableTags(subset.Get());
  // The tables needed to map characters and draw glyphs must remain.
  for (const char* needed : {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "OS/2"}) {
    EXPECT_NE(tags.end(), std::find(tags.begin(), tags.end(), needed)) << needed;
  }
  // Layout and kerning tables are expected to be gone.
  for (const char* dropped : {"GSUB", "GPOS", "GDEF", "MATH", "kern"}) {
    EXPECT_EQ(tags.end(), std::find(tags.begin(), tags.end(), dropped)) << dropped;
  }
}

// Counts the caller's allocation functions, so the in/out buffer contract
// can be seen.
int g_allocations = 0;
int g_reallocations = 0;
// When set, both counting functions return null to act out a failed allocation. The test clears it
// right after the call, so other cases are not affected.
bool g_failAllocation = false;
void* CountingAllocate(SIZE_T size) {
  ++g_allocations;
  return g_failAllocation ? nullptr : std::malloc(size);
}
void* CountingReallocate(void* block, SIZE_T size) {
  ++g_reallocations;
  return g_failAllocation ? nullptr : std::realloc(block, size);
}

// One case of the in/out buffer contract: the block handed in, whether allocation fails, and what
// the call should return and how often it should call each function.
struct BufferCase {
  const char* name;
  ULONG initialSize;  // 0: no block given
  bool failAllocation;
  ULONG expected;
  int allocations;
  int reallocations;
};

class CreateFontPackageBufferTest : public CreateFontPackageTest,
                                    public ::testing::WithParamInterface<BufferCase> {};

TEST_P(CreateFontPackageBufferTest, MakesGrowsOrReusesTheCallersBlock) {
  const BufferCase& c = GetParam();
  g_allocations = g_reallocations = 0;
  g_failAllocation = c.failAllocation;
  Package package;
  if (c.initialSize) {
    package.bytes = static_cast<BYTE*>(std::malloc(c.initialSize));
    package.size = c.initialSize;
  }
  // Kept to check that a refused call leaves the caller's pointer as it was.
  BYTE* const given = package.bytes;
  const std::vector<USHORT> glyphs = GlyphsOf(full_.Get(), U"Ab");
  const ULONG result = CreateFontPackage(
      font_.data(), static_cast<ULONG>(font_.size()), &package.bytes, &package.size,
      &package.written, kGlyphListSubset, 0, TTFCFP_SUBSET, 0, 0, TTFCFP_DONT_CARE, glyphs.data(),
      static_cast<USHORT>(glyphs.size()), CountingAllocate, CountingReallocate, std::free, nullptr);
  g_failAllocation = false;
  EXPECT_EQ(c.expected, result);
  EXPECT_EQ(c.allocations, g_allocations);
  EXPECT_EQ(c.reallocations, g_reallocations);
  // On failure the caller's block and size are expected unchanged, and written is cleared to 0.
  if (result != FONTPACKAGE_OK) {
    EXPECT_EQ(given, package.bytes);
    EXPECT_EQ(c.initialSize, package.size);
    EXPECT_EQ(0u, package.written);
    return;
  }
  EXPECT_LE(package.written, package.size);
  EXPECT_TRUE(CFreeTypeFace(package.Content()).Loaded());
  // When the given block was already big enough, it is reused without growing, so size stays at
  // its first value. For example, 1 << 20 bytes holds a two-glyph subset.
  if (c.initialSize >= package.written) {
    EXPECT_EQ(c.initialSize, package.size);
  }
}

// Without a block the call allocates once. A 16-byte block is grown by one realloc, and a 1 MiB
// block is reused with no calls. Each failing case makes exactly one attempt and returns out of
// memory.
INSTANTIATE_TEST_SUITE_P(
    Buffers, CreateFontPackageBufferTest,
    ::testing::Values(BufferCase{"NoBlock", 0, false, FONTPACKAGE_OK, 1, 0},
                      BufferCase{"SmallBlockGrows", 16, false, FONTPACKAGE_OK, 0, 1},
                      BufferCase{"LargeBlockReused", 1 << 20, false, FONTPACKAGE_OK, 0, 0},
                      BufferCase{"AllocationFails", 0, true, FONTPACKAGE_E_OUT_OF_MEMORY, 1, 0},
                      BufferCase{"GrowthFails", 16, true, FONTPACKAGE_E_OUT_OF_MEMORY, 0, 1}),
    CaseName());

// The defaults describe a valid glyph-list request, and each case changes one field to make the
// call refuse.
struct RefusalCase {
  const char* name;
  ULONG expected;
  USHORT flags = kGlyphListSubset;
  USHORT collectionIndex = 0;
  USHORT format = TTFCFP_SUBSET;
  std::vector<USHORT> glyphs = {36, 37};
  bool garbageSource = false;
  bool nullSource = false;
  bool nullKeepList = false;
  bool nullBytesWritten = false;
  bool nullReallocate = false;
  bool reservedGiven = false;
};

class CreateFontPackageRefusalTest : public CreateFontPackageTest,
                                     public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CreateFontPackageRefusalTest, RefusesWithoutTouchingTheCallersBuffer) {
  const RefusalCase& c = GetParam();
  // Filler bytes that do not form a font.
  std::vector<BYTE> garbage(4096, 0x5A);
  const std::vector<BYTE>& source = c.garbageSource ? garbage : font_;
  Package package;
  package.written = 77;
  int reserved = 0;
  // Each flag of the case swaps one argument for null or a non-null reserved pointer; all other
  // arguments are the valid defaults.
  const ULONG result = CreateFontPackage(
      c.nullSource ? nullptr : source.data(), static_cast<ULONG>(source.size()), &package.bytes,
      &package.size, c.nullBytesWritten ? nullptr : &package.written, c.flags, c.collectionIndex,
      c.format, 0, 0, TTFCFP_DONT_CARE, c.nullKeepList ? nullptr : c.glyphs.data(),
      static_cast<USHORT>(c.glyphs.size()), std::malloc, c.nullReallocate ? nullptr : std::realloc,
      std::free, c.reservedGiven ? &reserved : nullptr);
  EXPECT_EQ(c.expected, result);
  EXPECT_EQ(nullptr, package.bytes);
  EXPECT_EQ(0u, package.size);
  // The count is cleared once the arguments are usable at all.
  if (c.expected != FONTPACKAGE_E_INVALID_ARGUMENT) {
    EXPECT_EQ(0u, package.written);
  }
}

// Designated initialisers leave every unnamed field at its valid default. In GlyphBeyondTheFont,
// 65000 lies past the font's glyph count.
const RefusalCase kRefusals[] = {
    {.name = "NullSource", .expected = FONTPACKAGE_E_INVALID_ARGUMENT, .nullSource = true},
    {.name = "NullKeepListWithCount", .expected = FONTPACKAGE_E_INVALID_ARGUMENT,
     .nullKeepList = true},
    {.name = "NullBytesWritten", .expected = FONTPACKAGE_E_INVALID_ARGUMENT,
     .nullBytesWritten = true},
    {.name = "NullReallocate", .expected = FONTPACKAGE_E_INVALID_ARGUMENT, .nullReallocate = true},
    {.name = "ReservedGiven", .expected = FONTPACKAGE_E_INVALID_ARGUMENT, .reservedGiven = true},
    {.name = "CharacterList", .expected = FONTPACKAGE_E_UNSUPPORTED, .flags = TTFCFP_FLAGS_SUBSET},
    {.name = "CollectionMember", .expected = FONTPACKAGE_E_UNSUPPORTED, .collectionIndex = 1},
    {.name = "DeltaFormat", .expected = FONTPACKAGE_E_UNSUPPORTED, .format = 2},
    {.name = "GlyphBeyondTheFont", .expected = FONTPACKAGE_E_GLYPH_RANGE, .glyphs = {36, 65000}},
    {.name = "NotAFont", .expected = FONTPACKAGE_E_BAD_FONT, .garbageSource = true},
};

INSTANTIATE_TEST_SUITE_P(Refusals, CreateFontPackageRefusalTest,
                         ::testing::ValuesIn(kRefusals),
                         CaseName());

}  // namespace
