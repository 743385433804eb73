// Planning the prefix renames that make one ticket's declarations agree with
// another's, on tables alone.

#include "driver/xps/filter/printticket/namespace_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "driver/xps/filter/printticket/merge_ticket_document.h"
#include "driver/xps/filter/printticket/ticket_namespaces.h"
#include "tests/support/case_name.h"

namespace {

using ::testing::ElementsAreArray;

using Declarations = std::vector<std::pair<std::u16string, std::u16string>>;  // (declaration, uri)

// (old declaration, new declaration, uri)
struct Rename {
  std::u16string from;
  std::u16string to;
  std::u16string uri;
  // Defaulted equality compares all three fields, so ElementsAreArray in the test below fails on a
  // wrong uri as well as on wrong prefixes, and on any difference in order or count.
  bool operator==(const Rename&) const = default;
};

// Gtest uses this to print Rename values in failure messages; each char16_t is narrowed to char,
// which keeps the ASCII test data readable, and the uri is left out of the printout.
void PrintTo(const Rename& rename, std::ostream* out) {
  *out << std::string(rename.from.begin(), rename.from.end()) << " -> "
       << std::string(rename.to.begin(), rename.to.end());
}

// Appends the pairs in order, so index i of the table is entry i of the list; a failing Append is
// recorded as a test failure, but the loop goes on and the partial table is still returned.
CNamespaceTable TableOf(const Declarations& declarations) {
  CNamespaceTable table;
  for (const auto& [declaration, uri] : declarations) EXPECT_EQ(table.Append(declaration.c_str(), uri.c_str()), S_OK);
  return table;
}

// Reads the table back in index order, so comparing with a Declarations list checks order as well
// as contents.
Declarations Contents(const CNamespaceTable& table) {
  Declarations contents;
  for (std::size_t i = 0; i < table.Count(); ++i) {
    contents.emplace_back(table.At(i).declaration.Text(), table.At(i).uri.Text());
  }
  return contents;
}

// A u16string copy of the framework URI, so it can sit in Declarations initializer lists next to
// the u"" literals.
const std::u16string kFw = kFrameworkNamespaceUri;

// One planning case: target is the table that declarations are matched against, adjusted is the
// table MatchNamespaces may edit, renames is the expected plan in order, and adjustedAfter is what
// adjusted must hold afterwards.
struct MatchCase {
  const char* name;
  Declarations target;
  Declarations adjusted;
  std::vector<Rename> renames;
  Declarations adjustedAfter;
};

class MatchNamespacesTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchNamespacesTest, PlansTheRenames) {
  const MatchCase& test = GetParam();
  const CNamespaceTable target = TableOf(test.target);
  CNamespaceTable adjusted = TableOf(test.adjusted);
  CPrefixRenameList renames;

  // An ASSERT, because the checks below only mean something once the plan was made.
  ASSERT_EQ(MatchNamespaces(target, adjusted, &renames), S_OK);

  std::vector<Rename> planned;
  // Flattens each planned rename into a Rename, keeping the list's order, so it can be compared
  // with the expected vector.
  for (std::size_t i = 0; i < renames.Count(); ++i) {
    planned.push_back(
        {renames.At(i).oldDeclaration.Text(), renames.At(i).newDeclaration.Text(), renames.At(i).uri.Text()});
  }
  EXPECT_THAT(planned, ElementsAreArray(test.renames));
  EXPECT_EQ(Contents(adjusted), test.adjustedAfter);
  // The target was built from test.target, so equality here shows that MatchNamespaces left its
  // first argument as it was.
  EXPECT_EQ(Contents(target), test.target) << "the target is never changed";
}

// Builds xmlns:ns0000 through xmlns:ns0009 for urn:n0 through urn:n9 by appending one decimal
// digit to xmlns:ns000, which uses up every fresh prefix that ends in a decimal digit.
Declarations TenNumbered() {
  Declarations numbered;
  for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
    numbered.emplace_back(std::u16string(u"xmlns:ns000") + digit, std::u16string(u"urn:n") + digit);
  }
  return numbered;
}

// Takes the list by value and adds xmlns:foo for urn:a at its end, where it clashes with a target
// that declares foo for another namespace.
Declarations WithClash(Declarations declarations) {
  declarations.emplace_back(u"xmlns:foo", u"urn:a");
  return declarations;
}

