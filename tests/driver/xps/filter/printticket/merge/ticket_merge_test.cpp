// MergePrintTicket from stream to stream: the four input cases, the scope
// filter, refused tickets (which leave the result stream untouched), and the
// shared fixtures merged level by level as the print-ticket stack merges them.

#include "driver/xps/filter/printticket/ticket_merge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/xps/filter/printticket/scope_filter.h"
#include "driver/xps/filter/printticket/ticket_keywords.h"
#include "driver/xps/filter/printticket/ticket_namespaces.h"
#include "driver/xps/filter/printticket/watermark_settings.h"
#include "tests/driver/xps/filter/printticket/merge/merge_test_support.h"
#include "tests/support/case_name.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// A job-scoped feature whose scored property points at the parameter that kJobCopiesParameter
// initialises; the two are separate children of the root, so the scope filter judges each by its
// own name.
const std::u16string kJobCopies =
    u"<psf:Feature name=\"psk:JobCopiesAllDocuments\"><psf:Option><psf:ScoredProperty "
    u"name=\"psk:CopiesAllDocuments\"><psf:ParameterRef name=\"psk:JobCopiesAllDocuments\"/></psf:ScoredProperty>"
    u"</psf:Option></psf:Feature>";
const std::u16string kJobCopiesParameter =
    u"<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">2</psf:Value>"
    u"</psf:ParameterInit>";
// A second Job feature, placed right after kJobCopies in the scope test's delta.
const std::u16string kJobStaple =
    u"<psf:Feature name=\"psk:JobStapleAllDocuments\"><psf:Option "
    u"name=\"psk:StapleTopLeft\"/></psf:Feature>";
// kDocumentCollate is document-scoped and kPageMediaSize is page-scoped, by the marker that
// follows their prefixes.
const std::u16string kDocumentCollate =
    u"<psf:Feature name=\"psk:DocumentCollate\"><psf:Option name=\"psk:Collated\"/></psf:Feature>";
const std::u16string kPageMediaSize =
    u"<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\"/></psf:Feature>";
// A private keyword naming the job: it goes with the job settings.
const std::u16string kPrivateJobKeyword =
    u"<psf:Feature name=\"qxdm:JobQXdmPrintQualityResolutionForFilter\"><psf:Option name=\"qxdm:1200dpi\"/>"
    u"</psf:Feature>";

// Expected outlines of the elements above, in the form used throughout: the element name, the name
// attribute in brackets, other attributes in parentheses, text after an equals sign, and children
// in braces.
const std::u16string kOutlineJobCopies =
    u"psf:Feature[psk:JobCopiesAllDocuments]{psf:Option{psf:ScoredProperty[psk:CopiesAllDocuments]{"
    u"psf:ParameterRef[psk:JobCopiesAllDocuments]}}}";
const std::u16string kOutlineJobCopiesParameter =
    u"psf:ParameterInit[psk:JobCopiesAllDocuments]{psf:Value(xsi:type=xsd:integer)=2}";
const std::u16string kOutlineJobStaple = u"psf:Feature[psk:JobStapleAllDocuments]{psf:Option[psk:StapleTopLeft]}";
const std::u16string kOutlineDocumentCollate = u"psf:Feature[psk:DocumentCollate]{psf:Option[psk:Collated]}";
const std::u16string kOutlinePageMediaSize = u"psf:Feature[psk:PageMediaSize]{psf:Option[psk:ISOA4]}";
const std::u16string kOutlinePrivateJobKeyword =
    u"psf:Feature[qxdm:JobQXdmPrintQualityResolutionForFilter]{psf:Option[qxdm:1200dpi]}";

// Joins the children with single spaces inside braces after psf:PrintTicket; for example,
// Outlined({a, b}) is psf:PrintTicket{a b}. With no children the braces are left out, giving the
// bare psf:PrintTicket of an empty ticket.
std::u16string Outlined(std::initializer_list<std::u16string> children) {
  std::u16string text;
  for (const std::u16string& child : children) text += (text.empty() ? u"" : u" ") + child;
  return u"psf:PrintTicket" + (text.empty() ? std::u16string() : u"{" + text + u"}");
}

// ---------------------------------------------------------------------------
// Scope

struct ScopeCase {
  const char* name;
  // Passed to the merge as it stands, including numbers that no scope constant names.
  LONG scope;
  std::u16string outline;
};

