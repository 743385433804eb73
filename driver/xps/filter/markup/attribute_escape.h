#pragma once
// How the re-serialiser writes an attribute value back.
//
// The XML reader hands over values with entity and character references
// already resolved and white space normalised. Written back as they stand, a
// value holding "&", "<" or a double quotation mark would no longer parse,
// and a tab, line feed or carriage return that came from a character
// reference would come back as a space. So every value is escaped for a
// double-quoted attribute, with those three characters as character
// references: the rewritten page parses back to the very values the source
// had.
//
//   AttValue ::= '"' ([^<&"] | Reference)* '"'

#include <string>
#include <string_view>

// Appends value to out: "&" as "&amp;", "<" as "&lt;", '"' as "&quot;", tab,
// line feed and carriage return as "&#9;", "&#10;" and "&#13;"; every other
// character unchanged. Throws std::bad_alloc.
void AppendAttributeValue(std::u16string& out, std::u16string_view value);

// The rule for a Glyphs element's UnicodeString: the five predefined
// entities, "&" first, so that no entity is escaped twice ("&amp;",
// "&lt;", "&gt;", "&quot;", "&apos;"), and the three white-space
// characters as character references like every other value. An empty value
// appends nothing. Throws std::bad_alloc.
void EscapeXml(std::u16string& out, std::u16string_view value);

// The same rules over UTF-8 text, byte for byte: every character they touch
// is ASCII, so the escaped UTF-8 is the UTF-8 of the escaped UTF-16.
void AppendAttributeValue(std::string& out, std::string_view value);
void EscapeXml(std::string& out, std::string_view value);
