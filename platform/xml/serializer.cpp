/*
 * Writes a libxml2 tree back out as XML text. CWriter walks a subtree iteratively in document
 * order: it opens each element, writes leaves, and closes ancestors as it climbs back up. A CScope
 * mirrors the namespace bindings in effect at each point. When an element or prefixed attribute
 * uses a namespace that is not declared there, an extra xmlns attribute is appended after the
 * element's own attributes. SerializeDocument adds an XML declaration and writes each top-level
 * element, comment or processing instruction on its own line.
 */
#include "platform/xml/serializer.h"

#include <utility>
#include <vector>

namespace xmlsvc {
namespace {

// Tab, line feed and carriage return become character references, because a reparse would
// normalise them to spaces inside an attribute value.
void AppendEscapedAttribute(std::string& out, const std::string& value) {
  for (const char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default: out += c;
    }
  }
}

void AppendEscapedText(std::string& out, const std::string& text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      // Escaping '>' keeps a literal "]]>" in text from being written.
      case '>': out += "&gt;"; break;
      case '\r': out += "&#13;"; break;
      default: out += c;
    }
  }
}

void AppendCData(std::string& out, const std::string& text) {
  // A carriage return inside a section would come back as a line feed, and
  // no reference can stand there: such text is written as escaped text.
  if (text.find('\r') != std::string::npos) {
    AppendEscapedText(out, text);
    return;
  }
  // "]]>" cannot stand inside a section: close it between "]]" and ">".
  out += "<![CDATA[";
  std::size_t start = 0;
  // For "a]]>b", end is 1, so "a]]" is appended and then "]]><![CDATA[", and start becomes 3. The
  // next search fails, so ">b" and "]]>" follow, giving "<![CDATA[a]]]]><![CDATA[>b]]>".
  for (std::size_t end = text.find("]]>"); end != std::string::npos; end = text.find("]]>", start)) {
    out.append(text, start, end + 2 - start);
    out += "]]><![CDATA[";
    start = end + 2;
  }
  out.append(text, start);
  out += "]]>";
}

void AppendAttribute(std::string& out, const std::string& name, const std::string& value) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendEscapedAttribute(out, value);
  out += '"';
}

// The prefixes bound at the point of the text being written.
class CScope {
 public:
  void Open() { marks_.push_back(bindings_.size()); }
  void Close() {
    bindings_.resize(marks_.back());
    marks_.pop_back();
  }
  void Bind(std::string prefix, std::string href) { bindings_.emplace_back(std::move(prefix), std::move(href)); }
  // The namespace a prefix means here; the default namespace is empty when
  // undeclared.
  const std::string* Lookup(const std::string& prefix) const {
    for (auto at = bindings_.rbegin(); at != bindings_.rend(); ++at) {
      if (at->first == prefix) return &at->second;
    }
    return nullptr;
  }
  // True when the innermost open element already binds the prefix.
  bool BoundHere(const std::string& prefix) const {
    for (std::size_t i = marks_.back(); i < bindings_.size(); ++i) {
      if (bindings_[i].first == prefix) return true;
    }
    return false;
  }

 private:
  std::vector<std::pair<std::string, std::string>> bindings_;
  std::vector<std::size_t> marks_;
};

// A null prefix means the default namespace, written as the empty string.
std::string PrefixOf(const xmlNs* ns) { return ns->prefix ? Chars(ns->prefix) : ""; }

class CWriter {
 public:
  explicit CWriter(const CXmlTree& tree) : tree_(tree) {}

  void WriteSubtree(xmlNodePtr start) {
    xmlNodePtr node = start;
    while (true) {
      // An element without children is opened as self-closing and is never descended into.
      const bool descend = node->type == XML_ELEMENT_NODE && node->children;
      if (node->type == XML_ELEMENT_NODE) {
        OpenElement(node, !descend);
      } else {
        WriteLeaf(node);
      }
      if (descend) {
        node = node->children;
        continue;
      }
      // Climbs out of every parent whose last child was just written, closing each one. The climb
      // stops at start, so start itself is closed but its siblings are never written.
      while (node != start && !node->next) {
        node = node->parent;
        CloseElement(node);
      }
      if (node == start) return;
      node = node->next;
    }
  }

  std::string& Text() { return out_; }

