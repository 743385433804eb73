#include "platform/xml/sax_namespaces.h"

namespace xmlsvc {
namespace {

constexpr std::u16string_view kXmlUri = u"http://www.w3.org/XML/1998/namespace";
constexpr std::u16string_view kXmlnsUri = u"http://www.w3.org/2000/xmlns/";

}  // namespace

void CPrefixScope::Open() { marks_.push_back(bindings_.size()); }

bool CPrefixScope::Declare(std::u16string prefix, std::u16string uri) {
  if (prefix == u"xmlns" || uri == kXmlnsUri) return false;
  if ((prefix == u"xml") != (uri == kXmlUri)) return false;
  if (!prefix.empty() && uri.empty()) return false;
  bindings_.push_back({std::move(prefix), std::move(uri)});
  return true;
}

std::vector<std::u16string> CPrefixScope::DeclaredHere() const {
  std::vector<std::u16string> prefixes;
  for (std::size_t i = marks_.back(); i < bindings_.size(); ++i) prefixes.push_back(bindings_[i].prefix);
  return prefixes;
}

void CPrefixScope::Close() {
  bindings_.resize(marks_.back());
  marks_.pop_back();
}

bool CPrefixScope::Resolve(std::u16string_view prefix, std::u16string& uri) const {
  if (prefix == u"xml") {
    uri = kXmlUri;
    return true;
  }
  for (auto at = bindings_.rbegin(); at != bindings_.rend(); ++at) {
    if (at->prefix == prefix) {
      uri = at->uri;
      return true;
    }
  }
  uri.clear();
  return prefix.empty();
}

}  // namespace xmlsvc