class MergeScopeTest : public MergeTest, public ::testing::WithParamInterface<ScopeCase> {};

// The base is empty, so only the delta reaches the result, and the outline shows what the scope
// filter kept, in the delta's order.
TEST_P(MergeScopeTest, CutsTheResultDownToTheScope) {
  const std::u16string delta = TicketText(kJobCopies + kJobStaple + kDocumentCollate + kPageMediaSize +
                                          kPrivateJobKeyword + kJobCopiesParameter);
  const MergeRun run = Merge(TicketText(u""), delta, GetParam().scope);
  EXPECT_EQ(run.result, S_PT_NO_CONFLICT);
  EXPECT_EQ(run.outline, GetParam().outline);
}

// Job keeps all six children, and so does 7. Document drops every name whose marker is Job,
// including the ParameterInit for psk:JobCopiesAllDocuments and the private qxdm job keyword. Page
// also drops the Document feature.
INSTANTIATE_TEST_SUITE_P(
    Scopes, MergeScopeTest,
    ::testing::Values(
        ScopeCase{"Job", kScopeJob,
                  Outlined({kOutlineJobCopies, kOutlineJobStaple, kOutlineDocumentCollate, kOutlinePageMediaSize,
                            kOutlinePrivateJobKeyword, kOutlineJobCopiesParameter})},
        ScopeCase{"AnyOtherNumberIsLikeJob", 7,
                  Outlined({kOutlineJobCopies, kOutlineJobStaple, kOutlineDocumentCollate, kOutlinePageMediaSize,
                            kOutlinePrivateJobKeyword, kOutlineJobCopiesParameter})},
        // The two job features stand next to each other: both go.
        ScopeCase{"Document", kScopeDocument, Outlined({kOutlineDocumentCollate, kOutlinePageMediaSize})},
        ScopeCase{"Page", kScopePage, Outlined({kOutlinePageMediaSize})}),
    CaseName());

// FilterScope sets the scope that KeepForScope then judges names by, and a second call replaces
// it. From the cases: a :Job marker anywhere after the first character drops the name, even after
// a second colon as in qxdm:PageQXdm:JobLike, and a bare prefix match such as psk:Jobs counts. A
// colon in first place, a lower-case job and an empty name are all kept.
TEST_F(MergeTest, ScopeMarkersCountOnlyAfterTheFirstCharacter) {
  CComPtr<IXMLDOMDocument2> dom = Parse(TicketText(u""));
  ASSERT_TRUE(dom);
  CScopedTicketDocument document(dom);
  ASSERT_EQ(document.FilterScope(kScopePage), S_OK);
  const struct {
    const char16_t* name;
    bool kept;
  } cases[] = {
      {u"psk:JobCopiesAllDocuments", false},
      {u"psk:DocumentCollate", false},
      {u"psk:PageMediaSize", true},
      {u":JobAtTheStart", true},
      {u"x:Job", false},
      {u"qxdm:PageQXdm:JobLike", false},
      {u"psk:Jobs", false},
      {u"psk:job", true},
      {u"", true},
  };
  for (const auto& test : cases) EXPECT_EQ(document.KeepForScope(test.name), test.kept) << Utf8(test.name);
  ASSERT_EQ(document.FilterScope(kScopeDocument), S_OK);
  EXPECT_TRUE(document.KeepForScope(u"psk:DocumentCollate"));
  EXPECT_FALSE(document.KeepForScope(u"psk:JobCopiesAllDocuments"));
}

// ---------------------------------------------------------------------------
// What the merge has to work with

TEST_F(MergeTest, EmptyDeltaGivesTheBaseWithThePrivateDeclarationsAdded) {
  // Base only: the base's features come back unchanged, but declarations for qx and qxdm are added
  // after the base's own. The lists give prefix=namespace in document order, and the message stays
  // empty on success.
  const MergeRun run = Merge(TicketText(kJobCopies + kPageMediaSize, PublicDeclarations()), TicketText(u""), kScopeJob);
  EXPECT_EQ(run.result, S_PT_NO_CONFLICT);
  EXPECT_EQ(run.outline, Outlined({kOutlineJobCopies, kOutlinePageMediaSize}));
  EXPECT_THAT(run.declarations, ElementsAre(u"psf=FW", u"psk=PSK", u"xsi=XSI", u"xsd=XSD", u"qx=QX", u"qxdm=DM"));
  EXPECT_THAT(run.message, IsEmpty());
}

