#pragma once
// Prefix resolution for the event reader. expat runs without namespace
// processing so that declarations stay among the attributes in source
// order; the reader resolves prefixes itself from the declarations in scope.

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
  bool Declare(std::u16string prefix, std::u16string uri);
  // The prefixes the innermost scope declared, in declaration order.
  std::vector<std::u16string> DeclaredHere() const;
  // Closes the innermost scope.
  void Close();
  // The namespace a prefix means; the default namespace is empty when
  // undeclared. False for an undeclared prefix.
  bool Resolve(std::u16string_view prefix, std::u16string& uri) const;

 private:
  struct Binding {
    std::u16string prefix;
    std::u16string uri;
  };
  std::vector<Binding> bindings_;
  std::vector<std::size_t> marks_;
};

}  // namespace xmlsvc
