#pragma once
// The namespaces a mark's markup is written in. The page markup goes into
// the page unprefixed and so inherits the page element's own namespace; the
// resource-dictionary part is a document of its own and must declare it, or
// a page of one flavour would reference a dictionary of the other, which a
// strict consumer refuses.

#include "platform/com/types.h"

struct MarkupNamespaces {
  LPCWSTR markup;       // the default namespace of the dictionary's elements
  LPCWSTR resourceKey;  // the namespace of the x:Key attribute
};

// The original XPS namespaces (2005/06), which the filter has always written.
const MarkupNamespaces& XpsMarkupNamespaces();

// The namespaces for a page whose page element is in pageNamespace: the
// OpenXPS ones for an OpenXPS page, else the original ones (a page in no
// namespace or in a namespace no consumer knows is written as it always was).
const MarkupNamespaces& MarkupNamespacesOfPage(LPCWSTR pageNamespace);