TEST_F(MergeTest, EmptyBaseGivesTheDeltaInTheScope) {
  // Delta only: the scope filter runs on the delta, so of its three features only the page one is
  // left.
  const MergeRun run = Merge(TicketText(u""), TicketText(kJobCopies + kDocumentCollate + kPageMediaSize), kScopePage);
  EXPECT_EQ(run.result, S_PT_NO_CONFLICT);
  EXPECT_EQ(run.outline, Outlined({kOutlinePageMediaSize}));
}

TEST_F(MergeTest, TwoEmptyTicketsGiveTheBaseUntouched) {
  // Neither ticket has content, so the base is handed back as it was; unlike in the base-only
  // case, qx and qxdm are not declared.
  const MergeRun run = Merge(TicketText(u"", PublicDeclarations()), TicketText(u""), kScopePage);
  EXPECT_EQ(run.result, S_PT_NO_CONFLICT);
  EXPECT_EQ(run.outline, u"psf:PrintTicket");
  EXPECT_THAT(run.declarations, ElementsAre(u"psf=FW", u"psk=PSK", u"xsi=XSI", u"xsd=XSD"))
      << "no private declarations are added";
}

TEST_F(MergeTest, ResultIsUtf8WithoutAByteOrderMark) {
  // The search bytes below are the UTF-8 encoding of this text, including a character that UTF-16
  // holds as a surrogate pair, and the output must begin with the XML declaration itself rather
  // than a byte-order mark.
  const MergeRun run = Merge(TicketText(u""),
                             TicketText(u"<psf:Feature name=\"qxdm:Text\"><psf:Option>"
                                        u"<psf:Value>Entwurf \u2013 \U0001F5B6</psf:Value>"
                                        u"</psf:Option></psf:Feature>"),
                             kScopeJob);
  ASSERT_EQ(run.result, S_PT_NO_CONFLICT);
  EXPECT_THAT(run.output, StartsWith("<?xml"));
  EXPECT_NE(run.output.find("Entwurf \xE2\x80\x93 \xF0\x9F\x96\xB6"), std::string::npos) << run.output;
}

// Each side counts as having content when its root has any child node, so a root that holds only a
// comment still gives the base-only case.
TEST_F(MergeTest, ClassifiesTheInputsByTheirRootsChildren) {
  const struct {
    std::u16string base;
    std::u16string delta;
    MergeInputCase expected;
  } cases[] = {
      {TicketText(kPageMediaSize), TicketText(kDocumentCollate), MergeBoth},
      {TicketText(u""), TicketText(kDocumentCollate), MergeDeltaOnly},
      {TicketText(kPageMediaSize), TicketText(u""), MergeBaseOnly},
      {TicketText(u""), TicketText(u""), MergeNeither},
      {TicketText(u"<!-- only a comment -->"), TicketText(u""), MergeBaseOnly},
  };
  for (const auto& test : cases) {
    CComPtr<IXMLDOMDocument2> base = Parse(test.base);
    CComPtr<IXMLDOMDocument2> delta = Parse(test.delta);
    ASSERT_TRUE(base && delta);
    MergeInputCase inputCase = MergeNeither;
    EXPECT_EQ(ClassifyMergeInputs(base, delta, &inputCase), S_OK);
    EXPECT_EQ(inputCase, test.expected) << Utf8(test.base) << " / " << Utf8(test.delta);
  }
}

// ---------------------------------------------------------------------------
// Refused tickets: a clear code, and nothing written

struct RefusedCase {
  const char* name;
  std::string base;
  std::string delta;
  HRESULT result;
  // Whether message must hold the parser's error text; otherwise it must stay empty.
  bool parserMessage;
};

class MergeRefusedTest : public MergeTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(MergeRefusedTest, LeavesTheResultStreamAsItWas) {
  const RefusedCase& test = GetParam();
  // Filled before the call, so any byte that a refused merge writes shows up as a changed stream.
  CComPtr<IStream> result = StreamOf("left alone");
  BSTR message = nullptr;

  EXPECT_EQ(MergePrintTicket(StreamOf(test.base), StreamOf(test.delta), kScopePage, result, &message), test.result);

