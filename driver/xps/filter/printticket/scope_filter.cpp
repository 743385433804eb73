#include "driver/xps/filter/printticket/scope_filter.h"

#include <string_view>

#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/printticket/dom_iteration.h"

namespace {

constexpr LONG kModeNone = 0;
constexpr LONG kModeDocument = 2;
constexpr LONG kModePage = 3;

constexpr std::u16string_view kJobMarker = u":Job";
constexpr std::u16string_view kDocumentMarker = u":Document";

// Whether marker occurs in name after its first character.
bool HoldsMarker(std::u16string_view name, std::u16string_view marker) {
  return name.size() > 1 && name.find(marker, 1) != std::u16string_view::npos;
}

}  // namespace

bool CScopedTicketDocument::KeepForScope(LPCWSTR name) const {
  const std::u16string_view text = name ? name : u"";
  switch (scopeMode_) {
    case kModeDocument:
      return !HoldsMarker(text, kJobMarker);
    case kModePage:
      return !HoldsMarker(text, kJobMarker) && !HoldsMarker(text, kDocumentMarker);
    default:
      return true;
  }
}

HRESULT CScopedTicketDocument::FilterScope(LONG scope) {
  if (scope == kScopePage) {
    scopeMode_ = kModePage;
  } else if (scope == kScopeDocument) {
    scopeMode_ = kModeDocument;
  } else {
    scopeMode_ = kModeNone;
    return S_OK;
  }
  CComPtr<IXMLDOMNode> root;
  HRESULT hr = FindPrintTicketRoot(&root);
  if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  CWideBuffer rootPath;
  hr = MakeRootPath(root, rootPath);
  if (FAILED(hr)) return hr;
  return FilterChildren(root, rootPath.Get());
}

// A child's filtering may remove nodes; the walk counts them, so that the
// node that moved into the freed place is visited next (two adjacent job
// settings both go).
HRESULT CScopedTicketDocument::FilterChildren(IXMLDOMNode* node, LPCWSTR path) {
  const HRESULT hr = ForEachChild(node, [&](IXMLDOMNode* child, LONG* removed) {
    const HRESULT filtered = FilterNode(child, path, removed);
    return FAILED(filtered) ? filtered : S_OK;
  });
  return FAILED(hr) ? hr : S_OK;
}

// In practice the attribute is the element's name, and the path finds the
// element itself. Once the element is gone its other attributes have nothing
// left to decide.
HRESULT CScopedTicketDocument::FilterNode(IXMLDOMNode* node, LPCWSTR parentPath, LONG* removed) {
  ElementKind kind = ElementOther;
  HRESULT hr = ClassifyNode(node, &kind);
  if (FAILED(hr) || kind == ElementOther) return hr;

  hr = ForEachAttribute(node, [&](const AttributeText& attribute) {
    CWideBuffer path;
    try {
      path.Assign(parentPath);
    } catch (const CXDException& e) {
      return e.GetHResult();
    }
    HRESULT step = AppendStep(attribute.text.Get(), kind, path);
    if (FAILED(step)) return step;
    CComPtr<IXMLDOMNode> found;
    step = FindInDoc(path.Get(), &found);
    if (FAILED(step)) return step;
    if (step != MERGE_FOUND) return S_OK;
    if (KeepForScope(attribute.text.Text())) {
      step = FilterChildren(node, path.Get());
      return FAILED(step) ? step : S_OK;
    }
    step = RemoveSetting(found);
    if (FAILED(step)) return step;
    ++*removed;
    return S_FALSE;
  });
  return FAILED(hr) ? hr : S_OK;
}
