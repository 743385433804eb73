/*
 * Validates part names, reduces them to comparison keys, resolves references against a base part,
 * and derives relationships-part and piece item names. Validation splits a name at slashes and
 * checks each segment. Resolution merges a reference with the base's folder, drops dot segments,
 * then validates the result, so every name it returns passes PartNameProblem. PartNameKey decodes
 * only well-formed escapes and lower-cases ASCII, so "/A%2Eb" and "/a.b" share a key.
 */
#include "host/package/part_name.h"

#include <charconv>
#include <vector>

#include "host/package/ascii.h"

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

std::optional<std::string> SegmentProblem(std::string_view segment) {
  if (segment.empty()) return std::string("has an empty segment");
  if (segment == "." || segment == "..") return std::string("has a segment \"") + std::string(segment) + "\"";
  // A segment ending in "." is refused, so "a." and "..." fail here, while "." and ".." were named
  // by the line above.
  if (segment.back() == '.') return std::string("has a segment ending in \".\"");
  for (std::size_t i = 0; i < segment.size(); ++i) {
    const auto c = static_cast<unsigned char>(segment[i]);
    if (c < 0x20 || c == 0x7F) return std::string("contains a control character");
    if (c == '\\') return std::string("contains a backslash");
    if (c == '%') {
      // An escape needs two hex digits after the '%': in "a%2", i is 1 and i + 2 equals the size,
      // so it is malformed.
      if (i + 2 >= segment.size() || !IsHexDigit(segment[i + 1]) || !IsHexDigit(segment[i + 2])) {
        return std::string("has a malformed percent-escape");
      }
      const int decoded = HexValue(segment[i + 1]) * 16 + HexValue(segment[i + 2]);
      if (decoded == '/' || decoded == '\\') return std::string("has an encoded slash");
      i += 2;
    }
  }
  return std::nullopt;
}

// Splits "/a/b/c" into {"a","b","c"}; the leading slash is not a segment.
std::vector<std::string_view> SplitSegments(std::string_view path) {
  std::vector<std::string_view> segments;
  // Starts past index 0, which callers guarantee is '/'; a trailing slash yields a final empty
  // segment, which SegmentProblem then refuses.
  std::size_t start = 1;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    segments.push_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return segments;
}

}  // namespace

std::optional<std::string> PartNameProblem(std::string_view name) {
  if (name.empty() || name.front() != '/') return std::string("does not start with \"/\"");
  // "/" alone would split into one empty segment; it is refused with its own message instead.
  if (name.size() == 1) return std::string("names the package root, not a part");
  for (std::string_view segment : SplitSegments(name)) {
    if (auto problem = SegmentProblem(segment)) return problem;
  }
  return std::nullopt;
}

std::string PartNameKey(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    // A '%' not followed by two hex digits is kept as a literal, so even names PartNameProblem
    // refuses get a key.
    if (name[i] == '%' && i + 2 < name.size() && IsHexDigit(name[i + 1]) && IsHexDigit(name[i + 2])) {
      // The decoded byte is lower-cased too, so "%41" and "a" give the same key.
      key.push_back(LowerAscii(static_cast<char>(HexValue(name[i + 1]) * 16 + HexValue(name[i + 2]))));
      i += 2;
    } else {
      key.push_back(LowerAscii(name[i]));
    }
  }
  return key;
}

bool IsExternalReference(std::string_view reference) {
  // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
  if (reference.empty() || !((reference[0] >= 'a' && reference[0] <= 'z') ||
                             (reference[0] >= 'A' && reference[0] <= 'Z'))) {
    return false;
  }
  for (char c : reference) {
    // A colon reached with only scheme characters before it marks a scheme: "http:x" is external,
    // while "a/b:c" is not, because '/' ends the scan first.
    if (c == ':') return true;
    const bool schemeChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            c == '+' || c == '-' || c == '.';
    if (!schemeChar) return false;
  }
  return false;
}

