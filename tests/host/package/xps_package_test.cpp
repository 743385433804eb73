// Opening and reading input packages: the structure found, the pieces of
// interleaved parts joined, and every kind of malformed package refused with
// a message that names the fault.

#include "tests/support/case_name.h"
#include "host/package/xps_package.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

#include "host/package/host_error.h"
#include "host/package/part_limits.h"
#include "tests/host/support/memory_limit.h"
#include "tests/host/support/run_process.h"
#include "tests/host/support/refusal.h"
#include "tests/host/support/test_package.h"

namespace {

using Entries = std::vector<ZipEntry>;

// Copies the bytes one to one into a string so that content can be compared with the markup it was
// made from.
std::string Text(const std::vector<BYTE>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Yields entries.end() when no entry has this name; callers here dereference the result, so the
// name must exist.
Entries::iterator Find(Entries& entries, const std::string& name) {
  return std::find_if(entries.begin(), entries.end(), [&](const ZipEntry& entry) { return entry.name == name; });
}

// Only the first occurrence of from is replaced, and from must occur, since a position of npos
// makes std::string::replace throw.
void Replace(Entries& entries, const std::string& name, const std::string& from, const std::string& to) {
  std::string& content = Find(entries, name)->content;
  content.replace(content.find(from), from.size(), to);
}

// Navigates the package the way a reader does: the fixed representation leads to its documents, a
// document to its pages, and a page's relationships to its resources.
TEST(XpsPackage, FindsTheStructureOfAPackage) {
  CTempDir dir;
  XpsShape shape;
  shape.documents = 2;
  shape.pageTickets = true;
  WriteZip(dir.Path("in.xps"), MakeXpsEntries(shape));
  const CXpsPackage package(dir.Path("in.xps"));
  EXPECT_EQ(package.FixedRepresentation().name, "/FixedDocumentSequence.fdseq");
  EXPECT_EQ(package.Flavour(), XpsFlavour::kXps);

  const std::vector<const PackagePart*> documents = package.ReadDocumentReferences(package.FixedRepresentation());
  ASSERT_EQ(documents.size(), 2u);
  EXPECT_EQ(documents[1]->name, "/Documents/2/FixedDocument.fdoc");
  const std::vector<const PackagePart*> pages = package.ReadPageReferences(*documents[1]);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0]->name, "/Documents/2/Pages/1.fpage");
  EXPECT_EQ(pages[0]->contentType, "application/vnd.ms-package.xps-fixedpage+xml");

  const std::vector<PackageLink> links = package.ReadRelationships(pages[0]->name);
  // The page's two relationships come back in the order the markup lists them: the font first,
  // then the page's print ticket.
  ASSERT_EQ(links.size(), 2u);
  ASSERT_TRUE(links[0].target);
  EXPECT_EQ(links[0].target->name, std::string("/Resources/") + kTestFontGuid + ".odttf");
  EXPECT_EQ(links[1].target->name, "/Documents/2/Metadata/Page_1_PT.xml");
  // The lookup ignores letter case and gives the very same part object that the page reference
  // resolved to.
  EXPECT_EQ(package.Find("/documents/2/PAGES/1.fpage"), pages[0]);
  // A part with no relationships part yields an empty list rather than a refusal.
  EXPECT_TRUE(package.ReadRelationships("/Documents/2/FixedDocument.fdoc").empty());
}

TEST(XpsPackage, RecognisesOpenXps) {
  CTempDir dir;
  XpsShape shape;
  shape.openXps = true;
  WriteZip(dir.Path("in.oxps"), MakeXpsEntries(shape));
  const CXpsPackage package(dir.Path("in.oxps"));
  EXPECT_EQ(package.Flavour(), XpsFlavour::kOpenXps);
  EXPECT_EQ(package.ReadPageReferences(*package.ReadDocumentReferences(package.FixedRepresentation())[0]).size(), 2u);
}

