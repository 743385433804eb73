/*
 * Tests the free functions that judge, resolve and compare part names. PartNameProblem decides
 * whether a name is well formed, and ResolvePartReference turns a relative reference from a base
 * part into an absolute part name or refuses it with a problem text. PartNameKey maps names that
 * differ only in letter case or in percent-escapes to one key. RelationshipsPartName and
 * IsRelationshipsPartName place relationships parts, and ParsePieceItemName recognises the ZIP
 * items that carry the pieces of an interleaved part.
 */
#include "host/package/part_name.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  const char* name;
  bool valid;
};

class PartNameValidity : public ::testing::TestWithParam<NameCase> {};

TEST_P(PartNameValidity, IsJudgedByTheFormatRules) {
  // A name counts as valid exactly when PartNameProblem reports no problem; the name is streamed
  // so that a failing case shows which input it was.
  EXPECT_EQ(!PartNameProblem(GetParam().name).has_value(), GetParam().valid) << GetParam().name;
}

// Refused forms include a trailing slash, a relative name, an empty segment, dot segments, a
// trailing dot, a backslash, an escaped slash or backslash, a malformed or cut-short escape and a
// control character, while a percent-escaped non-ASCII name is accepted.
INSTANTIATE_TEST_SUITE_P(
    Names, PartNameValidity,
    ::testing::Values(NameCase{"/Documents/1/Pages/1.fpage", true}, NameCase{"/a", true},
                      NameCase{"/Resources/caf%C3%A9.png", true}, NameCase{"/Documents/1/Pages/1.fpage/", false},
                      NameCase{"Documents/1.fpage", false}, NameCase{"/", false}, NameCase{"", false},
                      NameCase{"/a//b", false}, NameCase{"/a/./b", false}, NameCase{"/../evil", false},
                      NameCase{"/a/../../evil", false}, NameCase{"/a/b.", false}, NameCase{"/a\\b", false},
                      NameCase{"/a%2Fb", false}, NameCase{"/a%5cb", false}, NameCase{"/a%zzb", false},
                      NameCase{"/a%4", false}, NameCase{"/a\tb", false}));

struct ResolveCase {
  const char* base;
  const char* reference;
  // When this is null the reference must be refused and the problem text must be filled; otherwise
  // it is the exact absolute name expected.
  const char* resolved;  // null: refused
};

class ReferenceResolution : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ReferenceResolution, FollowsRelativeUriRules) {
  const ResolveCase& c = GetParam();
  std::string problem;
  std::optional<std::string> resolved = ResolvePartReference(c.base, c.reference, &problem);
  if (!c.resolved) {
    EXPECT_FALSE(resolved) << c.reference << " gave " << resolved.value_or("");
    EXPECT_FALSE(problem.empty());
  } else {
    ASSERT_TRUE(resolved) << c.reference << ": " << problem;
    EXPECT_EQ(*resolved, c.resolved);
  }
}

// From base /Documents/1/Pages/1.fpage the folder is /Documents/1/Pages, so three ".." steps reach
// the root and give /Resources/f.odttf, while a fourth step would escape it and is refused. A
// fragment is dropped, but a query, a scheme, a network path, a backslash, an empty or
// fragment-only reference and a trailing slash are all refused.
INSTANTIATE_TEST_SUITE_P(
    References, ReferenceResolution,
    ::testing::Values(
        ResolveCase{"/Documents/1/FixedDocument.fdoc", "Pages/1.fpage", "/Documents/1/Pages/1.fpage"},
        ResolveCase{"/Documents/1/Pages/1.fpage", "../../../Resources/f.odttf", "/Resources/f.odttf"},
        ResolveCase{"/Documents/1/Pages/1.fpage", "./2.fpage", "/Documents/1/Pages/2.fpage"},
        ResolveCase{"/Documents/1/Pages/1.fpage", "/Abs/x.png", "/Abs/x.png"},
        ResolveCase{"/Documents/1/Pages/1.fpage", "2.fpage#Anchor", "/Documents/1/Pages/2.fpage"},
        ResolveCase{"/", "FixedDocumentSequence.fdseq", "/FixedDocumentSequence.fdseq"},
        ResolveCase{"/Documents/1/Pages/1.fpage", "../../../../escape.png", nullptr},
        ResolveCase{"/", "../escape.png", nullptr}, ResolveCase{"/a/b", "http://example.com/x.png", nullptr},
        ResolveCase{"/a/b", "//host/x.png", nullptr}, ResolveCase{"/a/b", "x.png?query", nullptr},
        ResolveCase{"/a/b", "..\\x.png", nullptr}, ResolveCase{"/a/b", "", nullptr},
        ResolveCase{"/a/b", "#only", nullptr}, ResolveCase{"/a/b", "c/", nullptr}));