// Read across the cases: a namespace that both tables share under different prefixes is planned as
// a rename to the target's prefix, yet its entry in adjusted stays as it was. A prefix that the
// target binds to another namespace is renamed in adjusted itself, to a fresh nsNNNN prefix. Fresh
// prefixes count up from ns0000 and skip any that either table declares; for example, target
// ns0000 and adjusted ns0001 give ns0002, and ns0009 is followed by ns000A. The framework
// namespace gets no rename, and a namespace that only adjusted declares keeps its prefix.
INSTANTIATE_TEST_SUITE_P(Cases, MatchNamespacesTest,
                         ::testing::Values(MatchCase{"SamePrefixSameNamespace",
                                                     {{u"xmlns:psk", u"urn:k"}},
                                                     {{u"xmlns:psk", u"urn:k"}},
                                                     {},
                                                     {{u"xmlns:psk", u"urn:k"}}},
                                           MatchCase{"SharedNamespaceTakesTheTargetsPrefix",
                                                     {{u"xmlns:psk", u"urn:k"}},
                                                     {{u"xmlns:ns0000", u"urn:k"}},
                                                     {{u"xmlns:ns0000", u"xmlns:psk", u"urn:k"}},
                                                     {{u"xmlns:ns0000", u"urn:k"}}},
                                           MatchCase{"PrefixTakenForAnotherNamespaceMovesToAFreshOne",
                                                     {{u"xmlns:foo", u"urn:b"}},
                                                     {{u"xmlns:foo", u"urn:a"}},
                                                     {{u"xmlns:foo", u"xmlns:ns0000", u"urn:a"}},
                                                     {{u"xmlns:ns0000", u"urn:a"}}},
                                           MatchCase{"SecondClashGetsTheNextFreshPrefix",
                                                     {{u"xmlns:foo", u"urn:b"}, {u"xmlns:bar", u"urn:d"}},
                                                     {{u"xmlns:foo", u"urn:a"}, {u"xmlns:bar", u"urn:c"}},
                                                     {{u"xmlns:foo", u"xmlns:ns0000", u"urn:a"},
                                                      {u"xmlns:bar", u"xmlns:ns0001", u"urn:c"}},
                                                     {{u"xmlns:ns0000", u"urn:a"}, {u"xmlns:ns0001", u"urn:c"}}},
                                           MatchCase{"FreshPrefixSkipsThoseEitherTableDeclares",
                                                     {{u"xmlns:foo", u"urn:b"}, {u"xmlns:ns0000", u"urn:x"}},
                                                     {{u"xmlns:foo", u"urn:a"}, {u"xmlns:ns0001", u"urn:y"}},
                                                     {{u"xmlns:foo", u"xmlns:ns0002", u"urn:a"}},
                                                     {{u"xmlns:ns0002", u"urn:a"}, {u"xmlns:ns0001", u"urn:y"}}},
                                           MatchCase{"FreshPrefixesCountInUpperCaseHexadecimal",
                                                     {{u"xmlns:foo", u"urn:b"}},
                                                     WithClash(TenNumbered()),
                                                     {{u"xmlns:foo", u"xmlns:ns000A", u"urn:a"}},
                                                     [] {
                                                       // The expected adjusted table for the hexadecimal
                                                       // case: the ten numbered entries are untouched, and
                                                       // the clashing foo entry, still last in the list, is
                                                       // now under ns000A.
                                                       Declarations after = TenNumbered();
                                                       after.emplace_back(u"xmlns:ns000A", u"urn:a");
                                                       return after;
                                                     }()},
                                           MatchCase{"FrameworkKeepsEachTicketsOwnPrefix",
                                                     {{u"xmlns:psf", kFw}, {u"xmlns:ns0000", u"urn:b"}},
                                                     {{u"xmlns:ns0000", kFw}},
                                                     {},
                                                     {{u"xmlns:ns0000", kFw}}},
                                           MatchCase{"NamespaceOnlyTheAdjustedDeclaresStays",
                                                     {{u"xmlns:psk", u"urn:k"}},
                                                     {{u"xmlns:foo", u"urn:a"}},
                                                     {},
                                                     {{u"xmlns:foo", u"urn:a"}}}),
                         CaseName());

// FindByUri gives index 1 although xmlns:c also maps to urn:two, so the first match wins. After
// index is reset to 99, the two misses leave it at 99, so a not-found lookup does not write the
// index.
TEST(NamespaceTable, LookupsGiveTheFirstMatchOrNotFound) {
  const CNamespaceTable table = TableOf({{u"xmlns:a", u"urn:one"}, {u"xmlns:b", u"urn:two"}, {u"xmlns:c", u"urn:two"}});
  std::size_t index = 99;
  EXPECT_EQ(table.FindByUri(u"urn:two", &index), MERGE_FOUND);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(table.FindByDeclaration(u"xmlns:c", &index), MERGE_FOUND);
  EXPECT_EQ(index, 2u);
  index = 99;
  EXPECT_EQ(table.FindByDeclaration(u"xmlns:C", &index), MERGE_NOT_FOUND) << "case-sensitive";
  EXPECT_EQ(table.FindByUri(u"urn:tw", &index), MERGE_NOT_FOUND) << "whole strings only";
  EXPECT_EQ(index, 99u);
}

}  // namespace
