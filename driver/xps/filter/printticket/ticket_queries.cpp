// Keyword queries of a ticket document: the option a feature selected and the
// value a scored property carries.
//
// Ticket shapes the queries answer (prefixes as the ticket binds them):
//
//   <psf:Feature name="qxdm:F">
//     <psf:Option name="qxdm:ON"/>                       option by name, or
//     <psf:ScoredProperty name="qxdm:OptionName">        option by value
//       <psf:Value xsi:type="xsd:string">ON</psf:Value>
//     </psf:ScoredProperty>
//     <psf:Feature name="qxdm:Sub"> ... </psf:Feature>   a sub-feature
//   </psf:Feature>
//
//   <psf:ScoredProperty name="qxdm:Ref">                 a value written directly
//     <psf:Value xsi:type="xsd:integer">10</psf:Value>
//   </psf:ScoredProperty>
//   <psf:ScoredProperty name="qxdm:Ref">                 or by reference to
//     <psf:ParameterRef name="qxdm:P"/>
//   </psf:ScoredProperty>
//   <psf:ParameterInit name="qxdm:P">                    a parameter of the ticket
//     <psf:Value xsi:type="xsd:integer">10</psf:Value>
//   </psf:ParameterInit>

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/printticket/decimal_long.h"
#include "driver/xps/filter/printticket/dom_values.h"
#include "driver/xps/filter/printticket/ticket_document.h"
#include "driver/xps/filter/printticket/ticket_xpath.h"

namespace {

// The first child of parent that is the framework element localName.
// Throws CXDException (E_OUTOFMEMORY) when the step cannot be built.
HRESULT SelectFrameworkChild(IXMLDOMNode* parent, LPCWSTR frameworkPrefix, LPCWSTR localName,
                             IXMLDOMNode** child) {
  CWideBuffer step;
  step.Format(u"%s%s", frameworkPrefix, localName);
  CSysString text = MakeSysString(step.Text());
  return parent->selectSingleNode(text.Get(), child);
}

}  // namespace

HRESULT CTicketDocument::GetFeatureOption(LPCWSTR feature, BSTR* name) {
  if (!name) return E_POINTER;
  if (IsEmptyText(feature)) return E_INVALIDARG;
  return SelectFeatureOption(feature, nullptr, name);
}

HRESULT CTicketDocument::GetSubFeatureOption(LPCWSTR feature, LPCWSTR subFeature, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  if (IsEmptyText(feature) || IsEmptyText(subFeature)) return E_INVALIDARG;
  return SelectFeatureOption(feature, subFeature, name);
}