TEST(PartNameKey, MakesEquivalentNamesEqual) {
  EXPECT_EQ(PartNameKey("/Documents/1/Pages/1.FPAGE"), PartNameKey("/documents/1/pages/1.fpage"));
  // The escape %41 and the letter it stands for must give the same key, just as letter case is
  // ignored.
  EXPECT_EQ(PartNameKey("/Resources/%41.png"), PartNameKey("/resources/a.png"));
  EXPECT_NE(PartNameKey("/Resources/a.png"), PartNameKey("/Resources/b.png"));
}

TEST(RelationshipsPartName, SitsInTheRelsFolderBesideItsSource) {
  // The root part's relationships live at /_rels/.rels: the name of the source is followed by
  // .rels inside a _rels folder beside it.
  EXPECT_EQ(RelationshipsPartName("/"), "/_rels/.rels");
  EXPECT_EQ(RelationshipsPartName("/FixedDocumentSequence.fdseq"), "/_rels/FixedDocumentSequence.fdseq.rels");
  EXPECT_EQ(RelationshipsPartName("/Documents/1/Pages/1.fpage"), "/Documents/1/Pages/_rels/1.fpage.rels");
  // The _rels folder and the .rels extension are matched without regard to case, and a folder
  // named rels without the underscore does not count.
  EXPECT_TRUE(IsRelationshipsPartName("/Documents/1/Pages/_RELS/1.fpage.RELS"));
  EXPECT_FALSE(IsRelationshipsPartName("/Documents/1/Pages/1.fpage"));
  EXPECT_FALSE(IsRelationshipsPartName("/rels/x.rels"));
}

struct PieceCase {
  const char* item;
  const char* part;  // null: not a piece
  unsigned index;
  bool last;
};

class PieceNames : public ::testing::TestWithParam<PieceCase> {};

TEST_P(PieceNames, AreRecognised) {
  const PieceCase& c = GetParam();
  std::optional<ZipPiece> piece = ParsePieceItemName(c.item);
  if (!c.part) {
    EXPECT_FALSE(piece) << c.item;
    return;
  }
  ASSERT_TRUE(piece) << c.item;
  EXPECT_EQ(piece->partItem, c.part);
  EXPECT_EQ(piece->index, c.index);
  EXPECT_EQ(piece->last, c.last);
}

// The piece suffix is matched without regard to case, the index must be digits and not empty, and
// a piece needs a part item name in front of it.
INSTANTIATE_TEST_SUITE_P(Items, PieceNames,
                         ::testing::Values(PieceCase{"Pages/1.fpage/[0].piece", "Pages/1.fpage", 0, false},
                                           PieceCase{"Pages/1.fpage/[12].last.piece", "Pages/1.fpage", 12, true},
                                           PieceCase{"Pages/1.fpage/[3].PIECE", "Pages/1.fpage", 3, false},
                                           PieceCase{"Pages/1.fpage/[].piece", nullptr, 0, false},
                                           PieceCase{"Pages/1.fpage/[x].piece", nullptr, 0, false},
                                           PieceCase{"Pages/1.fpage/[1].pieces", nullptr, 0, false},
                                           PieceCase{"[0].piece", nullptr, 0, false},
                                           PieceCase{"Pages/1.fpage", nullptr, 0, false}));

}  // namespace
