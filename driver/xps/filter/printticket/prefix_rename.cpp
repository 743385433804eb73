#include "driver/xps/filter/printticket/prefix_rename.h"

#include <new>
#include <string_view>
#include <utility>

#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/printticket/dom_attributes.h"
#include "driver/xps/filter/printticket/dom_iteration.h"
#include "driver/xps/filter/printticket/merge_ticket_document.h"
#include "driver/xps/filter/printticket/ticket_document.h"
#include "driver/xps/filter/printticket/ticket_namespaces.h"

namespace {

bool IsXmlSpace(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

bool StartsWith(LPCWSTR text, LPCWSTR head) { return std::u16string_view(text).starts_with(head); }

bool Contains(LPCWSTR text, LPCWSTR part) { return std::u16string_view(text).find(part) != std::u16string_view::npos; }

// One attribute of an element as it was before any rename touched it: the
// loop below changes the attribute map it would otherwise walk.
HRESULT SnapshotAttributes(IXMLDOMElement* element, std::vector<AttributeText>& snapshot) {
  return ForEachAttribute(element, [&snapshot](AttributeText& attribute) {
    try {
      snapshot.push_back(std::move(attribute));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  });
}

// A Value typed as a QName holds a qualified name as its text.
HRESULT RenameValueText(IXMLDOMElement* value, const CPrefixMap& map) {
  CSysString text;
  HRESULT hr = value->get_text(text.Out());
  if (FAILED(hr)) return hr;
  CSysString renamed;
  hr = map.Rename(text.Text(), &renamed);
  if (hr != S_OK) return hr;
  return value->put_text(renamed.Get());
}

// The type attribute of a Value: the QName text it may announce, its own
// text (xsd:QName), and its own name (xsi:type), in this order.
HRESULT RenameTypeAttribute(IXMLDOMElement* value, const AttributeText& type, const CPrefixMap& map) {
  HRESULT hr = S_OK;
  if (Contains(type.text.Text(), u"QName")) {
    hr = RenameValueText(value, map);
    if (FAILED(hr)) return hr;
  }
  CSysString renamedText;
  hr = map.Rename(type.text.Text(), &renamedText);
  if (FAILED(hr)) return hr;
  LPCWSTR currentText = type.text.Text();
  if (hr == S_OK) {
    hr = WriteAttribute(value, type.name.Text(), renamedText.Text());
    if (FAILED(hr)) return hr;
    currentText = renamedText.Text();
  }
  CSysString renamedName;
  hr = map.Rename(type.name.Text(), &renamedName);
  if (hr != S_OK) return hr;
  hr = DeleteAttribute(value, type.name.Text());
  if (FAILED(hr)) return hr;
  return WriteAttribute(value, renamedName.Text(), currentText);
}

HRESULT RenameNameAttribute(IXMLDOMElement* element, const AttributeText& name, const CPrefixMap& map) {
  CSysString renamed;
  const HRESULT hr = map.Rename(name.text.Text(), &renamed);
  if (hr != S_OK) return hr;
  return WriteAttribute(element, name.name.Text(), renamed.Text());
}

}  // namespace

HRESULT CPrefixMap::Build(const CPrefixRenameList& renames) {
  try {
    pairs_.clear();
    for (std::size_t i = 0; i < renames.Count(); ++i) {
      Pair pair;
      HRESULT hr = PrefixFromDeclarationName(renames.At(i).oldDeclaration.Text(), pair.oldPrefix.Out());
      if (SUCCEEDED(hr)) hr = PrefixFromDeclarationName(renames.At(i).newDeclaration.Text(), pair.newPrefix.Out());
      if (FAILED(hr)) return hr;
      pairs_.push_back(std::move(pair));
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CPrefixMap::Rename(LPCWSTR qname, CSysString* renamed) const {
  if (!renamed) return E_POINTER;
  renamed->Reset();
  if (IsEmptyText(qname)) return S_FALSE;
  std::size_t start = 0;
  while (IsXmlSpace(qname[start])) ++start;
  for (const Pair& pair : pairs_) {
    if (!StartsWith(qname + start, pair.oldPrefix.Text())) continue;
    try {
      CWideBuffer text;
      text.Assign(qname, start);
      text.Append(pair.newPrefix.Text());
      text.Append(qname + start + WideLength(pair.oldPrefix.Text()));
      return renamed->AssignCopy(text.Text());
    } catch (const CXDException& e) {
      return e.GetHResult();
    }
  }
  return S_FALSE;
}

HRESULT ApplyRenames(IXMLDOMElement* root, const CPrefixRenameList& renames) {
  if (!root) return E_POINTER;
  CPrefixMap map;
  HRESULT hr = map.Build(renames);
  if (FAILED(hr)) return hr;
  // All old declarations go before any new one is set: a new prefix may be
  // the old prefix of another rename of the same plan.
  for (std::size_t i = 0; i < renames.Count(); ++i) {
    hr = DeleteAttribute(root, renames.At(i).oldDeclaration.Text());
    if (FAILED(hr)) return hr;
  }
  for (std::size_t i = 0; i < renames.Count(); ++i) {
    const PrefixRename& rename = renames.At(i);
    CSysString bound;
    hr = ReadAttribute(root, rename.newDeclaration.Text(), &bound);
    if (FAILED(hr)) return hr;
    // The document's own elements carry its framework prefix, so that
    // binding cannot move. When the other ticket writes a namespace under
    // that very prefix, the names here still take it as text (that is what
    // the merge compares and copies); only the declaration stays out.
    if (hr == S_OK && WideEquals(bound.Text(), kFrameworkNamespaceUri)) continue;
    hr = WriteAttribute(root, rename.newDeclaration.Text(), rename.uri.Text());
    if (FAILED(hr)) return hr;
  }
  return RenameChildren(root, map);
}

HRESULT RenameChildren(IXMLDOMNode* node, const CPrefixMap& map) {
  if (!node) return E_POINTER;
  if (map.IsEmpty()) return S_OK;
  const HRESULT hr = ForEachChild(node, [&map](IXMLDOMNode* child) {
    const HRESULT renamed = RenameInSubtree(child, map);
    return FAILED(renamed) ? renamed : S_OK;
  });
  return FAILED(hr) ? hr : S_OK;
}

HRESULT RenameInSubtree(IXMLDOMNode* node, const CPrefixMap& map) {
  ElementKind kind = ElementOther;
  HRESULT hr = ClassifyNode(node, &kind);
  if (FAILED(hr) || kind == ElementOther) return hr;
  hr = RenameChildren(node, map);
  if (FAILED(hr)) return hr;

  CComPtr<IXMLDOMElement> element;
  hr = AsElement(node, &element);
  if (FAILED(hr)) return hr;
  std::vector<AttributeText> attributes;
  hr = SnapshotAttributes(element, attributes);
  if (FAILED(hr)) return hr;
  for (const AttributeText& attribute : attributes) {
    // A declaration's local name is its prefix, which may well be "name".
    if (IsNamespaceDeclaration(attribute.name.Text())) continue;
    if (kind == ElementValue && WideEquals(attribute.localName.Text(), u"type")) {
      hr = RenameTypeAttribute(element, attribute, map);
    } else if (WideEquals(attribute.localName.Text(), u"name")) {
      hr = RenameNameAttribute(element, attribute, map);
    }
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}