TEST(XpsPackage, JoinsThePiecesOfAnInterleavedPart) {
  CTempDir dir;
  Entries entries = MakeXpsEntries({});
  auto page = Find(entries, "Documents/1/Pages/1.fpage");
  const std::string markup = page->content;
  entries.erase(page);
  // For markup of 100 bytes, third is 33 and the pieces are bytes 0 to 32, 33 to 65 and 66 to 99,
  // so the last piece takes whatever the division left over.
  const std::size_t third = markup.size() / 3;
  // Out of order in the ZIP file, as interleaving leaves them.
  entries.push_back({"Documents/1/Pages/1.fpage/[1].piece", markup.substr(third, third)});
  // The third field marks the item as stored uncompressed, so the pieces are joined across both
  // compression methods.
  entries.push_back({"Documents/1/Pages/1.fpage/[2].last.piece", markup.substr(2 * third), true});
  entries.push_back({"Documents/1/Pages/1.fpage/[0].piece", markup.substr(0, third)});
  WriteZip(dir.Path("in.xps"), entries);
  const CXpsPackage package(dir.Path("in.xps"));
  const PackagePart* part = package.Find("/Documents/1/Pages/1.fpage");
  ASSERT_TRUE(part);
  // The part is backed by its three piece items, and its size is the sum of their lengths.
  EXPECT_EQ(package.ItemsOf(*part).size(), 3u);
  EXPECT_EQ(part->size, markup.size());
  EXPECT_EQ(Text(package.ReadContent(*part, kMaxPartSize, "a part")), markup);
}

struct MalformedCase {
  const char* name;
  std::function<void(Entries&)> damage;
  // A substring that must appear in the refusal message; the whole message is printed when it does
  // not.
  const char* expected;  // part of the message
};

class MalformedAtOpening : public ::testing::TestWithParam<MalformedCase> {};

// Every case starts from a sound package, applies one kind of damage and expects construction of
// CXpsPackage itself to refuse.
TEST_P(MalformedAtOpening, IsRefusedWithItsReason) {
  CTempDir dir;
  Entries entries = MakeXpsEntries({});
  GetParam().damage(entries);
  WriteZip(dir.Path("in.xps"), entries);
  const std::string message = RefusalOf([&] { CXpsPackage package(dir.Path("in.xps")); });
  EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
}

// DuplicateIgnoringCase adds a lower-cased copy of an existing page name, PiecesWithAGap omits
// piece 1 between pieces 0 and 2, PieceAndWholePart adds a piece for a page already present whole,
// and BrokenPackageRelationships strips the Id of a relationship.
INSTANTIATE_TEST_SUITE_P(
    Packages, MalformedAtOpening,
    ::testing::Values(
        MalformedCase{"NoContentTypes", [](Entries& e) { e.erase(Find(e, "[Content_Types].xml")); },
                      "has no [Content_Types].xml"},
        MalformedCase{"NoPackageRelationships", [](Entries& e) { e.erase(Find(e, "_rels/.rels")); },
                      "has no fixed representation"},
        MalformedCase{"NoFixedRepresentation",
                      [](Entries& e) { Replace(e, "_rels/.rels", "fixedrepresentation", "something-else"); },
                      "has no fixed representation"},
        MalformedCase{"FixedRepresentationMissing",
                      [](Entries& e) { Replace(e, "_rels/.rels", "/FixedDocumentSequence.fdseq", "/Gone.fdseq"); },
                      "targets /Gone.fdseq, which is not in the package"},
        MalformedCase{"FixedRepresentationNotASequence",
                      [](Entries& e) { Replace(e, "_rels/.rels", "/FixedDocumentSequence.fdseq",
                                               "/Documents/1/FixedDocument.fdoc"); },
                      "is not a FixedDocumentSequence"},
        MalformedCase{"EscapesTheRoot", [](Entries& e) { e.push_back({"../outside.fpage", "x"}); },
                      "\"../outside.fpage\" is not a valid part name"},
        MalformedCase{"DuplicateIgnoringCase",
                      [](Entries& e) { e.push_back({"documents/1/pages/1.FPAGE", "x"}); }, "name the same part"},
        MalformedCase{"NoContentType", [](Entries& e) { e.push_back({"Resources/data.unknown", "x"}); },
                      "/Resources/data.unknown: the part has no content type"},
        MalformedCase{"PiecesWithAGap",
                      [](Entries& e) {
                        e.push_back({"Resources/a.ttf/[0].piece", "x"});
                        e.push_back({"Resources/a.ttf/[2].last.piece", "y"});
                      },
                      "pieces of the part"},
        MalformedCase{"PieceAndWholePart",
                      [](Entries& e) { e.push_back({"Documents/1/Pages/1.fpage/[0].last.piece", "x"}); },
                      "name the same part"},
        MalformedCase{"BrokenContentTypes",
                      [](Entries& e) { Replace(e, "[Content_Types].xml", "</Types>", "</Typos>"); },
                      "[Content_Types].xml:"},
        MalformedCase{"BrokenPackageRelationships",
                      [](Entries& e) { Replace(e, "_rels/.rels", "Id=\"rel1\"", ""); }, "has no Id"}),
    CaseName());

