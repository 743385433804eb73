/*
 * Keeps namespace bindings as one stack, with a mark per open start tag. Close truncates back to
 * the mark, so an element's declarations vanish together. Resolve searches newest first, so inner
 * bindings shadow outer ones. Each Close needs a matching Open.
 */
#include "platform/xml/sax_namespaces.h"

namespace xmlsvc {
namespace {

constexpr std::string_view kXmlUri = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsUri = "http://www.w3.org/2000/xmlns/";

}  // namespace

void CPrefixScope::Open() { marks_.push_back(bindings_.size()); }

bool CPrefixScope::Declare(std::string_view prefix, std::string_view uri) {
  if (prefix == "xmlns" || uri == kXmlnsUri) return false;
  // Rejects both "xml" bound elsewhere and another prefix bound to the xml namespace.
  if ((prefix == "xml") != (uri == kXmlUri)) return false;
  if (!prefix.empty() && uri.empty()) return false;
  bindings_.push_back({std::string(prefix), std::string(uri)});
  return true;
}

void CPrefixScope::Close() {
  bindings_.resize(marks_.back());
  marks_.pop_back();
}

bool CPrefixScope::Resolve(std::string_view prefix, std::string_view& uri) const {
  if (prefix == "xml") {
    uri = kXmlUri;
    return true;
  }
  for (auto at = bindings_.rbegin(); at != bindings_.rend(); ++at) {
    if (at->prefix == prefix) {
      uri = at->uri;
      return true;
    }
  }
  uri = {};
  // An undeclared empty prefix still succeeds, meaning no namespace.
  return prefix.empty();
}

}  // namespace xmlsvc