 private:
  // Makes prefix mean href on the element being opened, declaring it when it
  // does not already.
  void Require(const std::string& prefix, const std::string& href,
               std::vector<std::pair<std::string, std::string>>& extra) {
    // The xml prefix is bound implicitly and is never declared.
    if (prefix == "xml") return;
    const std::string* bound = scope_.Lookup(prefix);
    // An unbound prefix counts as the empty namespace. So an element in no namespace needs
    // nothing, unless a default namespace is in scope, in which case xmlns="" is added.
    const std::string current = bound ? *bound : std::string();
    if (current == href) return;
    // The element's own declarations win; the DOM refuses the conflicting
    // combinations, so this only guards against writing a name twice.
    if (scope_.BoundHere(prefix)) return;
    scope_.Bind(prefix, href);
    extra.emplace_back(prefix, href);
  }

  void OpenElement(xmlNodePtr element, bool empty) {
    scope_.Open();
    // The element's own declarations are bound before any Require call, so they count as already
    // declaring their prefixes.
    const std::vector<AttributeItem> items = tree_.Attributes(element);
    for (const AttributeItem& item : items) {
      if (item.declaration) scope_.Bind(PrefixOf(item.declaration), ItemValue(item));
    }
    std::vector<std::pair<std::string, std::string>> extra;
    if (element->ns) {
      Require(PrefixOf(element->ns), element->ns->href ? Chars(element->ns->href) : "", extra);
    } else {
      Require(std::string(), std::string(), extra);
    }
    for (const AttributeItem& item : items) {
      const xmlNs* ns = item.attribute ? item.attribute->ns : nullptr;
      // Unprefixed attributes are skipped, because the default namespace never applies to
      // attributes.
      if (ns && ns->prefix && *ns->prefix) Require(PrefixOf(ns), ns->href ? Chars(ns->href) : "", extra);
    }
    out_ += '<';
    out_ += QualifiedName(element->ns ? element->ns->prefix : nullptr, element->name);
    for (const AttributeItem& item : items) AppendAttribute(out_, ItemName(item), ItemValue(item));
    // Added declarations follow the element's own attributes, with the element's own namespace
    // first.
    for (const auto& [prefix, href] : extra) {
      AppendAttribute(out_, prefix.empty() ? "xmlns" : "xmlns:" + prefix, href);
    }
    if (empty) {
      out_ += "/>";
      // A self-closing element never reaches CloseElement, so its scope is closed here.
      scope_.Close();
    } else {
      out_ += '>';
    }
  }

  void CloseElement(xmlNodePtr element) {
    out_ += "</";
    out_ += QualifiedName(element->ns ? element->ns->prefix : nullptr, element->name);
    out_ += '>';
    scope_.Close();
  }

  void WriteLeaf(xmlNodePtr node) {
    switch (node->type) {
      case XML_TEXT_NODE:
        AppendEscapedText(out_, NodeContent(node));
        break;
      case XML_CDATA_SECTION_NODE:
        // Comment text is written as stored, without escaping.
        AppendCData(out_, NodeContent(node));
        break;
      case XML_COMMENT_NODE:
        out_ += "<!--";
        out_ += NodeContent(node);
        out_ += "-->";
        break;
      case XML_PI_NODE: {
        out_ += "<?";
        out_ += Chars(node->name);
        const std::string data = NodeContent(node);
        // The separating space is written only when the instruction has data.
        if (!data.empty()) {
          out_ += ' ';
          out_ += data;
        }
        out_ += "?>";
        break;
      }
      default:
        // Document type declarations and the like are not part of the DOM's
        // view; entities were expanded when parsing.
        break;
    }
  }

  const CXmlTree& tree_;
  CScope scope_;
  std::string out_;
};

bool IsTopLevelContent(const xmlNode* node) {
  return node->type == XML_ELEMENT_NODE || node->type == XML_COMMENT_NODE || node->type == XML_PI_NODE;
}

}  // namespace

std::string SerializeDocument(const CXmlTree& tree) {
  CWriter writer(tree);
  writer.Text() = "<?xml version=\"1.0\"?>\n";
  for (xmlNodePtr node = tree.Doc()->children; node; node = node->next) {
    // Other top-level nodes, such as text or a document type, are skipped.
    if (!IsTopLevelContent(node)) continue;
    writer.WriteSubtree(node);
    writer.Text() += '\n';
  }
  return std::move(writer.Text());
}

std::string SerializeNode(const CXmlTree& tree, xmlNodePtr node) {
  CWriter writer(tree);
  writer.WriteSubtree(node);
  return std::move(writer.Text());
}

std::string SerializeAttribute(const AttributeItem& item) {
  std::string out;
  AppendAttribute(out, ItemName(item), ItemValue(item));
  // Drops the leading space that AppendAttribute writes.
  return out.substr(1);
}

}  // namespace xmlsvc
