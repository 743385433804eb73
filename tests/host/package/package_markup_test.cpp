// Content types and relationships: what is read, what is refused (with the
// line of the fault), and what is written back.

#include <gtest/gtest.h>

#include "tests/support/case_name.h"
#include "host/package/content_types.h"
#include "host/package/host_error.h"
#include "host/package/relationships.h"

namespace {

// Copies the characters into the byte vector the parsers take.
std::vector<BYTE> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string Types(const std::string& body) {
  return "<?xml version=\"1.0\"?>\n<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n" +
         body + "</Types>";
}

std::string Rels(const std::string& body) {
  return "<?xml version=\"1.0\"?>\n<Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n" +
         body + "</Relationships>";
}

// Runs parse and returns the message of the invalid-input error it throws.
template <typename Parse>
std::string RefusalOf(Parse&& parse) {
  // Any other exception type escapes to gtest; a parse that succeeds is recorded as a failure and
  // yields an empty message.
  try {
    parse();
  } catch (const CHostError& error) {
    EXPECT_EQ(error.Kind(), HostErrorKind::kInvalidInput);
    return error.what();
  }
  ADD_FAILURE() << "accepted";
  return {};
}

TEST(ContentTypes, OverrideBeatsDefaultAndNamesCompareWithoutCase) {
  const CContentTypes types = CContentTypes::Parse(Bytes(Types(
      "<Default Extension=\"XML\" ContentType=\"application/xml\"/>\n"
      "<Override PartName=\"/Metadata/Job_PT.xml\" ContentType=\"application/vnd.ms-printing.printticket+xml\"/>\n")));
  // "/Metadata/job_pt.XML" matches the override despite its case; "/Other/data.xml" falls back to
  // the "XML" default; a .png or a name without an extension has no type.
  EXPECT_EQ(types.Lookup("/Metadata/job_pt.XML"), "application/vnd.ms-printing.printticket+xml");
  EXPECT_EQ(types.Lookup("/Other/data.xml"), "application/xml");
  EXPECT_EQ(types.Lookup("/Other/data.png"), std::nullopt);
  EXPECT_EQ(types.Lookup("/Other/noextension"), std::nullopt);
}

TEST(ContentTypes, SerializedFormReadsBackTheSame) {
  CContentTypes types;
  types.AddDefault("rels", "application/vnd.openxmlformats-package.relationships+xml");
  // The ampersand and quotes exercise escaping in Serialize.
  types.AddOverride("/A&B/\"q\".xml", "text/x&y");
  // AddDefault ignores a second default for the same extension in another case, whereas Parse
  // refuses such a pair (the TwoDefaults case).
  types.AddDefault("RELS", "ignored: the extension has its default");
  const CContentTypes back = CContentTypes::Parse(Bytes(types.Serialize()));
  ASSERT_EQ(back.Defaults().size(), 1u);
  EXPECT_EQ(back.Lookup("/x.rels"), "application/vnd.openxmlformats-package.relationships+xml");
  EXPECT_EQ(back.Lookup("/A&B/\"q\".xml"), "text/x&y");
}

struct RefusedCase {
  const char* name;
  std::string markup;
  // A substring the error message must contain somewhere.
  const char* expected;  // part of the message
};

class RefusedContentTypes : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedContentTypes, NameTheFault) {
  const std::string message = RefusalOf([&] { CContentTypes::Parse(Bytes(GetParam().markup)); });
  EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
  // The message must begin with the part name and a colon.
  EXPECT_EQ(message.rfind("[Content_Types].xml:", 0), 0u) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Markup, RefusedContentTypes,
    ::testing::Values(
        RefusedCase{"NotWellFormed", Types("<Default Extension=\"a\" ContentType=\"b\">\n"), ":4:"},
        RefusedCase{"WrongRoot", "<Kinds xmlns=\"urn:x\"/>", "root element"},
        RefusedCase{"NoContentType", Types("<Default Extension=\"a\"/>\n"), "3: Default has no ContentType"},
        RefusedCase{"TwoDefaults",
                    Types("<Default Extension=\"a\" ContentType=\"b\"/>\n<Default Extension=\"A\" ContentType=\"c\"/>\n"),
                    "two defaults"},
        RefusedCase{"BadPartName", Types("<Override PartName=\"x.xml\" ContentType=\"b\"/>\n"), "does not start"},
        RefusedCase{"StrangeElement", Types("<Other/>\n"), "unexpected element Other"},
        RefusedCase{"Doctype",
                    "<!DOCTYPE Types [<!ENTITY e \"x\">]>\n<Types "
                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">&e;</Types>",
                    "a document type declaration is not allowed"}),
    CaseName());

