#include "driver/xps/filter/printticket/scope_filter.h"

#include <algorithm>
#include <string_view>

#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/printticket/dom_attributes.h"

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

// Children are visited by index; when a child's filtering removed nodes, the
// count and the index go back by as many, so that the node that moved into
// the freed place is visited next (two adjacent job settings both go).
HRESULT CScopedTicketDocument::FilterChildren(IXMLDOMNode* node, LPCWSTR path) {
  CComPtr<IXMLDOMNodeList> children;
  HRESULT hr = node->get_childNodes(&children);
  if (FAILED(hr)) return hr;
  LONG count = 0;
  hr = children->get_length(&count);
  if (FAILED(hr)) return hr;
  for (LONG i = 0; i < count; ++i) {
    CComPtr<IXMLDOMNode> child;
    hr = children->get_item(i, &child);
    if (FAILED(hr)) return hr;
    if (!child) continue;
    LONG removed = 0;
    hr = FilterNode(child, path, &removed);
    if (FAILED(hr)) return hr;
    if (removed > 0) {
      count -= removed;
      i = std::max<LONG>(i - removed, -1);
    }
  }
  return S_OK;
}

// In practice the attribute is the element's name, and the path finds the
// element itself. Once the element is gone its other attributes have nothing
// left to decide.
HRESULT CScopedTicketDocument::FilterNode(IXMLDOMNode* node, LPCWSTR parentPath, LONG* removed) {
  ElementKind kind = ElementOther;
  HRESULT hr = ClassifyNode(node, &kind);
  if (FAILED(hr) || kind == ElementOther) return hr;

  CComPtr<IXMLDOMNamedNodeMap> attributes;
  hr = node->get_attributes(&attributes);
  if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  LONG count = 0;
  hr = attributes->get_length(&count);
  if (FAILED(hr)) return hr;
  for (LONG i = 0; i < count; ++i) {
    AttributeText attribute;
    hr = ReadAttributeAt(attributes, i, &attribute);
    if (FAILED(hr)) return hr;
    CWideBuffer path;
    try {
      path.Assign(parentPath);
    } catch (const CXDException& e) {
      return e.GetHResult();
    }
    hr = AppendStep(attribute.text.Get(), kind, path);
    if (FAILED(hr)) return hr;
    CComPtr<IXMLDOMNode> found;
    hr = FindInDoc(path.Get(), &found);
    if (FAILED(hr)) return hr;
    if (hr != MERGE_FOUND) continue;
    if (KeepForScope(attribute.text.Text())) {
      hr = FilterChildren(node, path.Get());
      if (FAILED(hr)) return hr;
      continue;
    }
    hr = RemoveFromParent(found);
    if (FAILED(hr)) return hr;
    ++*removed;
    return S_OK;
  }
  return S_OK;
}
