// The merge walk on tickets that already share their prefixes: what the base
// looks like afterwards, and what the walk reports.

#include "driver/xps/filter/printticket/merge_walk.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/xps/filter/printticket/dom_values.h"
#include "tests/driver/xps/filter/printticket/merge/merge_test_support.h"
#include "tests/support/case_name.h"

namespace {

// base and delta are only ticket bodies, which TicketText wraps. outline is the base's Outline
// after the walk with psf:PrintTicket left off, and it is empty when the root has no element
// children.
struct WalkCase {
  const char* name;
  std::u16string base;   // body of the base ticket
  std::u16string delta;  // body of the delta ticket
  HRESULT result;
  std::u16string outline;  // of the base afterwards, below its root
};

class MergeWalkTest : public MergeTest, public ::testing::WithParamInterface<WalkCase> {};

// The walk runs on tickets that already use the same prefixes, so no ReconcileNamespaces step
// comes before it. The base document is changed in place through the CMergeTicketDocument that
// wraps it.
TEST_P(MergeWalkTest, CarriesTheDeltaIntoTheBase) {
  const WalkCase& test = GetParam();
  // Both bodies go through the same TicketText wrapper, so base and delta share their root and
  // their declarations.
  CComPtr<IXMLDOMDocument2> base = Parse(TicketText(test.base));
  CComPtr<IXMLDOMDocument2> delta = Parse(TicketText(test.delta));
  // The test stops here, before building the document, when either body does not parse.
  ASSERT_TRUE(base && delta);
  CMergeTicketDocument document(base);

  // The cases expect these codes. S_OK means the base changed. MERGE_SAME means the only Value met
  // equals the base's. MERGE_FOUND is expected where the delta's one feature and option already
  // match the base's and its psf:Comment is ignored. E_INVALIDARG means a Feature or
  // ScoredProperty has no name.
  EXPECT_EQ(MergeDeltaInto(document, delta), test.result);

  // Failing cases are checked on the outline too. The base keeps what it had and nothing of the
  // rejected feature is left, so a failed walk must not leave a partial copy. In the first case,
  // the delta's qxdm:OFF replaces qxdm:ON and is placed after the Sub feature, which is the last
  // child of F.
  EXPECT_EQ(Outline(Root(base)), u"psf:PrintTicket" + test.outline);
  // Names that hold quotes or are written as expressions must still serialise to well-formed XML.
  EXPECT_TRUE(ParseBytes(Utf8(Xml(base)))) << "the merged base serialises to XML that parses";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeWalkTest,
    ::testing::Values(
        WalkCase{"OptionReplacesTheBasesOptionAfterTheFeaturesOtherChildren",
                 u"<psf:Feature name=\"qxdm:F\"><psf:Option name=\"qxdm:ON\"/>"
                 u"<psf:Feature name=\"qxdm:Sub\"><psf:Option name=\"qxdm:A\"/></psf:Feature></psf:Feature>",
                 u"<psf:Feature name=\"qxdm:F\"><psf:Option name=\"qxdm:OFF\"/></psf:Feature>", S_OK,
                 u"{psf:Feature[qxdm:F]{psf:Feature[qxdm:Sub]{psf:Option[qxdm:A]} psf:Option[qxdm:OFF]}}"},
        WalkCase{"FeatureTheBaseLacksIsCopiedWholeAfterTheRootsLastChild",
                 u"<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\"/></psf:Feature>",
                 u"<psf:Feature name=\"qxdm:G\"><psf:Option name=\"qxdm:ON\"><psf:ScoredProperty name=\"qxdm:W\">"
                 u"<psf:Value xsi:type=\"xsd:integer\">7</psf:Value></psf:ScoredProperty></psf:Option></psf:Feature>",
                 S_OK,
                 u"{psf:Feature[psk:PageMediaSize]{psf:Option[psk:ISOA4]} psf:Feature[qxdm:G]{psf:Option[qxdm:ON]{"
                 u"psf:ScoredProperty[qxdm:W]{psf:Value(xsi:type=xsd:integer)=7}}}}"},
        WalkCase{"DifferentValueReplacesTheBasesValue",
                 u"<psf:ParameterInit name=\"qxdm:P\"><psf:Value xsi:type=\"xsd:integer\">1</psf:Value>"
                 u"</psf:ParameterInit>",
                 u"<psf:ParameterInit name=\"qxdm:P\"><psf:Value xsi:type=\"xsd:integer\">2</psf:Value>"
                 u"</psf:ParameterInit>",
                 S_OK, u"{psf:ParameterInit[qxdm:P]{psf:Value(xsi:type=xsd:integer)=2}}"},
        WalkCase{"EqualValueLeavesTheBaseAlone",
                 u"<psf:ParameterInit name=\"qxdm:P\"><psf:Value xsi:type=\"xsd:integer\">1</psf:Value>"
                 u"</psf:ParameterInit>",
                 u"<psf:ParameterInit name=\"qxdm:P\"><psf:Value xsi:type=\"xsd:integer\">1</psf:Value>"
                 u"</psf:ParameterInit>",
                 MERGE_SAME, u"{psf:ParameterInit[qxdm:P]{psf:Value(xsi:type=xsd:integer)=1}}"},
        WalkCase{"EqualTextOfAnotherTypeReplacesTheBasesValue",
                 u"<psf:ParameterInit name=\"qxdm:P\"><psf:Value xsi:type=\"xsd:integer\">1</psf:Value>"
                 u"</psf:ParameterInit>",
                 u"<psf:ParameterInit name=\"qxdm:P\"><psf:Value xsi:type=\"xsd:string\">1</psf:Value>"
                 u"</psf:ParameterInit>",
                 S_OK, u"{psf:ParameterInit[qxdm:P]{psf:Value(xsi:type=xsd:string)=1}}"},
        WalkCase{"ValueTheBaseLacksJoinsItsParent", u"<psf:ParameterInit name=\"qxdm:P\"/>",
                 u"<psf:ParameterInit name=\"qxdm:P\"><psf:Value xsi:type=\"xsd:integer\">3</psf:Value>"
                 u"</psf:ParameterInit>",
                 S_OK, u"{psf:ParameterInit[qxdm:P]{psf:Value(xsi:type=xsd:integer)=3}}"},
        WalkCase{"NestedValueIsReplacedInPlaceOfItsOwnOnly",
                 u"<psf:Feature name=\"qxdm:F\"><psf:Option name=\"qxdm:ON\">"
                 u"<psf:ScoredProperty name=\"qxdm:S\"><psf:Value xsi:type=\"xsd:integer\">1</psf:Value>"
                 u"</psf:ScoredProperty><psf:ScoredProperty name=\"qxdm:T\"><psf:Value>2</psf:Value>"
                 u"</psf:ScoredProperty></psf:Option></psf:Feature>",
                 u"<psf:Feature name=\"qxdm:F\"><psf:Option name=\"qxdm:ON\">"
                 u"<psf:ScoredProperty name=\"qxdm:S\"><psf:Value xsi:type=\"xsd:integer\">5</psf:Value>"
                 u"</psf:ScoredProperty></psf:Option></psf:Feature>",
                 S_OK,
                 u"{psf:Feature[qxdm:F]{psf:Option[qxdm:ON]{psf:ScoredProperty[qxdm:S]{"
                 u"psf:Value(xsi:type=xsd:integer)=5} psf:ScoredProperty[qxdm:T]{psf:Value=2}}}}"},
        WalkCase{"ParameterReferenceReplacesTheBasesReference",
                 u"<psf:Feature name=\"qxdm:F\"><psf:Option><psf:ScoredProperty name=\"qxdm:Ref\">"
                 u"<psf:ParameterRef name=\"qxdm:A\"/></psf:ScoredProperty></psf:Option></psf:Feature>",
                 u"<psf:Feature name=\"qxdm:F\"><psf:Option><psf:ScoredProperty name=\"qxdm:Ref\">"
                 u"<psf:ParameterRef name=\"qxdm:B\"/></psf:ScoredProperty></psf:Option></psf:Feature>",
                 S_OK, u"{psf:Feature[qxdm:F]{psf:Option{psf:ScoredProperty[qxdm:Ref]{psf:ParameterRef[qxdm:B]}}}}"},
        // The option finds no base option to replace, so the whole delta
        // feature climbs to the root: the base ends with two features of
        // that name, and queries see the delta's option.
        WalkCase{"OptionWithoutABaseOptionCopiesTheWholeFeature",
                 u"<psf:Feature name=\"qxdm:F\"><psf:Feature name=\"qxdm:Sub\"/></psf:Feature>",
                 u"<psf:Feature name=\"qxdm:F\"><psf:Option name=\"qxdm:OFF\"/></psf:Feature>", S_OK,
                 u"{psf:Feature[qxdm:F]{psf:Feature[qxdm:Sub]} psf:Feature[qxdm:F]{psf:Option[qxdm:OFF]}}"},
        WalkCase{"ElementOfNoPrintSchemaRoleIsIgnoredWithItsSubtree",
                 u"<psf:Feature name=\"qxdm:F\"><psf:Option name=\"qxdm:ON\"/></psf:Feature>",
                 u"<psf:Comment><psf:Feature name=\"qxdm:Z\"/></psf:Comment><!-- note -->"
                 u"<psf:Feature name=\"qxdm:F\"><psf:Option name=\"qxdm:ON\"/></psf:Feature>",
                 MERGE_FOUND, u"{psf:Feature[qxdm:F]{psf:Option[qxdm:ON]}}"},
        WalkCase{"FeatureWithoutNameFailsTheMerge", u"", u"<psf:Feature><psf:Option name=\"qxdm:ON\"/></psf:Feature>",
                 E_INVALIDARG, u""},
        WalkCase{"ScoredPropertyWithoutNameFailsTheMerge", u"<psf:ParameterInit name=\"qxdm:P\"/>",
                 u"<psf:Feature name=\"qxdm:F\"><psf:Option><psf:ScoredProperty/></psf:Option></psf:Feature>",
                 E_INVALIDARG, u"{psf:ParameterInit[qxdm:P]}"},
        // Names are matched as text, whatever quotes they hold.
        WalkCase{"NamesHoldingQuotesAreMatchedAsText",
                 u"<psf:Feature name=\"qxdm:Say&quot;Hi\"><psf:Option name=\"qxdm:It's &quot;ON&quot;\"/></psf:Feature>"
                 u"<psf:Feature name=\"qxdm:It's\"><psf:Option name=\"qxdm:ON\"/></psf:Feature>",
                 u"<psf:Feature name=\"qxdm:Say&quot;Hi\"><psf:Option name=\"qxdm:It's &quot;ON&quot;\"/></psf:Feature>"
                 u"<psf:Feature name=\"qxdm:It's\"><psf:Option name=\"qxdm:OFF\"/></psf:Feature>",
                 S_OK,
                 u"{psf:Feature[qxdm:Say\"Hi]{psf:Option[qxdm:It's \"ON\"]} psf:Feature[qxdm:It's]{psf:Option[qxdm:OFF]}}"},
        // A name written as an expression that would select a value elsewhere
        // (and the root) is only a name: the feature is copied as it is.
        WalkCase{"NameWrittenAsAnExpressionIsOnlyAName",
                 u"<psf:ParameterInit name=\"qxdm:P\"><psf:Value>1</psf:Value></psf:ParameterInit>",
                 u"<psf:Feature name=\"qxdm:X&quot;] | /psf:PrintTicket | //psf:ParameterInit[@name=&quot;qxdm:P\">"
                 u"<psf:Option name=\"qxdm:ON\"/></psf:Feature>",
                 S_OK,
                 u"{psf:ParameterInit[qxdm:P]{psf:Value=1} psf:Feature[qxdm:X\"] | /psf:PrintTicket | "
                 u"//psf:ParameterInit[@name=\"qxdm:P]{psf:Option[qxdm:ON]}}"}),
    CaseName());

// The base is written with ns0000 for the framework namespace by replacing every psf in its text,
// the declaration included. The copied delta elements must take ns0000 too, keep every attribute,
// and drop comment nodes and elements with no Print Schema role such as psf:Comment.
TEST_F(MergeTest, CopiesCarryTheBasesFrameworkPrefixAndEveryAttribute) {
  std::u16string baseText = ReplaceAll(TicketText(u"<psf:Feature name=\"psk:A\"/>"), u"psf", u"ns0000");
  CComPtr<IXMLDOMDocument2> base = Parse(baseText);
  CComPtr<IXMLDOMDocument2> delta = Parse(TicketText(
      u"<psf:Feature name=\"qxdm:G\" constrained=\"psk:None\"><psf:Option name=\"qxdm:ON\">"
      u"<psf:ScoredProperty name=\"qxdm:W\"><psf:Value xsi:type=\"xsd:integer\">7</psf:Value></psf:ScoredProperty>"
      u"</psf:Option><!-- not copied --><psf:Comment>not copied</psf:Comment></psf:Feature>"));
  ASSERT_TRUE(base && delta);
  CMergeTicketDocument document(base);

  // The outline and text checks below only mean something if the copy succeeded.
  ASSERT_EQ(MergeDeltaInto(document, delta), S_OK);

  EXPECT_EQ(Outline(Root(base)),
            u"ns0000:PrintTicket{ns0000:Feature[psk:A] ns0000:Feature[qxdm:G]{ns0000:Option[qxdm:ON]{"
            u"ns0000:ScoredProperty[qxdm:W]{ns0000:Value(xsi:type=xsd:integer)=7}}}}");
  const std::u16string xml = Xml(base);
  // Outline shows only name attributes, so the constrained attribute has to be looked for in the
  // serialised text.
  EXPECT_NE(xml.find(u"<ns0000:Feature name=\"qxdm:G\" constrained=\"psk:None\">"), std::u16string::npos) << Utf8(xml);
  EXPECT_EQ(xml.find(u"not copied"), std::u16string::npos) << Utf8(xml);
  // If psf: appears nowhere, then no copied element kept the delta's framework prefix.
  EXPECT_EQ(xml.find(u"psf:"), std::u16string::npos) << Utf8(xml);
}

// A copy that cannot be completed (here an attribute whose prefix the base
// does not know, as happens when the walk runs without reconciliation) fails
// the merge: dropping the part that failed would lose the delta's setting
// and report success.
TEST_F(MergeTest, CopyThatCannotBeCompletedFailsTheMerge) {
  CComPtr<IXMLDOMDocument2> base = Parse(TicketText(u""));
  // unit is declared only on the delta's root, so the Value that carries unit:of has a prefix the
  // base does not know.
  CComPtr<IXMLDOMDocument2> delta =
      Parse(TicketText(u"<psf:Feature name=\"qxdm:G\"><psf:Option name=\"qxdm:ON\"><psf:ScoredProperty name=\"qxdm:W\">"
                       u"<psf:Value unit:of=\"mm\">7</psf:Value></psf:ScoredProperty></psf:Option></psf:Feature>",
                       StandardDeclarations() + u" xmlns:unit=\"urn:units\""));
  ASSERT_TRUE(base && delta);
  CMergeTicketDocument document(base);
  // The expected code is E_INVALIDARG, the same code the walk returns for a missing name.
  EXPECT_EQ(MergeDeltaInto(document, delta), E_INVALIDARG);
}

// baseValue and deltaValue are whole psf:Value elements, used as ticket bodies.
struct CompareCase {
  const char* name;
  std::u16string baseValue;
  std::u16string deltaValue;
  HRESULT result;
};

class CompareValuesTest : public MergeTest, public ::testing::WithParamInterface<CompareCase> {};

TEST_P(CompareValuesTest, ComparesTextAndType) {
  const CompareCase& test = GetParam();
  CComPtr<IXMLDOMDocument2> base = Parse(TicketText(test.baseValue));
  CComPtr<IXMLDOMDocument2> delta = Parse(TicketText(test.deltaValue));
  ASSERT_TRUE(base && delta);
  CMergeTicketDocument document(base);
  CMergeTicketDocument deltaDocument(delta);  // binds psf for the selection below
  CComPtr<IXMLDOMNode> baseValue;
  CComPtr<IXMLDOMNode> deltaValue;
  // The path selects the first psf:Value directly under each root.
  const CSysString path = MakeSysString(u"psf:Value");
  ASSERT_EQ(Root(base)->selectSingleNode(path.Get(), &baseValue), S_OK);
  ASSERT_EQ(Root(delta)->selectSingleNode(path.Get(), &deltaValue), S_OK);
  // From the cases: MERGE_SAME needs equal text, with case counted, and types that are equal or
  // both absent. ON against on, integer against string, or a typed value against an untyped one
  // give MERGE_DIFFERENT. An empty element and a self-closed one compare as equal.
  EXPECT_EQ(CompareValues(document, baseValue, deltaValue), test.result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareValuesTest,
    ::testing::Values(CompareCase{"SameTextSameType", u"<psf:Value xsi:type=\"xsd:integer\">1</psf:Value>",
                                  u"<psf:Value xsi:type=\"xsd:integer\">1</psf:Value>", MERGE_SAME},
                      CompareCase{"OtherText", u"<psf:Value xsi:type=\"xsd:integer\">1</psf:Value>",
                                  u"<psf:Value xsi:type=\"xsd:integer\">2</psf:Value>", MERGE_DIFFERENT},
                      CompareCase{"TextDiffersInCase", u"<psf:Value>ON</psf:Value>", u"<psf:Value>on</psf:Value>",
                                  MERGE_DIFFERENT},
                      CompareCase{"OtherType", u"<psf:Value xsi:type=\"xsd:integer\">1</psf:Value>",
                                  u"<psf:Value xsi:type=\"xsd:string\">1</psf:Value>", MERGE_DIFFERENT},
                      CompareCase{"BothUntyped", u"<psf:Value>1</psf:Value>", u"<psf:Value>1</psf:Value>", MERGE_SAME},
                      CompareCase{"OnlyOneTyped", u"<psf:Value>1</psf:Value>",
                                  u"<psf:Value xsi:type=\"xsd:integer\">1</psf:Value>", MERGE_DIFFERENT},
                      CompareCase{"BothEmpty", u"<psf:Value/>", u"<psf:Value></psf:Value>", MERGE_SAME}),
    CaseName());

}  // namespace
