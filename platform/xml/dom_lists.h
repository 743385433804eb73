#pragma once
// Node lists and attribute maps.

#include <memory>
#include <vector>

#include "platform/xml/dom_node.h"

namespace xmlsvc {

// The children of parent as they are at each call (childNodes).
HRESULT CreateChildList(CDomDocument* document, std::shared_ptr<CXmlTree> tree, xmlNodePtr parent,
                        IXMLDOMNodeList** list);
// A list fixed at creation (selectNodes; the empty child list of an
// attribute).
HRESULT CreateFixedList(CDomDocument* document, std::shared_ptr<CXmlTree> tree,
                        std::vector<NodeRef> nodes, IXMLDOMNodeList** list);
// The attributes of element as they are at each call.
HRESULT CreateAttributeMap(CDomDocument* document, std::shared_ptr<CXmlTree> tree, xmlNodePtr element,
                           IXMLDOMNamedNodeMap** map);

}  // namespace xmlsvc
