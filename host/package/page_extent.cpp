/*
 * Reads the Width and Height attributes of a fixed page's root element and turns each into a
 * positive, finite double. A page whose size is missing or malformed yields nothing rather than a
 * zero or negative extent.
 */
#include "host/package/page_extent.h"

#include <charconv>
#include <cmath>

#include "host/package/byte_source.h"
#include "host/package/xml_markup.h"

namespace {

// A length attribute: a positive decimal number, parsed the same in every
// locale (surrounding blanks allowed, as the markup's number grammar does).
std::optional<double> ParseLength(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::size_t first = text->find_first_not_of(" \t\r\n");
  const std::size_t last = text->find_last_not_of(" \t\r\n");
  // An all-blank value leaves first at npos, and last is npos too, so this check must come before
  // the pointers are built from them.
  if (first == std::string::npos) return std::nullopt;
  const char* begin = text->data() + first;
  const char* end = text->data() + last + 1;
  double value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  // from_chars must consume the whole trimmed text, so "12px" stops at "p" and is refused; "inf",
  // "nan", "0" and "-3" parse but fail the later tests.
  if (error != std::errc() || stop != end || !std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

}  // namespace

std::optional<PageExtent> ReadPageExtent(const CXpsPackage& package, const PackagePart& page) {
  const std::unique_ptr<CByteSource> content = package.OpenContent(page);
  const auto values = ReadRootAttributes(*content, {"Width", "Height"});
  if (!values) return std::nullopt;
  const std::optional<double> width = ParseLength((*values)[0]);
  const std::optional<double> height = ParseLength((*values)[1]);
  if (!width || !height) return std::nullopt;
  return PageExtent{*width, *height};
}