// Targets come back as written, the relative "../a.png" unresolved; a missing TargetMode and
// "Internal" both mean internal.
TEST(Relationships, ReadTargetsAsWrittenWithTheirMode) {
  const std::vector<Relationship> read = ParseRelationships(
      Bytes(Rels("<Relationship Id=\"R1\" Type=\"t1\" Target=\"../a.png\"/>\n"
                 "<Relationship Id=\"R2\" Type=\"t2\" Target=\"http://x/y\" TargetMode=\"External\"/>\n"
                 "<Relationship Id=\"R3\" Type=\"t3\" Target=\"/b\" TargetMode=\"Internal\"/>\n")),
      "/_rels/.rels");
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].target, "../a.png");
  EXPECT_FALSE(read[0].external);
  EXPECT_TRUE(read[1].external);
  EXPECT_FALSE(read[2].external);
}

TEST(Relationships, SerializedFormReadsBackTheSame) {
  // Ampersand, angle brackets and quotes check that every escaped character survives the round
  // trip.
  const std::vector<Relationship> written = {{"R1", "type&1", "/a<b>.png", false}, {"x", "t", "http://e/\"q\"", true}};
  const std::vector<Relationship> back = ParseRelationships(Bytes(SerializeRelationships(written)), "/r.rels");
  ASSERT_EQ(back.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(back[i].id, written[i].id);
    EXPECT_EQ(back[i].type, written[i].type);
    EXPECT_EQ(back[i].target, written[i].target);
    EXPECT_EQ(back[i].external, written[i].external);
  }
}

class RefusedRelationships : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedRelationships, NameThePartAndTheFault) {
  const std::string message =
      RefusalOf([&] { ParseRelationships(Bytes(GetParam().markup), "/Documents/_rels/a.fdoc.rels"); });
  EXPECT_EQ(message.rfind("/Documents/_rels/a.fdoc.rels:", 0), 0u) << message;
  EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
}

// Truncated cuts the document mid-way, so only a colon after the part name is required;
// UnknownMode shows that a TargetMode other than External or Internal is refused.
INSTANTIATE_TEST_SUITE_P(
    Markup, RefusedRelationships,
    ::testing::Values(
        RefusedCase{"Truncated", Rels("<Relationship Id=\"R1\" Type=\"t\" Target=\"/a\"/>").substr(0, 150), ":"},
        RefusedCase{"NoTarget", Rels("<Relationship Id=\"R1\" Type=\"t\"/>\n"), "3: a relationship has no Target"},
        RefusedCase{"EmptyId", Rels("<Relationship Id=\"\" Type=\"t\" Target=\"/a\"/>\n"), "has no Id"},
        RefusedCase{"SameIdTwice",
                    Rels("<Relationship Id=\"R1\" Type=\"t\" Target=\"/a\"/>\n"
                         "<Relationship Id=\"R1\" Type=\"t\" Target=\"/b\"/>\n"),
                    "4: the Id \"R1\" is used twice"},
        RefusedCase{"UnknownMode", Rels("<Relationship Id=\"R1\" Type=\"t\" Target=\"/a\" TargetMode=\"Far\"/>\n"),
                    "unknown TargetMode"},
        RefusedCase{"WrongNamespace", "<Relationships xmlns=\"urn:other\"/>", "root element"}),
    CaseName());

}  // namespace