TEST(XpsPackage, RefusesFilesThatAreNoZipPackage) {
  CTempDir dir;
  WriteZip(dir.Path("good.xps"), MakeXpsEntries({}));
  const std::string good = ReadFile(dir.Path("good.xps"));
  WriteFile(dir.Path("text.xps"), "this is not a package\n");
  WriteFile(dir.Path("truncated.xps"), good.substr(0, good.size() / 2));
  // Cutting only the last 10 bytes damages the end of the file, where a ZIP reader looks first,
  // while the halved file loses the whole central directory.
  WriteFile(dir.Path("tail-cut.xps"), good.substr(0, good.size() - 10));
  for (const char* name : {"text.xps", "truncated.xps", "tail-cut.xps"}) {
    const std::string message = RefusalOf([&] { CXpsPackage package(dir.Path(name)); });
    EXPECT_NE(message.find("not a ZIP package"), std::string::npos) << message;
  }
  // A path that does not exist is refused with its own message rather than as a damaged package.
  EXPECT_NE(RefusalOf([&] { CXpsPackage package(dir.Path("missing.xps")); }).find("no such file"), std::string::npos);
}

TEST(XpsPackage, RefusesTwoItemsOfTheSameName) {
  CTempDir dir;
  // libzip cannot write such a file; Python's zipfile can.
  const ProcessResult made = RunProcess({"python3", "-W", "ignore", "-c",
                                         "import sys, zipfile\n"
                                         "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                         "z.writestr('a.xml', '1')\nz.writestr('a.xml', '2')\nz.close()\n",
                                         dir.Path("twice.xps")});
  ASSERT_EQ(made.exitStatus, 0) << made.err;
  EXPECT_NE(RefusalOf([&] { CXpsPackage package(dir.Path("twice.xps")); }).find("same name"), std::string::npos);
}

struct LateFaultCase {
  const char* name;
  std::function<void(Entries&)> damage;
  std::function<void(const CXpsPackage&)> read;
  const char* expected;
};

class MalformedWhenRead : public ::testing::TestWithParam<LateFaultCase> {};

// Faults inside parts are found when the part is read, not before.
TEST_P(MalformedWhenRead, IsRefusedWhenThePartIsRead) {
  CTempDir dir;
  Entries entries = MakeXpsEntries({});
  GetParam().damage(entries);
  WriteZip(dir.Path("in.xps"), entries);
  const CXpsPackage package(dir.Path("in.xps"));
  const std::string message = RefusalOf([&] { GetParam().read(package); });
  EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
}

// Reading the document references parses the sequence part, so faults in the sequence surface
// here; at(0) throws when the sequence lists no document.
const PackagePart& FirstDocument(const CXpsPackage& package) {
  return *package.ReadDocumentReferences(package.FixedRepresentation()).at(0);
}