  EXPECT_EQ(BytesOf(result), "left alone");
  // The caller owns the returned BSTR, so it is copied into text and then freed before the checks.
  const std::u16string text = Text(message);
  SysFreeString(message);
  // Parse errors come back as one line that starts with the MergePrintTicket IXMLDOMParseError
  // prefix and the error code, names the reason, and ends with a newline.
  if (test.parserMessage) {
    EXPECT_TRUE(text.starts_with(u"MergePrintTicket IXMLDOMParseError: (ErrCode)")) << Utf8(text);
    EXPECT_TRUE(text.ends_with(u"\n")) << Utf8(text);
    EXPECT_NE(text.find(u" (Reason)"), std::u16string::npos) << Utf8(text);
  } else {
    EXPECT_THAT(text, IsEmpty());
  }
}

// kGood is a well-formed ticket with one page feature, used wherever the other input is the one
// under test; kFrameworkOnly declares psf and nothing else.
const std::string kGood = Utf8(TicketText(kPageMediaSize));
const std::string kFrameworkOnly =
    " xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\"";

// Parse failures give E_PRINTTICKET_FORMAT for the base and E_DELTA_PRINTTICKET_FORMAT for the
// delta, with the parser's message; an empty base and an undeclared psf prefix both count as parse
// failures. Three roots give E_FAIL without a message: one in another namespace, one in the
// framework namespace with no prefix, and one whose prefix names another namespace while the
// framework is only the default. A nameless delta feature gives E_INVALIDARG.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeRefusedTest,
    ::testing::Values(
        RefusedCase{"BaseNotWellFormed", "<psf:PrintTicket" + kFrameworkOnly + "><psf:Feature></psf:PrintTicket>",
                    kGood, E_PRINTTICKET_FORMAT, true},
        RefusedCase{"BaseEmpty", "", kGood, E_PRINTTICKET_FORMAT, true},
        RefusedCase{"DeltaNotWellFormed", kGood, "<psf:PrintTicket" + kFrameworkOnly + ">", E_DELTA_PRINTTICKET_FORMAT,
                    true},
        RefusedCase{"DeltaWithUndeclaredPrefix", kGood, "<psf:PrintTicket/>", E_DELTA_PRINTTICKET_FORMAT, true},
        RefusedCase{"BaseRootWrittenWithQx", "<qx:PrintTicket xmlns:qx=\"urn:x\"/>", kGood, E_FAIL, false},
        RefusedCase{"DeltaRootUnprefixed", kGood,
                    "<PrintTicket xmlns=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\">"
                    "<Feature name=\"psk:A\"/></PrintTicket>",
                    E_FAIL, false},
        // Prefixed root, but the framework namespace only as the default:
        // the ticket cannot be read for queries.
        RefusedCase{"FrameworkOnlyAsDefaultNamespace", kGood,
                    "<p:PrintTicket xmlns:p=\"urn:other\" "
                    "xmlns=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\">"
                    "<Feature name=\"psk:A\"/></p:PrintTicket>",
                    E_FAIL, false},
        RefusedCase{"DeltaFeatureWithoutName", kGood, Utf8(TicketText(u"<psf:Feature/>")), E_INVALIDARG, false}),
    CaseName());

// A setting the filter cannot judge fails the cut, wherever it stands: a
// ticket only partly cut down must not pass for one of the page's scope.
TEST_F(MergeTest, SettingThatCannotBeJudgedFailsTheScopeFilter) {
  // A feature with an empty name. The loop puts it first and then between two features, and both
  // runs must end in E_INVALIDARG with nothing written, here with no message pointer given.
  const std::u16string unjudged = u"<psf:Feature name=\"\"/>";
  for (const std::u16string& body : {unjudged + kJobCopies + kPageMediaSize, kJobCopies + unjudged + kPageMediaSize}) {
    CComPtr<IStream> result = StreamOf("left alone");
    EXPECT_EQ(MergePrintTicket(StreamOf(Utf8(TicketText(u""))), StreamOf(Utf8(TicketText(body))), kScopePage, result,
                               nullptr),
              E_INVALIDARG);
    EXPECT_EQ(BytesOf(result), "left alone");
  }
}

