/*
 * Provides COM node lists and named node maps. CNodeSequence supplies length, item, nextNode and
 * reset over a virtual Items(), which each subclass builds afresh on every call. Child lists and
 * attribute maps therefore show the tree as it is at that moment, while a fixed list always
 * returns the vector it was created with. Each sequence keeps a reference on the document plus a
 * shared pointer to the tree, and wraps nodes with WrapNode only when asked.
 */
#include "platform/xml/dom_lists.h"

#include <new>

#include "platform/xml/dom_document.h"
#include "platform/xml/utf.h"

namespace xmlsvc {
namespace {

// What every list and map shares: the document and tree its nodes come
// from, and the cursor of nextNode.
template <typename Interface>
class CNodeSequence : public CPlatformObject<Interface> {
 public:
  // The shared tree pointer keeps this tree alive even after a load gives the document a new one.
  // The document reference keeps document_ valid until the destructor releases it.
  CNodeSequence(CDomDocument* document, std::shared_ptr<CXmlTree> tree)
      : document_(document), tree_(std::move(tree)) {
    document_->AddRef();
  }
  ~CNodeSequence() override { document_->Release(); }

  HRESULT get_length(LONG* length) override {
    if (!length) return E_POINTER;
    *length = 0;
    return Guarded([&] {
      *length = static_cast<LONG>(Items().size());
      return S_OK;
    });
  }

  HRESULT get_item(LONG index, IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    *node = nullptr;
    return Guarded([&] {
      const std::vector<NodeRef> items = Items();
      // Items is rebuilt on every call, so each item costs a full walk. An out-of-range index
      // gives S_FALSE with a null node, not an error.
      if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return S_FALSE;
      return WrapNode(document_, tree_, items[static_cast<std::size_t>(index)], node);
    });
  }

  HRESULT nextNode(IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    *node = nullptr;
    return Guarded([&] {
      const std::vector<NodeRef> items = Items();
      if (cursor_ >= items.size()) return S_FALSE;
      // The cursor advances even when WrapNode declines the node with S_FALSE. Such an entry costs
      // one call without stopping iteration.
      return WrapNode(document_, tree_, items[cursor_++], node);
    });
  }

  HRESULT reset() override {
    cursor_ = 0;
    return S_OK;
  }

 protected:
  // The nodes as they are now.
  virtual std::vector<NodeRef> Items() const = 0;

  CDomDocument* document_;
  std::shared_ptr<CXmlTree> tree_;

 private:
  // A position, not a node. If the nodes change between calls, the next call returns whatever now
  // sits at that index.
  std::size_t cursor_ = 0;
};

class CChildList final : public CNodeSequence<IXMLDOMNodeList> {
 public:
  CChildList(CDomDocument* document, std::shared_ptr<CXmlTree> tree, xmlNodePtr parent)
      : CNodeSequence(document, std::move(tree)), parent_(parent) {}

 protected:
  std::vector<NodeRef> Items() const override {
    std::vector<NodeRef> items;
    // Children that IsShownChild rejects, such as DTD nodes, never appear. Indexes therefore count
    // shown children only.
    for (xmlNodePtr child = parent_->children; child; child = child->next) {
      if (IsShownChild(child)) items.push_back({child, nullptr, nullptr});
    }
    return items;
  }

 private:
  xmlNodePtr parent_;
};

class CFixedList final : public CNodeSequence<IXMLDOMNodeList> {
 public:
  CFixedList(CDomDocument* document, std::shared_ptr<CXmlTree> tree, std::vector<NodeRef> nodes)
      : CNodeSequence(document, std::move(tree)), nodes_(std::move(nodes)) {}

 protected:
  std::vector<NodeRef> Items() const override { return nodes_; }

 private:
  std::vector<NodeRef> nodes_;
};

class CAttributeMap final : public CNodeSequence<IXMLDOMNamedNodeMap> {
 public:
  CAttributeMap(CDomDocument* document, std::shared_ptr<CXmlTree> tree, xmlNodePtr element)
      : CNodeSequence(document, std::move(tree)), element_(element) {}

  HRESULT getNamedItem(BSTR name, IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    *node = nullptr;
    return Guarded([&] {
      std::string text;
      if (!Utf8FromUtf16(ViewOf(name), text) || text.empty()) return E_INVALIDARG;
      AttributeItem item;
      // The lookup is the same as getAttribute's, so "xmlns:p" finds the declaration.
      if (!tree_->FindAttribute(element_, text, item)) return S_FALSE;
      return WrapNode(document_, tree_, RefOf(item), node);
    });
  }

 protected:
  std::vector<NodeRef> Items() const override {
    std::vector<NodeRef> items;
    for (const AttributeItem& item : tree_->Attributes(element_)) items.push_back(RefOf(item));
    return items;
  }

 private:
  NodeRef RefOf(const AttributeItem& item) const {
    // A declaration is no node itself, so its ref carries the element as owner. An attribute node
    // reaches its element through its own parent link.
    if (item.declaration) return {nullptr, item.declaration, element_};
    return {reinterpret_cast<xmlNodePtr>(item.attribute), nullptr, nullptr};
  }

  xmlNodePtr element_;
};

template <typename Object, typename Interface, typename... Arguments>
HRESULT NewSequence(Interface** out, Arguments&&... arguments) {
  Object* object = new (std::nothrow) Object(std::forward<Arguments>(arguments)...);
  // On failure *out is left untouched.
  if (!object) return E_OUTOFMEMORY;
  *out = object;
  return S_OK;
}

}  // namespace

HRESULT CreateChildList(CDomDocument* document, std::shared_ptr<CXmlTree> tree, xmlNodePtr parent,
                        IXMLDOMNodeList** list) {
  return NewSequence<CChildList>(list, document, std::move(tree), parent);
}

HRESULT CreateFixedList(CDomDocument* document, std::shared_ptr<CXmlTree> tree, std::vector<NodeRef> nodes,
                        IXMLDOMNodeList** list) {
  return NewSequence<CFixedList>(list, document, std::move(tree), std::move(nodes));
}

HRESULT CreateAttributeMap(CDomDocument* document, std::shared_ptr<CXmlTree> tree, xmlNodePtr element,
                           IXMLDOMNamedNodeMap** map) {
  return NewSequence<CAttributeMap>(map, document, std::move(tree), element);
}

}  // namespace xmlsvc
