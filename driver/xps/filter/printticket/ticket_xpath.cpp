#include "driver/xps/filter/printticket/ticket_xpath.h"

#include <utility>

#include "driver/xps/filter/common/xd_exception.h"

namespace {

// The name a step compares with: prefix and local name, joined.
void JoinName(CWideBuffer& joined, LPCWSTR namePrefix, LPCWSTR name) {
  joined.Assign(namePrefix);
  joined.Append(name);
}

}  // namespace

CTicketXPath::CTicketXPath(LPCWSTR frameworkPrefix) {
  frameworkPrefix_.Assign(frameworkPrefix);
  expression_.Reserve(0);
}

HRESULT CTicketXPath::AddFeature(LPCWSTR namePrefix, LPCWSTR name) {
  return AddStep(u"//%sFeature[@name = \"%s\"]", namePrefix, name);
}

HRESULT CTicketXPath::AddProperty(LPCWSTR namePrefix, LPCWSTR name) {
  return AddStep(u"//%sProperty[@name = \"%s\"]", namePrefix, name);
}

HRESULT CTicketXPath::AddScoredProperty(LPCWSTR namePrefix, LPCWSTR name) {
  return AddStep(u"//%sScoredProperty[@name = \"%s\"]", namePrefix, name);
}

HRESULT CTicketXPath::AddParameterInit(LPCWSTR namePrefix, LPCWSTR name) {
  return AddStep(u"//%sParameterInit[@name = \"%s\"]", namePrefix, name);
}

HRESULT CTicketXPath::AddStep(LPCWSTR stepTemplate, LPCWSTR namePrefix, LPCWSTR name) {
  try {
    CWideBuffer joined;
    JoinName(joined, namePrefix, name);
    CWideBuffer step;
    step.Format(stepTemplate, frameworkPrefix_.Text(), joined.Text());
    expression_.Append(step.Text());
    return S_OK;
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

HRESULT CTicketXPath::AddOptionOrOptionName(LPCWSTR namePrefix) {
  try {
    CWideBuffer base;
    base.Assign(expression_.Text());
    CWideBuffer optionName;
    optionName.Format(u"/%sScoredProperty[@name = \"%sOptionName\"]/%sValue", frameworkPrefix_.Text(),
                      namePrefix ? namePrefix : u"", frameworkPrefix_.Text());
    CWideBuffer unionOf;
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