// From /Documents/1/Pages, "../Missing" resolves to /Documents/1/Missing and four ".." steps go
// past the root. In PageOfAnotherKind, "../../_rels/.rels" read from /Documents/1 resolves to
// /_rels/.rels, a relationships part listed as a page.
INSTANTIATE_TEST_SUITE_P(
    Parts, MalformedWhenRead,
    ::testing::Values(
        LateFaultCase{"RelationshipToMissingPart",
                      [](Entries& e) {
                        Replace(e, "Documents/1/Pages/_rels/2.fpage.rels", "../../../Resources", "../Missing");
                      },
                      [](const CXpsPackage& p) { p.ReadRelationships("/Documents/1/Pages/2.fpage"); },
                      "/Documents/1/Pages/_rels/2.fpage.rels: relationship rel1 targets /Documents/1/Missing/"},
        LateFaultCase{"RelationshipEscapingTheRoot",
                      [](Entries& e) {
                        Replace(e, "Documents/1/Pages/_rels/1.fpage.rels", "../../../Resources", "../../../../R");
                      },
                      [](const CXpsPackage& p) { p.ReadRelationships("/Documents/1/Pages/1.fpage"); },
                      "escapes the package root"},
        LateFaultCase{"DocumentMissing",
                      [](Entries& e) { Replace(e, "FixedDocumentSequence.fdseq", "Documents/1/", "Documents/9/"); },
                      [](const CXpsPackage& p) { FirstDocument(p); },
                      "/FixedDocumentSequence.fdseq:2: Source /Documents/9/FixedDocument.fdoc is not in the package"},
        LateFaultCase{"PageOfAnotherKind",
                      [](Entries& e) {
                        Replace(e, "Documents/1/FixedDocument.fdoc", "Pages/2.fpage", "../../_rels/.rels");
                      },
                      [](const CXpsPackage& p) { p.ReadPageReferences(FirstDocument(p)); },
                      "has the content type application/vnd.openxmlformats-package.relationships+xml"},
        LateFaultCase{"DocumentNotWellFormed",
                      [](Entries& e) { Replace(e, "Documents/1/FixedDocument.fdoc", "</FixedDocument>", ""); },
                      [](const CXpsPackage& p) { p.ReadPageReferences(FirstDocument(p)); },
                      "/Documents/1/FixedDocument.fdoc:"},
        LateFaultCase{"SequenceOfTheWrongNamespace",
                      [](Entries& e) {
                        Replace(e, "FixedDocumentSequence.fdseq", "microsoft.com/xps/2005/06", "example.com/x");
                      },
                      [](const CXpsPackage& p) { FirstDocument(p); }, "the root element is not FixedDocumentSequence"}),
    CaseName());

// Page 2 is stored, so its text lies verbatim in the file and changing one letter leaves a
// well-formed archive whose data no longer matches its checksum.
TEST(XpsPackage, FindsCorruptDataWhenReadingAndWhenCopying) {
  CTempDir dir;
  Entries entries = MakeXpsEntries({});
  Find(entries, "Documents/1/Pages/2.fpage")->stored = true;
  WriteZip(dir.Path("in.xps"), entries);
  std::string file = ReadFile(dir.Path("in.xps"));
  const std::size_t text = file.find("Document 1 page 2");
  ASSERT_NE(text, std::string::npos);
  file[text] = 'd';
  WriteFile(dir.Path("in.xps"), file);

  const CXpsPackage package(dir.Path("in.xps"));
  const PackagePart* page = package.Find("/Documents/1/Pages/2.fpage");
  ASSERT_TRUE(page);
  EXPECT_NE(RefusalOf([&] { package.ReadContent(*page, kMaxPartSize, "a part"); }).find("corrupt"), std::string::npos);
  // Copying the stored data into another archive must catch the same corruption, even though
  // nothing is inflated on that path.
  const std::string out = dir.Path("out.zip");
  COutputFile output(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), out);
  CZipWriter writer(output);
  EXPECT_NE(RefusalOf([&] { package.CopyStored(*page, writer); }).find("/Documents/1/Pages/2.fpage: the stored "
                                                                        "data is corrupt"),
            std::string::npos);
}

}  // namespace