TEST_F(MergeTest, NullStreamsAreRefused) {
  CComPtr<IStream> stream = StreamOf(kGood);
  BSTR message = nullptr;
  // Each null stream, in any of the three places, gives E_POINTER, with the good stream filling
  // the other two places, and message is left null.
  EXPECT_EQ(MergePrintTicket(nullptr, stream, kScopeJob, stream, &message), E_POINTER);
  EXPECT_EQ(MergePrintTicket(stream, nullptr, kScopeJob, stream, &message), E_POINTER);
  EXPECT_EQ(MergePrintTicket(stream, stream, kScopeJob, nullptr, &message), E_POINTER);
  EXPECT_EQ(message, nullptr);
  // The message is optional.
  CComPtr<IStream> result = StreamOf("");
  // With a null message pointer, a successful merge and a parse failure still return their usual
  // codes.
  EXPECT_EQ(MergePrintTicket(StreamOf(kGood), StreamOf(kGood), kScopeJob, result, nullptr), S_PT_NO_CONFLICT);
  EXPECT_EQ(MergePrintTicket(StreamOf("<"), StreamOf(kGood), kScopeJob, result, nullptr), E_PRINTTICKET_FORMAT);
}

// ---------------------------------------------------------------------------
// The private namespaces never take over a prefix a ticket uses

// Whichever ticket the result comes from, declaring the private namespaces
// under qx and qxdm must not change what the ticket's own qx: and qxdm: names
// mean: those prefixes move to fresh ones first.
struct CanonicalCase {
  // base and delta are UTF-16 ticket texts merged at job scope, and declarations is the full
  // expected list in document order.
  const char* name;
  std::u16string base;
  std::u16string delta;
  std::u16string outline;
  std::vector<std::u16string> declarations;
};

class MergeCanonicalPrefixTest : public MergeTest, public ::testing::WithParamInterface<CanonicalCase> {};

TEST_P(MergeCanonicalPrefixTest, MovesTheTicketsOwnUseOfThemAside) {
  const MergeRun run = Merge(GetParam().base, GetParam().delta, kScopeJob);
  ASSERT_EQ(run.result, S_PT_NO_CONFLICT);
  EXPECT_EQ(run.outline, GetParam().outline);
  EXPECT_THAT(run.declarations, ::testing::ElementsAreArray(GetParam().declarations));
}

// Tickets that bind qx or qxdm to a namespace other than the private ones, and a feature written
// under qx.
const std::u16string kOtherUnderQx = PublicDeclarations() + Declaration(u"qx", u"urn:other");
const std::u16string kOtherUnderQxdm = PublicDeclarations() + Declaration(u"qxdm", u"urn:other");
const std::u16string kThingUnderQx = u"<psf:Feature name=\"qx:Thing\"><psf:Option name=\"qx:On\"/></psf:Feature>";

// When a ticket binds qx or qxdm to another namespace, that namespace moves to ns0000 and its
// names are rewritten to match; then qx and qxdm are declared for the private namespaces after the
// others. In BothMerged, the base's rename carries through next to the delta's page feature.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeCanonicalPrefixTest,
    ::testing::Values(
        CanonicalCase{"BaseAlone", TicketText(kThingUnderQx, kOtherUnderQx), TicketText(u""),
                      Outlined({u"psf:Feature[ns0000:Thing]{psf:Option[ns0000:On]}"}),
                      {u"psf=FW", u"psk=PSK", u"xsi=XSI", u"xsd=XSD", u"ns0000=urn:other", u"qx=QX", u"qxdm=DM"}},
        CanonicalCase{"DeltaAlone", TicketText(u""),
                      TicketText(ReplaceAll(kThingUnderQx, u"qx:", u"qxdm:"), kOtherUnderQxdm),
                      Outlined({u"psf:Feature[ns0000:Thing]{psf:Option[ns0000:On]}"}),
                      {u"psf=FW", u"psk=PSK", u"xsi=XSI", u"xsd=XSD", u"ns0000=urn:other", u"qx=QX", u"qxdm=DM"}},
        // The framework's elements carry qx here, so qx stays; the private
        // keywords take a fresh prefix instead.
        CanonicalCase{"FrameworkUnderQx",
                      ReplaceAll(TicketText(u"<psf:Feature name=\"psk:X\"><psf:Option name=\"psk:On\"/></psf:Feature>",
                                            PublicDeclarations() + Declaration(u"qx", kFrameworkNamespaceUri)),
                                 u"psf:F", u"qx:F"),
                      TicketText(u""), u"psf:PrintTicket{qx:Feature[psk:X]{psf:Option[psk:On]}}",
                      {u"psf=FW", u"psk=PSK", u"xsi=XSI", u"xsd=XSD", u"qx=FW", u"ns0000=QX", u"qxdm=DM"}},
        CanonicalCase{"BothMerged", TicketText(kThingUnderQx, kOtherUnderQx),
                      TicketText(kPageMediaSize, PublicDeclarations()),
                      Outlined({u"psf:Feature[ns0000:Thing]{psf:Option[ns0000:On]}", kOutlinePageMediaSize}),
                      {u"psf=FW", u"psk=PSK", u"xsi=XSI", u"xsd=XSD", u"ns0000=urn:other", u"qx=QX", u"qxdm=DM"}}),
    CaseName());

