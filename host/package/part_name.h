#pragma once
// Part names of a package and the references between parts.
//
// A part name is an absolute path inside the package: "/" followed by
// segments separated by "/", as the ZIP item that holds the part spells it
// (the item name is the part name without its leading slash). Two names that
// differ only in ASCII case or in the percent-encoding of a character name
// the same part. A reference from one part to another (a relationship
// target, a DocumentReference or PageContent source) is resolved against the
// name of the part it appears in, like a relative URI.

#include <optional>
#include <string>
#include <string_view>

// Returns the reason why name is not a valid part name, or nothing when it
// is one. Invalid: not starting with "/", an empty segment (also a trailing
// "/"), a segment "." or "..", or ending in ".", a backslash, a control
// character, a malformed percent-escape, an encoded "/" or "\".
std::optional<std::string> PartNameProblem(std::string_view name);

// The key under which equivalent part names compare equal: percent-escapes
// decoded and ASCII letters lower-cased.
std::string PartNameKey(std::string_view name);

// True when the reference carries a URI scheme ("http:", "pack:", "file:"),
// so it does not name a part of this package.
bool IsExternalReference(std::string_view reference);

// Resolves reference against the part name base ("/" for the package root).
// The fragment, if any, is dropped. Returns the part name, or sets *problem
// and returns nothing when the reference is external, is empty, climbs above
// the package root or does not give a valid part name.
std::optional<std::string> ResolvePartReference(std::string_view base, std::string_view reference,
                                                std::string* problem);

// The part that holds the relationships of source ("/" for the package):
// "/Documents/1/_rels/FixedDocument.fdoc.rels", "/_rels/.rels".
std::string RelationshipsPartName(std::string_view source);

// True for a name of the form ".../_rels/NAME.rels".
bool IsRelationshipsPartName(std::string_view name);

// The extension of the last segment without the dot ("fpage"), or "".
std::string_view PartExtension(std::string_view name);

// A ZIP item that holds one piece of a part split across several items
// ("Documents/1/Pages/1.fpage/[0].piece" ... "[2].last.piece").
struct ZipPiece {
  std::string partItem;  // the item name of the whole part
  unsigned index = 0;
  bool last = false;
};
std::optional<ZipPiece> ParsePieceItemName(std::string_view item);
