/*
 * Splits a watermark text into literal runs and field pieces and fills the fields for each page.
 * Parse runs first and rejects unknown fields and lone braces. CollectFieldValues gathers the
 * job-wide strings once, and the caller sets pages. Fill is then called for each page with its
 * PagePlace.
 */
#include "host/cli/text_fields.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <utility>

namespace {

// Names accepted between braces. The match is exact and case-sensitive, so {Page} is rejected as
// unknown.
constexpr std::array<std::pair<const char*, TextField>, 10> kFieldNames = {{
    {"page", TextField::kPage},
    {"pages", TextField::kPages},
    {"doc-page", TextField::kDocPage},
    {"doc", TextField::kDoc},
    {"date", TextField::kDate},
    {"time", TextField::kTime},
    {"user", TextField::kUser},
    {"host", TextField::kHost},
    {"file", TextField::kFile},
    {"title", TextField::kTitle},
}};

// Two digits, zero-padded.
std::string TwoDigits(int value) {
  // Only the last two decimal digits are kept: 7 gives "07" and 123 gives "23".
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) + static_cast<char>('0' + value % 10);
}

// The name the user logged in with; the account of the effective user when
// there is no login (a service, a container), its number when even that has
// no name.
std::string LoginName() {
  char name[256];
  // An empty login name counts as none and falls through to the password database.
  if (getlogin_r(name, sizeof(name)) == 0 && name[0]) return name;
  passwd entry{};
  passwd* found = nullptr;
  std::array<char, 4096> buffer{};
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name) {
    return found->pw_name;
  }
  return std::to_string(geteuid());
}

std::string HostName() {
  char name[256] = {};
  // Passing one byte less keeps the zeroed last byte as a terminator even for a truncated name; a
  // failure gives an empty host.
  if (gethostname(name, sizeof(name) - 1) != 0) return "";
  return name;
}

}  // namespace

std::optional<CTextTemplate> CTextTemplate::Parse(const std::string& text, std::string& error) {
  CTextTemplate parsed;
  std::string literal;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A doubled brace is one literal brace, so "{{page}}" yields the literal text "{page}" and no
    // field.
    if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
      literal += c;
      ++i;
      continue;
    }
    if (c == '}') {
      error = "option --text has a lone \"}\" (write \"}}\" for a brace)";
      return std::nullopt;
    }
    if (c != '{') {
      literal += c;
      continue;
    }
    // A field ends at the first "}" after its "{", so "{a{b}" looks up the name "a{b", which is
    // unknown.
    const std::size_t close = text.find('}', i + 1);
    if (close == std::string::npos) {
      error = "option --text has a \"{\" without its \"}\" (write \"{{\" for a brace)";
      return std::nullopt;
    }
    const std::string name = text.substr(i + 1, close - i - 1);
    const auto known = std::find_if(kFieldNames.begin(), kFieldNames.end(),
                                    [&](const auto& entry) { return name == entry.first; });
    if (known == kFieldNames.end()) {
      error = "option --text has an unknown field {" + name + "}";
      return std::nullopt;
    }
    // The pending literal is flushed first so the pieces keep the text's order.
    if (!literal.empty()) parsed.pieces_.push_back({std::move(literal), std::nullopt});
    literal.clear();
    parsed.pieces_.push_back({"", known->second});
    i = close;
  }
  if (!literal.empty()) parsed.pieces_.push_back({std::move(literal), std::nullopt});
  return parsed;
}

bool CTextTemplate::Uses(TextField field) const {
  return std::any_of(pieces_.begin(), pieces_.end(), [&](const Piece& piece) { return piece.field == field; });
}

std::string CFieldValues::Fill(const CTextTemplate& text, const PagePlace& place) const {
  std::string filled;
  for (const CTextTemplate::Piece& piece : text.pieces_) {
    if (!piece.field) {
      filled += piece.literal;
      continue;
    }
    switch (*piece.field) {
      // Page, document and page-in-document come from place. Pages comes from the job-wide count,
      // which stays 0 unless the caller set it.
      case TextField::kPage: filled += std::to_string(place.page); break;
      case TextField::kPages: filled += std::to_string(pages); break;
      case TextField::kDocPage: filled += std::to_string(place.pageInDocument); break;
      case TextField::kDoc: filled += std::to_string(place.document); break;
      case TextField::kDate: filled += date; break;
      case TextField::kTime: filled += time; break;
      case TextField::kUser: filled += user; break;
      case TextField::kHost: filled += host; break;
      case TextField::kFile: filled += file; break;
      case TextField::kTitle: filled += title; break;
    }
  }
  return filled;
}

CFieldValues CollectFieldValues(const std::string& input, const std::optional<std::string>& userOption,
                                const std::optional<std::string>& titleOption) {
  CFieldValues values;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from zero, hence the offsets; a tm_mon of 0 becomes "01".
  values.date =
      std::to_string(local.tm_year + 1900) + "-" + TwoDigits(local.tm_mon + 1) + "-" + TwoDigits(local.tm_mday);
  values.time = TwoDigits(local.tm_hour) + ":" + TwoDigits(local.tm_min) + ":" + TwoDigits(local.tm_sec);
  // value_or evaluates its argument first, so the login lookup runs even when a user option is
  // given.
  values.user = userOption.value_or(LoginName());
  values.host = HostName();
  // Standard input has no name; the stamp says where the job came from.
  values.file = input == "-" ? "stdin" : input.substr(input.rfind('/') + 1);
  // Without a title option the title is the same base name, which is "stdin" for standard input.
  values.title = titleOption.value_or(values.file);
  return values;
}
