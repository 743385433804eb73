/*
 * Builds one XPath expression over a print ticket by appending steps to expression_. Each Add
 * method passes a step template to AddStep, which quotes the prefixed name and fills the template
 * with the framework prefix. AddOptionOrOptionName instead rewrites the whole expression into a
 * union. Both build in local buffers, change expression_ only in their last statement, and turn a
 * thrown CXDException into its HRESULT.
 */
#include "driver/xps/filter/printticket/ticket_xpath.h"

#include <string_view>
#include <utility>

#include "driver/xps/filter/common/xd_exception.h"

namespace {

// The name a step compares with: prefix and local name, joined.
void JoinName(CWideBuffer& joined, LPCWSTR namePrefix, LPCWSTR name) {
  joined.Assign(namePrefix);
  joined.Append(name);
}

bool Holds(std::u16string_view text, WCHAR character) { return text.find(character) != std::u16string_view::npos; }

void AppendQuoted(CWideBuffer& expression, std::u16string_view text, WCHAR quote) {
  expression.Append(quote);
  expression.Append(text.data(), text.size());
  expression.Append(quote);
}

}  // namespace

void AppendXPathLiteral(CWideBuffer& expression, LPCWSTR text) {
  const std::u16string_view whole = text ? text : u"";
  // Text with no double quote, such as qxdm:Foo, becomes "qxdm:Foo". Text like a"b has a double
  // quote but no single one, so it becomes 'a"b'.
  if (!Holds(whole, u'"')) return AppendQuoted(expression, whole, u'"');
  if (!Holds(whole, u'\'')) return AppendQuoted(expression, whole, u'\'');
  // concat("a", '"', "b", ...): every double quote becomes a literal of its
  // own between the pieces it separated.
  expression.Append(u"concat(");
  std::size_t start = 0;
  for (;;) {
    const std::size_t quote = whole.find(u'"', start);
    // When no quote is left, quote is npos and substr clamps the length, so the rest of the text
    // is taken. For a"b'c this gives concat("a", '"', "b'c"). A trailing double quote leaves a
    // last empty piece "".
    AppendQuoted(expression, whole.substr(start, quote - start), u'"');
    if (quote == std::u16string_view::npos) break;
    expression.Append(u", '\"', ");
    start = quote + 1;
  }
  expression.Append(u')');
}

CTicketXPath::CTicketXPath(LPCWSTR frameworkPrefix) {
  frameworkPrefix_.Assign(frameworkPrefix);
  expression_.Reserve(0);
}

HRESULT CTicketXPath::AddFeature(LPCWSTR namePrefix, LPCWSTR name) {
  return AddStep(u"//%sFeature[@name = %s]", namePrefix, name);
}

HRESULT CTicketXPath::AddProperty(LPCWSTR namePrefix, LPCWSTR name) {
  return AddStep(u"//%sProperty[@name = %s]", namePrefix, name);
}

HRESULT CTicketXPath::AddScoredProperty(LPCWSTR namePrefix, LPCWSTR name) {
  return AddStep(u"//%sScoredProperty[@name = %s]", namePrefix, name);
}

HRESULT CTicketXPath::AddParameterInit(LPCWSTR namePrefix, LPCWSTR name) {
  return AddStep(u"//%sParameterInit[@name = %s]", namePrefix, name);
}

HRESULT CTicketXPath::AddStep(LPCWSTR stepTemplate, LPCWSTR namePrefix, LPCWSTR name) {
  try {
    CWideBuffer joined;
    JoinName(joined, namePrefix, name);
    CWideBuffer literal;
    AppendXPathLiteral(literal, joined.Text());
    CWideBuffer step;
    // With framework prefix psf:, namePrefix qxdm: and name Foo, AddFeature's template gives
    // //psf:Feature[@name = "qxdm:Foo"].
    step.Format(stepTemplate, frameworkPrefix_.Text(), literal.Text());
    expression_.Append(step.Text());
    return S_OK;
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

HRESULT CTicketXPath::AddOptionOrOptionName(LPCWSTR namePrefix) {
  try {
    CWideBuffer base;
    // The current text is copied because it appears in both branches of the union and expression_
    // is replaced afterwards.
    base.Assign(expression_.Text());
    CWideBuffer name;
    JoinName(name, namePrefix, u"OptionName");
    CWideBuffer literal;
    AppendXPathLiteral(literal, name.Text());
    CWideBuffer optionName;
    optionName.Format(u"/%sScoredProperty[@name = %s]/%sValue", frameworkPrefix_.Text(), literal.Text(),
                      frameworkPrefix_.Text());
    CWideBuffer unionOf;
    // For E = //psf:Feature[@name = "qxdm:X"] this gives E/psf:Option | E/psf:ScoredProperty[@name
    // = "qxdm:OptionName"]/psf:Value. optionName already begins with its slash.
    unionOf.Format(u"%s/%sOption | %s%s", base.Text(), frameworkPrefix_.Text(), base.Text(),
                   optionName.Text());
    expression_ = std::move(unionOf);
    return S_OK;
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

HRESULT CTicketXPath::GetExpression(BSTR* text) const {
  if (!text) return E_POINTER;
  *text = SysAllocString(expression_.Get() ? expression_.Get() : u"");
  return *text ? S_OK : E_OUTOFMEMORY;
}