// A nested feature's option is read from its name attribute only; a
// feature's own may also come in the OptionName value form.
HRESULT CTicketDocument::SelectFeatureOption(LPCWSTR feature, LPCWSTR subFeature, BSTR* name) {
  try {
    CTicketXPath xpath(FrameworkPrefix());
    HRESULT hr = xpath.AddFeature(DevmodePrefix(), feature);
    if (SUCCEEDED(hr) && subFeature) hr = xpath.AddFeature(DevmodePrefix(), subFeature);
    if (SUCCEEDED(hr)) hr = xpath.AddOptionOrOptionName(DevmodePrefix());
    CSysString expression;
    if (SUCCEEDED(hr)) hr = xpath.GetExpression(expression.Out());
    if (FAILED(hr)) return hr;
    return SelectOptionName(expression.Text(), subFeature != nullptr, name);
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

// The option named by the first node the option expression selects: its
// name attribute, or (unless nameAttributeOnly) the node's typed value, which
// covers the OptionName value form. *name is written only on success.
HRESULT CTicketDocument::SelectOptionName(LPCWSTR expression, bool nameAttributeOnly, BSTR* name) {
  CComPtr<IXMLDOMNode> node;
  HRESULT hr = SelectSingle(expression, &node);
  if (FAILED(hr)) return hr;
  if (hr == S_FALSE) return kTicketNotFound;

  CSysString option;
  hr = GetAttributeText(node, u"name", option.Out());
  if (FAILED(hr)) return hr;
  if (hr == S_FALSE) {
    if (nameAttributeOnly) return kTicketNotFound;
    hr = ReadTypedText(node, &option);
    if (FAILED(hr)) return hr;
  }
  BSTR stripped = option.Detach();
  hr = StripDevmodePrefix(&stripped);
  CSysString result(stripped);
  if (FAILED(hr)) return hr;
  *name = result.Detach();
  return S_OK;
}

HRESULT CTicketDocument::GetScoredPropertyValue(LPCWSTR feature, LPCWSTR property, BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  if (IsEmptyText(feature) || IsEmptyText(property)) return E_INVALIDARG;
  try {
    CTicketXPath xpath(FrameworkPrefix());
    HRESULT hr = xpath.AddFeature(DevmodePrefix(), feature);
    if (SUCCEEDED(hr)) hr = xpath.AddScoredProperty(DevmodePrefix(), property);
    CSysString expression;
    if (SUCCEEDED(hr)) hr = xpath.GetExpression(expression.Out());
    if (FAILED(hr)) return hr;
    return ResolveValue(expression.Text(), text);
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

HRESULT CTicketDocument::GetScoredPropertyInt(LPCWSTR feature, LPCWSTR property, LONG* value) {
  if (!value) return E_POINTER;
  CSysString text;
  const HRESULT hr = GetScoredPropertyValue(feature, property, text.Out());
  if (FAILED(hr)) return hr;
  *value = ParseDecimalLong(text.Get());
  return hr;
}

HRESULT CTicketDocument::ResolveValue(LPCWSTR xpath, BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  try {
    CComPtr<IXMLDOMNode> holder;
    HRESULT hr = SelectSingle(xpath, &holder);
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE) return kTicketNotFound;

    CComPtr<IXMLDOMNode> valueNode;
    hr = SelectFrameworkChild(holder, FrameworkPrefix(), u"Value", &valueNode);
    if (FAILED(hr)) return hr;

    CSysString value;
    if (hr == S_OK) {
      hr = ReadTypedText(valueNode, &value);
    } else {
      CComPtr<IXMLDOMNode> reference;
      hr = SelectFrameworkChild(holder, FrameworkPrefix(), u"ParameterRef", &reference);
      if (FAILED(hr)) return hr;
      if (hr == S_FALSE) return kTicketNotFound;
      CSysString parameterName;
      hr = GetAttributeText(reference, u"name", parameterName.Out());
      if (FAILED(hr)) return hr;
      if (hr == S_FALSE) return kTicketNotFound;
      hr = FindParameterInitValue(parameterName.Text(), &value);
    }
    if (FAILED(hr)) return hr;
    *text = value.Detach();  // null for an empty value
    return S_OK;
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

// The value of the first ParameterInit (in document order) whose name is
// exactly parameterName, prefix included. The value is the text of its Value
// child, read from that element rather than from the ParameterInit as a whole
// so that a ticket loaded with its white space kept yields the value without
// the indentation around it. A ParameterInit without a Value has an empty
// value. May throw CXDException (E_OUTOFMEMORY); ResolveValue catches it.
HRESULT CTicketDocument::FindParameterInitValue(LPCWSTR parameterName, CSysString* value) {
  CComPtr<IXMLDOMNodeList> parameters;
  HRESULT hr = SelectAll(u"ParameterInit", &parameters);
  if (FAILED(hr)) return hr;
  LONG count = 0;
  hr = parameters->get_length(&count);
  if (FAILED(hr)) return hr;
  for (LONG i = 0; i < count; ++i) {
    CComPtr<IXMLDOMNode> parameter;
    hr = parameters->get_item(i, &parameter);
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE) break;
    CSysString name;
    hr = GetAttributeText(parameter, u"name", name.Out());
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE || !WideEquals(name.Text(), parameterName)) continue;

    CComPtr<IXMLDOMNode> valueNode;
    hr = SelectFrameworkChild(parameter, FrameworkPrefix(), u"Value", &valueNode);
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE) {
      value->Reset();
      return S_OK;
    }
    return ReadTypedText(valueNode, value);
  }
  return kTicketNotFound;
}