// ---------------------------------------------------------------------------
// Names from tickets are only names

// Each delta feature below is job-scoped by its name, which is written to
// read as XPath that selects something else: the watermark feature, or the
// ticket's root. A page's ticket must lose exactly that feature; a job's
// ticket must take it in as it is.
struct NameCase {
  const char* name;
  std::u16string base;
  std::u16string delta;
  LONG scope;
  std::u16string outline;
};

class MergeNameTest : public MergeTest, public ::testing::WithParamInterface<NameCase> {};

// The names carry quotes and XPath syntax; each must be taken as one string compared in full, so
// that no other element is dropped or matched.
TEST_P(MergeNameTest, SelectsNothingButTheElementOfThatName) {
  const MergeRun run = Merge(GetParam().base, GetParam().delta, GetParam().scope);
  ASSERT_EQ(run.result, S_PT_NO_CONFLICT);
  EXPECT_EQ(run.outline, GetParam().outline);
}

const std::u16string kWatermarkOn =
    u"<psf:Feature name=\"qxdm:PageQXdmWatermark\"><psf:Option name=\"qxdm:ON\"/></psf:Feature>";
const std::u16string kOutlineWatermarkOn = u"psf:Feature[qxdm:PageQXdmWatermark]{psf:Option[qxdm:ON]}";
// After XML unescaping, the name begins with psk:Job, so only this feature is job-scoped, while
// the rest of the name is text that reads as a selector for the watermark feature.
const std::u16string kJobNamedLikeTheWatermark =
    u"<psf:Feature name=\"psk:JobX&quot;] | //psf:Feature[@name=&quot;qxdm:PageQXdmWatermark\">"
    u"<psf:Option name=\"psk:On\"/></psf:Feature>";
// A self-closing feature whose unescaped name reads as a query that also reaches the root;
// kOutlineJobNamedLikeTheRoot shows the name kept whole at job scope.
const std::u16string kJobNamedLikeTheRoot =
    u"<psf:Feature name=\"psk:JobZ&quot;] | /psf:PrintTicket | /psf:X[@name=&quot;\"/>";
const std::u16string kOutlineJobNamedLikeTheRoot = u"psf:Feature[psk:JobZ\"] | /psf:PrintTicket | /psf:X[@name=\"]";
const std::u16string kJobNamedWithBothQuotes =
    u"<psf:Feature name=\"psk:JobQ' | &quot;] | /psf:PrintTicket | /psf:X[@name=&quot;\"/>";

// At page scope the job feature goes and everything else stays, whether the delta stands alone or
// is merged into a base that already holds the watermark. At job scope, the feature named like the
// root is added after the base's watermark instead of being matched to anything in the base.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeNameTest,
    ::testing::Values(
        NameCase{"WatermarkSelectorInTheDeltaAlone", TicketText(u""),
                 TicketText(kWatermarkOn + kJobNamedLikeTheWatermark + kPageMediaSize), kScopePage,
                 Outlined({kOutlineWatermarkOn, kOutlinePageMediaSize})},
        NameCase{"WatermarkSelectorMergedIntoTheBase", TicketText(kWatermarkOn + kPageMediaSize),
                 TicketText(kJobNamedLikeTheWatermark), kScopePage,
                 Outlined({kOutlineWatermarkOn, kOutlinePageMediaSize})},
        NameCase{"RootSelector", TicketText(u""), TicketText(kJobNamedLikeTheRoot + kWatermarkOn), kScopePage,
                 Outlined({kOutlineWatermarkOn})},
        NameCase{"RootSelectorWithBothQuotes", TicketText(u""), TicketText(kJobNamedWithBothQuotes + kWatermarkOn),
                 kScopePage, Outlined({kOutlineWatermarkOn})},
        // The base's root is no counterpart of the delta's feature.
        NameCase{"RootSelectorMergedIntoTheBase", TicketText(kWatermarkOn), TicketText(kJobNamedLikeTheRoot),
                 kScopeJob, Outlined({kOutlineWatermarkOn, kOutlineJobNamedLikeTheRoot})}),
    CaseName());

