#pragma once
// Prefix resolution for the event reader. expat runs without namespace
// processing so that declarations stay among the attributes in source
// order; the reader resolves prefixes itself from the declarations in scope.
// Names and URIs are UTF-8, as expat hands them out.

#include <string>
#include <string_view>
#include <vector>

namespace xmlsvc {

class CPrefixScope {
 public:
  // Opens the scope of a start tag.
  void Open();
  // Declares prefix (empty: the default namespace) as uri in the open scope.
  // False for a declaration Namespaces in XML forbids: rebinding "xml" or
  // "xmlns", binding their namespaces to another prefix, or an empty URI
  // for a prefix.
  bool Declare(std::string_view prefix, std::string_view uri);
  // The prefixes the innermost scope declared, in declaration order; valid
  // until the next Declare or Close.
  template <typename Visit>
  void ForEachDeclaredHere(Visit visit) const {
    for (std::size_t i = marks_.back(); i < bindings_.size(); ++i) visit(std::string_view(bindings_[i].prefix));
  }
  // Closes the innermost scope.
  void Close();
  // The namespace a prefix means; the default namespace is empty when
  // undeclared. False for an undeclared prefix. The URI is valid until the
  // next Declare or Close.
  bool Resolve(std::string_view prefix, std::string_view& uri) const;

 private:
  struct Binding {
    std::string prefix;
    std::string uri;
  };
  std::vector<Binding> bindings_;
  std::vector<std::size_t> marks_;
};

}  // namespace xmlsvc