std::optional<std::string> ResolvePartReference(std::string_view base, std::string_view reference,
                                                std::string* problem) {
  auto fail = [&](std::string why) -> std::optional<std::string> {
    if (problem) *problem = std::move(why);
    return std::nullopt;
  };
  // The fragment is cut first, so a reference of only "#x" becomes empty and is refused.
  if (const std::size_t hash = reference.find('#'); hash != std::string_view::npos) {
    reference = reference.substr(0, hash);
  }
  if (reference.empty()) return fail("is empty");
  if (IsExternalReference(reference)) return fail("is not a part of the package");
  if (reference.starts_with("//")) return fail("names another authority");
  if (reference.find('?') != std::string_view::npos) return fail("carries a query");
  if (reference.find('\\') != std::string_view::npos) return fail("contains a backslash");

  // Merge with the base's folder, then remove dot segments; ".." may not
  // climb above the root.
  std::string merged;
  if (reference.front() == '/') {
    merged = std::string(reference);
  } else {
    // Keeps the base up to and including its last slash, so base "/Documents/1/FixedDocument.fdoc"
    // and "Pages/1.fpage" merge to "/Documents/1/Pages/1.fpage"; a base with no slash gives "",
    // replaced by the root.
    merged = std::string(base.substr(0, base.rfind('/') + 1));
    if (merged.empty()) merged = "/";
    merged += reference;
  }
  std::vector<std::string_view> kept;
  const std::vector<std::string_view> segments = SplitSegments(merged);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::string_view segment = segments[i];
    if (segment == ".") continue;
    if (segment == "..") {
      // From base "/a.fdoc", "../x" merges to "/../x", whose first ".." has nothing to drop, so it
      // fails rather than being clamped.
      if (kept.empty()) return fail("escapes the package root");
      kept.pop_back();
      continue;
    }
    kept.push_back(segment);
  }
  std::string resolved;
  for (std::string_view segment : kept) {
    resolved += '/';
    resolved += segment;
  }
  // When every segment cancels, as "a/.." does against base "/", nothing is left and the result
  // would be the root.
  if (resolved.empty()) return fail("names the package root, not a part");
  if (auto why = PartNameProblem(resolved)) return fail("gives a part name that " + *why);
  return resolved;
}

std::string RelationshipsPartName(std::string_view source) {
  if (source == "/") return "/_rels/.rels";
  const std::size_t slash = source.rfind('/');
  // For "/a.xml" slash is 0, giving "/_rels/a.xml.rels".
  return std::string(source.substr(0, slash + 1)) + "_rels/" + std::string(source.substr(slash + 1)) + ".rels";
}

bool IsRelationshipsPartName(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  // slash must leave room for the six characters "/_rels" before it; case is ignored, so
  // "/X/_RELS/y.RELS" also counts.
  if (slash == std::string_view::npos || slash < 6) return false;
  return EqualsIgnoringAsciiCase(name.substr(slash - 6, 6), "/_rels") && EndsWithIgnoringAsciiCase(name, ".rels");
}

std::string_view PartExtension(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  // Only the last segment is searched, so a dot in a folder name never gives an extension, and a
  // trailing dot gives "".
  return dot == std::string_view::npos ? std::string_view() : last.substr(dot + 1);
}

std::optional<ZipPiece> ParsePieceItemName(std::string_view item) {
  // ".../[n].piece" or ".../[n].last.piece", compared without case.
  const std::size_t slash = item.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  std::string_view last = item.substr(slash + 1);
  if (last.size() < 3 || last.front() != '[') return std::nullopt;
  const std::size_t close = last.find(']');
  if (close == std::string_view::npos || close == 1) return std::nullopt;
  ZipPiece piece;
  const std::string_view digits = last.substr(1, close - 1);
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), piece.index);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  const std::string_view rest = last.substr(close + 1);
  if (EqualsIgnoringAsciiCase(rest, ".last.piece")) {
    piece.last = true;
  } else if (!EqualsIgnoringAsciiCase(rest, ".piece")) {
    return std::nullopt;
  }
  // "a/b.xml/[3].last.piece" gives index 3, last true and partItem "a/b.xml".
  piece.partItem = std::string(item.substr(0, slash));
  return piece;
}
