/*
 * Maps a page's namespace to the pair of namespaces its mark dictionary is written in: only an
 * exact match with the OpenXPS markup namespace selects the OpenXPS pair, and any other value gets
 * the original XPS pair.
 */
#include "driver/xps/filter/filters/watermark/composition/markup_namespaces.h"

#include "driver/xps/filter/common/sys_string.h"

namespace {

constexpr MarkupNamespaces kXps = {u"http://schemas.microsoft.com/xps/2005/06",
                                   u"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key"};
constexpr MarkupNamespaces kOpenXps = {u"http://schemas.openxps.org/oxps/v1.0",
                                       u"http://schemas.openxps.org/oxps/v1.0/resourcedictionary-key"};

}  // namespace

const MarkupNamespaces& XpsMarkupNamespaces() { return kXps; }

const MarkupNamespaces& MarkupNamespacesOfPage(LPCWSTR pageNamespace) {
  return WideEquals(pageNamespace, kOpenXps.markup) ? kOpenXps : kXps;
}
