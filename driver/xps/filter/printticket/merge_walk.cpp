#include "driver/xps/filter/printticket/merge_walk.h"

#include <cstring>

#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/printticket/dom_attributes.h"
#include "driver/xps/filter/printticket/dom_iteration.h"
#include "driver/xps/filter/printticket/dom_values.h"
#include "driver/xps/filter/printticket/ticket_namespaces.h"

namespace {

HRESULT MergeNode(CMergeTicketDocument& baseDoc, IXMLDOMNode* deltaNode, LPCWSTR parentPath);

// Merges every child of deltaNode, in order, below path. A failure is
// returned at once; MERGE_NOT_FOUND (a child found no place) stops the walk
// and is returned; otherwise the last child's result. Without children, the
// result of hasChildNodes (S_FALSE).
HRESULT MergeChildren(CMergeTicketDocument& baseDoc, IXMLDOMNode* deltaNode, LPCWSTR path, bool* hasChildren) {
  VARIANT_BOOL any = VARIANT_FALSE;
  HRESULT hr = deltaNode->hasChildNodes(&any);
  *hasChildren = SUCCEEDED(hr) && any == VARIANT_TRUE;
  if (!*hasChildren) return hr;

  HRESULT last = S_OK;
  hr = ForEachChild(deltaNode, [&](IXMLDOMNode* child) {
    last = MergeNode(baseDoc, child, path);
    if (last == MERGE_NOT_FOUND) return S_FALSE;
    return FAILED(last) ? last : S_OK;
  });
  return FAILED(hr) ? hr : last;
}

// A leaf of the delta (or a value) against the base: a value found in the
// base that differs is replaced by the delta's; anything else found is left
// alone. MERGE_NOT_FOUND when the base has no counterpart.
HRESULT MergeLeaf(CMergeTicketDocument& baseDoc, IXMLDOMNode* deltaNode, ElementKind kind, LPCWSTR nodePath) {
  CComPtr<IXMLDOMNode> baseNode;
  HRESULT hr = baseDoc.FindInDoc(nodePath, &baseNode);
  if (hr != MERGE_FOUND || kind != ElementValue) return hr;
  hr = CompareValues(baseDoc, baseNode, deltaNode);
  if (hr != MERGE_DIFFERENT) return hr;
  CComPtr<IXMLDOMNode> parent;
  hr = baseNode->get_parentNode(&parent);
  if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  hr = baseDoc.RemoveSetting(baseNode);
  if (FAILED(hr)) return hr;
  return CopyNodeInto(baseDoc, deltaNode, parent);
}

// A delta node whose counterpart (or a child's) is missing: copied under its
// parent's counterpart, an option or parameter reference in place of the
// parent's first one. MERGE_NOT_FOUND when it has no place either.
HRESULT PlaceNode(CMergeTicketDocument& baseDoc, IXMLDOMNode* deltaNode, ElementKind kind, LPCWSTR parentPath) {
  CComPtr<IXMLDOMNode> baseParent;
  HRESULT hr = baseDoc.FindInDoc(parentPath, &baseParent);
  if (hr != MERGE_FOUND) return hr;
  if (kind == ElementOption || kind == ElementParameterRef) {
    CWideBuffer firstPath;
    try {
      firstPath.Assign(parentPath);
    } catch (const CXDException& e) {
      return e.GetHResult();
    }
    hr = baseDoc.AppendStep(nullptr, kind, firstPath);
    if (FAILED(hr)) return hr;
    CComPtr<IXMLDOMNode> replaced;
    hr = baseDoc.FindInDoc(firstPath.Get(), &replaced);
    if (hr != MERGE_FOUND) return hr;
    hr = baseDoc.RemoveSetting(replaced);
    if (FAILED(hr)) return hr;
  }
  return CopyNodeInto(baseDoc, deltaNode, baseParent);
}

HRESULT MergeNode(CMergeTicketDocument& baseDoc, IXMLDOMNode* deltaNode, LPCWSTR parentPath) {
  ElementKind kind = ElementOther;
  HRESULT hr = ClassifyNode(deltaNode, &kind);
  if (FAILED(hr) || kind == ElementOther) return hr;

  CSysString name;
  if (kind != ElementValue) {
    hr = baseDoc.GetNameAttribute(deltaNode, &name);
    if (FAILED(hr)) return hr;
  }
  CWideBuffer nodePath;
  try {
    nodePath.Assign(parentPath);
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
  hr = baseDoc.AppendStep(name.Get(), kind, nodePath);
  if (FAILED(hr)) return hr;

  // Children first: what they cannot place decides the node's own fate.
  bool hasChildren = false;
  HRESULT result = MergeChildren(baseDoc, deltaNode, nodePath.Get(), &hasChildren);
  if (FAILED(result)) return result;
  if (!hasChildren || kind == ElementValue) {
    result = MergeLeaf(baseDoc, deltaNode, kind, nodePath.Get());
    if (FAILED(result)) return result;
  }
  if (result == MERGE_NOT_FOUND) result = PlaceNode(baseDoc, deltaNode, kind, parentPath);
  return result;
}

// Variants as the type attributes give them: both absent, or the same text.
bool SameVariant(const VARIANT& left, const VARIANT& right) {
  if (left.vt != right.vt) return false;
  if (left.vt != VT_BSTR) return true;
  const UINT length = SysStringLen(left.bstrVal);
  return length == SysStringLen(right.bstrVal) &&
         (length == 0 || std::memcmp(left.bstrVal, right.bstrVal, length * sizeof(WCHAR)) == 0);
}

HRESULT ReadValue(IXMLDOMNode* value, BSTR typeName, CSysString* text, CVariantValue* type) {
  CComPtr<IXMLDOMElement> element;
  HRESULT hr = AsElement(value, &element);
  if (SUCCEEDED(hr)) hr = element->get_text(text->Out());
  if (SUCCEEDED(hr)) hr = element->getAttribute(typeName, type->Out());
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CopyAttributes(IXMLDOMNode* deltaNode, IXMLDOMElement* copy) {
  CComPtr<IXMLDOMElement> source;
  HRESULT hr = AsElement(deltaNode, &source);
  if (FAILED(hr)) return hr;
  hr = ForEachAttribute(source, [&](const AttributeText& attribute) {
    CSysString value;
    HRESULT copied = ReadAttribute(source, attribute.name.Text(), &value);
    if (SUCCEEDED(copied)) copied = WriteAttribute(copy, attribute.name.Text(), value.Text());
    return FAILED(copied) ? copied : S_OK;
  });
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CopyChildrenInto(CMergeTicketDocument& baseDoc, IXMLDOMNode* deltaNode, IXMLDOMNode* copy) {
  const HRESULT hr = ForEachChild(deltaNode, [&](IXMLDOMNode* child) {
    const HRESULT copied = CopyNodeInto(baseDoc, child, copy);
    return FAILED(copied) ? copied : S_OK;
  });
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CreateFrameworkElement(CMergeTicketDocument& baseDoc, ElementKind kind, IXMLDOMNode** element) {
  try {
    CWideBuffer qualified;
    qualified.Format(u"%s%s", baseDoc.FrameworkPrefix(), ElementLocalName(kind));
    CSysString name = MakeSysString(qualified.Text());
    CSysString uri = MakeSysString(kFrameworkNamespaceUri);
    VARIANT type;
    VariantInit(&type);
    type.vt = VT_I4;
    type.lVal = NODE_ELEMENT;
    return baseDoc.Dom()->createNode(type, name.Get(), uri.Get(), element);
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

}  // namespace

HRESULT MergeDeltaInto(CMergeTicketDocument& baseDoc, IXMLDOMDocument2* deltaDom) {
  if (!deltaDom) return E_POINTER;
  try {
    CMergeTicketDocument deltaDoc(deltaDom);
    CComPtr<IXMLDOMNode> baseRoot;
    CComPtr<IXMLDOMNode> deltaRoot;
    HRESULT hr = baseDoc.FindPrintTicketRoot(&baseRoot);
    if (hr == S_OK) hr = deltaDoc.FindPrintTicketRoot(&deltaRoot);
    if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
    CWideBuffer rootPath;
    hr = MakeRootPath(baseRoot, rootPath);
    if (FAILED(hr)) return hr;
    bool hasChildren = false;
    return MergeChildren(baseDoc, deltaRoot, rootPath.Get(), &hasChildren);
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

HRESULT CompareValues(CMergeTicketDocument& baseDoc, IXMLDOMNode* baseValue, IXMLDOMNode* deltaValue) {
  if (!baseValue || !deltaValue) return E_POINTER;
  try {
    CWideBuffer typeName;
    typeName.Format(u"%stype", baseDoc.SchemaInstancePrefix());
    CSysString typeAttribute = MakeSysString(typeName.Text());
    CSysString baseText;
    CSysString deltaText;
    CVariantValue baseType;
    CVariantValue deltaType;
    HRESULT hr = ReadValue(baseValue, typeAttribute.Get(), &baseText, &baseType);
    if (SUCCEEDED(hr)) hr = ReadValue(deltaValue, typeAttribute.Get(), &deltaText, &deltaType);
    if (FAILED(hr)) return hr;
    if (!WideEquals(baseText.Text(), deltaText.Text())) return MERGE_DIFFERENT;
    return SameVariant(baseType.Get(), deltaType.Get()) ? MERGE_SAME : MERGE_DIFFERENT;
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

// The copy joins the base before its attributes are set: a prefixed
// attribute (xsi:type) resolves its prefix through the base's ancestors, which
// a detached element does not have.
HRESULT CopyNodeInto(CMergeTicketDocument& baseDoc, IXMLDOMNode* deltaNode, IXMLDOMNode* baseParent) {
  if (!deltaNode || !baseParent) return E_POINTER;
  ElementKind kind = ElementOther;
  HRESULT hr = ClassifyNode(deltaNode, &kind);
  if (FAILED(hr) || kind == ElementOther) return hr;

  CComPtr<IXMLDOMNode> copy;
  hr = CreateFrameworkElement(baseDoc, kind, &copy);
  if (SUCCEEDED(hr)) hr = baseParent->appendChild(copy, nullptr);
  if (FAILED(hr)) return hr;
  CComPtr<IXMLDOMElement> copyElement;
  hr = AsElement(copy, &copyElement);
  if (SUCCEEDED(hr)) hr = CopyAttributes(deltaNode, copyElement);
  if (SUCCEEDED(hr) && kind == ElementValue) {
    CSysString text;
    hr = deltaNode->get_text(text.Out());
    if (SUCCEEDED(hr)) hr = copy->put_text(text.Get());
  }
  if (SUCCEEDED(hr)) hr = CopyChildrenInto(baseDoc, deltaNode, copy);
  return FAILED(hr) ? hr : S_OK;
}