// ---------------------------------------------------------------------------
// The shared fixtures, level by level

TEST_F(MergeTest, FixturesMergeIntoTheTicketsTheStackHandsOn) {
  // Job: the driver's full ticket into the per-user default ticket.
  const MergeRun job = Merge(FixtureBytes("user_default_ticket.xml"), FixtureBytes("full_ticket.xml"), kScopeJob);
  // Job level: the merged ticket must answer for the watermark through ReadWatermarkSettings with
  // the values that the two fixtures carry between them.
  ASSERT_EQ(job.result, S_PT_NO_CONFLICT);
  ASSERT_TRUE(job.dom);
  {
    CPrintTicketDocument ticket(job.dom);
    WatermarkSettings settings;
    ASSERT_EQ(ReadWatermarkSettings(ticket, &settings), S_OK);
    EXPECT_EQ(settings.enabled, 1);
    // The text mixes an en dash and an ampersand, so both escaping and encoding must come through
    // the merge intact.
    EXPECT_EQ(Text(settings.text.Get()), u"Vertraulich \u2013 Entwurf & Kopie");
    EXPECT_EQ(Text(settings.fontName.Get()), u"DejaVu Sans");
    EXPECT_EQ(settings.fontSize, 48);
    EXPECT_EQ(settings.angle, 45);
    EXPECT_EQ(Text(settings.color.Get()), u"#FF0080");
    // The base's own orientation option gave way to the delta's.
    CSysString orientation;
    ASSERT_EQ(ticket.GetFeatureOption(u"PageQXdmPaperOrientation", orientation.Out()), S_OK);
    EXPECT_EQ(Text(orientation.Get()), u"Landscape");
  }
  // The public orientation feature agrees, and no Portrait option is left anywhere in the result.
  EXPECT_NE(job.outline.find(u"psf:Feature[psk:PageOrientation]{psf:Option[psk:Landscape]}"), std::u16string::npos);
  EXPECT_EQ(job.outline.find(u"psk:Portrait"), std::u16string::npos);

  // Page: a ticket under numbered prefixes that switches the watermark off.
  const MergeRun page = Merge(job.output, FixtureBytes("watermark_off.xml"), kScopePage);
  ASSERT_EQ(page.result, S_PT_NO_CONFLICT);
  ASSERT_TRUE(page.dom);
  CPrintTicketDocument ticket(page.dom);
  WatermarkSettings settings;
  ASSERT_EQ(ReadWatermarkSettings(ticket, &settings), S_OK);
  EXPECT_EQ(settings.enabled, 0);
  // Job settings left the page's ticket; page settings stayed.
  EXPECT_EQ(page.outline.find(u"JobCopiesAllDocuments"), std::u16string::npos);
  EXPECT_EQ(page.outline.find(u"JobQXdmPrintQualityResolutionForFilter"), std::u16string::npos);
  EXPECT_EQ(page.outline.find(u"DocumentCollate"), std::u16string::npos);
  EXPECT_NE(page.outline.find(u"psf:Feature[qxdm:PageQXdmPaperSize]"), std::u16string::npos);
}

// The per-user ticket knows nothing of the device's namespaces, and the
// page's ticket names its devmode namespace ns0001: the merged ticket must
// still answer for the watermark.
TEST_F(MergeTest, DeltaOnlyNamespaceKeepsTheCopiedNamesReadable) {
  // The base is the user default and the delta is the page fixture; the watermark option copied
  // from the delta must still be found under kWatermarkFeature.
  const MergeRun run = Merge(FixtureBytes("user_default_ticket.xml"), FixtureBytes("watermark_off.xml"), kScopePage);
  ASSERT_EQ(run.result, S_PT_NO_CONFLICT);
  ASSERT_TRUE(run.dom);
  CPrintTicketDocument ticket(run.dom);
  CSysString option;
  ASSERT_EQ(ticket.GetFeatureOption(kWatermarkFeature, option.Out()), S_OK);
  EXPECT_EQ(Text(option.Get()), u"OFF");
}

}  // namespace
