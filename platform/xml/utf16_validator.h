#pragma once
// Checks that a document in UTF-16 is well-formed UTF-16 before the parser
// decodes it. expat takes a high surrogate and whatever unit follows it for a
// pair: "a", U+D800, "b" would reach the handler as "a" and U+10062, the
// "b" lost, and the page would be rewritten with other text than it had.
// Every surrogate must be part of a pair; a document with one that is not is
// refused, never repaired.
//
// The validator is fed the document's bytes in order, as they go to the
// parser, and tells how many of them may go: all of them, or those before
// the first unit that breaks the rule. A high surrogate that ends one feed
// goes before the next feed shows whether its pair follows; the parser holds
// it back as an incomplete character, and reports nothing of it. It recognises UTF-16 the way expat
// does, from the first two bytes (a byte-order mark, or a zero byte where
// markup must begin with an ASCII character); any other document is left to
// the parser, which decodes 8-bit encodings strictly itself.

#include <cstddef>
#include <cstdint>
#include <string>

namespace xmlsvc {

class CUtf16Validator {
 public:
  // The next bytes of the document: how many of them may go to the parser.
  // Fewer than count once a unit breaks the rule; 0 for every later call.
  std::size_t Feed(const char* bytes, std::size_t count);
  // The document ended: a high surrogate still waiting for its pair breaks
  // the rule.
  void Finish();
  bool Failed() const { return failed_; }
  // Why the document was refused, with the offending unit and where it is
  // ("unpaired surrogate U+D800 in UTF-16 text at line 1, column 8");
  // empty while nothing failed.
  std::string Problem() const;
  // The same without the place ("unpaired surrogate U+D800 in UTF-16
  // text"), and the place, counted as the parser counts.
  std::string Reason() const;
  long ProblemLine() const { return bad_.line; }
  long ProblemColumn() const { return bad_.column; }

 private:
  enum class Encoding { Undecided, Other, BigEndian, LittleEndian };
  struct Position {
    long line = 0;
    long column = 0;
    std::uint64_t offset = 0;  // of the unit's first byte in the document
  };

  void Decide(unsigned char first, unsigned char second);
  // Takes one code unit that begins at offset; false when it breaks the rule.
  bool Take(char16_t unit, std::uint64_t offset);
  void Refuse(char16_t unit, const Position& where);
  // Moves the position past one character.
  void Advance(char16_t character);

  Encoding encoding_ = Encoding::Undecided;
  std::uint64_t consumed_ = 0;     // bytes fed so far
  unsigned char held_[2] = {0, 0};  // the bytes of a unit not complete yet
  std::size_t heldCount_ = 0;
  bool firstUnit_ = true;
  char16_t highSurrogate_ = 0;  // waiting for its low surrogate
  Position high_;
  // Where the next character is, counted as expat counts: from 1, a pair
  // one column, CR LF one line break.
  long line_ = 1;
  long column_ = 1;
  bool afterCarriageReturn_ = false;
  bool failed_ = false;
  char16_t badUnit_ = 0;
  Position bad_;
};

}  // namespace xmlsvc
