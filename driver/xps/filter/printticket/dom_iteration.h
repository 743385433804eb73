#pragma once
// The walks over a node's children and an element's attributes that the
// merge repeats. A visit answers S_OK (or any other success) to go on,
// S_FALSE to end the walk there, or a failure, which ends the walk and is
// returned. A walk answers S_FALSE when a visit ended it, S_OK after the
// last item. None throws.

#include <algorithm>
#include <type_traits>

#include "driver/xps/filter/printticket/dom_attributes.h"
#include "platform/com/comptr.h"
#include "platform/xml/dom.h"

namespace dom_iteration_detail {

inline HRESULT VisitResult(HRESULT visited) { return FAILED(visited) || visited == S_FALSE ? visited : S_OK; }

}  // namespace dom_iteration_detail

// Visits the children of node in order, null items skipped, as visit(child).
// A visit that removes children of node takes a second parameter,
// visit(child, LONG* removed), and counts them there: the walk then steps
// back by as many, so that the child that moved into the freed place is
// visited next and none is skipped.
template <typename Visit>
HRESULT ForEachChild(IXMLDOMNode* node, Visit&& visit) {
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
    if constexpr (std::is_invocable_v<Visit&, IXMLDOMNode*, LONG*>) {
      LONG removed = 0;
      hr = dom_iteration_detail::VisitResult(visit(child.Get(), &removed));
      if (removed > 0) {
        count -= removed;
        i = std::max<LONG>(i - removed, -1);
      }
    } else {
      hr = dom_iteration_detail::VisitResult(visit(child.Get()));
    }
    if (hr != S_OK) return hr;
  }
  return S_OK;
}

// Visits the attributes of element in order as visit(AttributeText&); the
// visit may keep what it is given (move it away). An element without an
// attribute map is E_FAIL.
template <typename Visit>
HRESULT ForEachAttribute(IXMLDOMNode* element, Visit&& visit) {
  CComPtr<IXMLDOMNamedNodeMap> attributes;
  HRESULT hr = element->get_attributes(&attributes);
  if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  LONG count = 0;
  hr = attributes->get_length(&count);
  if (FAILED(hr)) return hr;
  for (LONG i = 0; i < count; ++i) {
    AttributeText attribute;
    hr = ReadAttributeAt(attributes, i, &attribute);
    if (FAILED(hr)) return hr;
    hr = dom_iteration_detail::VisitResult(visit(attribute));
    if (hr != S_OK) return hr;
  }
  return S_OK;
}