namespace {

// Bytes that deflate cannot shrink, so that an item's compressed data is
// large enough to hold the size it declares.
std::string Noise(std::size_t size) {
  // The fixed seed gives the same bytes on every run, so the sizes written and the refusals met do
  // not vary.
  std::mt19937 random(7);
  std::string noise(size, '\0');
  // Each byte keeps only the low eight bits of the generator's 32-bit output.
  for (char& byte : noise) byte = static_cast<char>(random());
  return noise;
}

// Opens the package at path and reads every part whole; a refusal is
// printed and ends the process with status 3.
[[noreturn]] void ReadEveryPart(const std::string& path) {
  // Status 3 tells a refusal apart from normal completion (status 0) and from a crash, and _Exit
  // ends the child at once without running destructors or test teardown.
  try {
    const CXpsPackage package(path);
    for (const PackagePart& part : package.Parts()) package.ReadContent(part, kMaxPartSize, "a part");
  } catch (const CHostError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    std::_Exit(3);
  }
  std::_Exit(0);
}

struct DeclaredSizeCase {
  const char* name;
  const char* entry;
  std::uint64_t declared;
  bool zip64;
  // Without it the item's compressed data is only a few bytes long, so any large declared size
  // already exceeds what that data could hold.
  std::size_t noise;    // incompressible bytes added to the entry's content
  const char* message;  // after "/<entry>: "
};

class DeclaredSize : public ::testing::TestWithParam<DeclaredSizeCase> {};

// A ZIP file's sizes are its maker's word. One that the item's data cannot
// hold, or one above the ceiling of the part, is refused when the package is
// opened, naming the part, and nothing is ever allocated for it.
TEST_P(DeclaredSize, IsRefusedWithinBoundedMemory) {
  const DeclaredSizeCase& param = GetParam();
  CTempDir dir;
  Entries entries = MakeXpsEntries({});
  Find(entries, param.entry)->content += Noise(param.noise);
  // WriteZipDeclaring writes the given size into the item's headers in place of the true one;
  // zip64 chooses the 64-bit size fields, which are needed for any value above the 32-bit range.
  WriteZipDeclaring(dir.Path("in.xps"), entries, {{param.entry, param.declared}}, param.zip64);
  // The body runs in a child process whose address space may grow by only 64 MiB, so an attempt to
  // allocate the declared size there would fail and the expected exit status and message would not
  // be seen.
  EXPECT_EXIT(
      {
        LimitAddressSpaceGrowth(std::uint64_t{64} << 20);
        ReadEveryPart(dir.Path("in.xps"));
      },
      ::testing::ExitedWithCode(3), std::string("/") + param.entry + ": " + param.message);
}

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// 4 * kGiB - 2 is 4294967294, still within a 32-bit size field; 1 << 63 and 1 << 62 need ZIP64.
// kGiB + 1 is 1073741825, one byte past the 1 GiB part ceiling, and kMaxMarkupPartSize + 1 is
// 67108865, one past 64 MiB, with noise added so that the refusal named is the ceiling, as the
// expected messages show.
INSTANTIATE_TEST_SUITE_P(
    Sizes, DeclaredSize,
    ::testing::Values(
        DeclaredSizeCase{"RelationshipsOf4GiB", "_rels/.rels", 4 * kGiB - 2, false, 0,
                         "the ZIP item declares 4294967294 bytes of content, more than its"},
        DeclaredSizeCase{"PageOf3GiB", "Documents/1/Pages/1.fpage", 3 * kGiB, false, 0,
                         "the ZIP item declares 3221225472 bytes of content, more than its"},
        DeclaredSizeCase{"Zip64RelationshipsOf2To63", "_rels/.rels", std::uint64_t{1} << 63, true, 0,
                         "the ZIP item declares 9223372036854775808 bytes"},
        DeclaredSizeCase{"Zip64PageOf2To62", "Documents/1/Pages/2.fpage", std::uint64_t{1} << 62, true, 0,
                         "the ZIP item declares 4611686018427387904 bytes"},
        DeclaredSizeCase{"PageAboveThePartCeiling", "Documents/1/Pages/1.fpage", kGiB + 1, false, 1100000,
                         "1073741825 bytes, more than the 1 GiB a part may hold"},
        DeclaredSizeCase{"RelationshipsAboveTheMarkupCeiling", "_rels/.rels", kMaxMarkupPartSize + 1, true, 70000,
                         "67108865 bytes, more than the 64 MiB a relationships part may hold"}),
    CaseName());

}  // namespace
