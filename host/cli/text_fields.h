#pragma once
// Fields in the watermark text, filled in for each page:
//
//   {page}      the page's number in the job      {pages}  the pages in the job
//   {doc-page}  its number in its document        {doc}    its document's number
//   {date}      the job's date, YYYY-MM-DD        {time}   its time, hh:mm:ss (both local)
//   {user}      the job's user                    {host}   this machine's name
//   {file}      INPUT's base name                 {title}  the job's title
//   {{ and }}   a brace
//
// The date and the time are taken once, when the job starts, so every page
// of a job shows the same.

#include <optional>
#include <string>
#include <vector>

enum class TextField { kPage, kPages, kDocPage, kDoc, kDate, kTime, kUser, kHost, kFile, kTitle };

// A watermark text split into literal runs and fields.
class CTextTemplate {
 public:
  // Parses text. Returns nothing and sets error (one line naming the
  // culprit) for an unknown field or a lone brace.
  static std::optional<CTextTemplate> Parse(const std::string& text, std::string& error);

  bool Uses(TextField field) const;
  // Whether the filled text may differ from page to page of a job.
  bool VariesByPage() const { return Uses(TextField::kPage) || Uses(TextField::kDocPage) || Uses(TextField::kDoc); }

 private:
  friend class CFieldValues;
  struct Piece {
    std::string literal;
    std::optional<TextField> field;  // set: the piece is this field
  };
  std::vector<Piece> pieces_;
};

// The page a text is filled for.
struct PagePlace {
  unsigned page = 1;
  unsigned document = 1;
  unsigned pageInDocument = 1;
};

// The values that are the same for the whole job.
class CFieldValues {
 public:
  std::string date;
  std::string time;
  std::string user;
  std::string host;
  std::string file;
  std::string title;
  unsigned pages = 0;

  // The text with every field filled for place.
  std::string Fill(const CTextTemplate& text, const PagePlace& place) const;
};

// The date and time now, the user (userOption, else the login name), this
// machine's name, the base name of input ("-" stands for standard input)
// and the title (titleOption, else that base name). The page count is left
// to the caller, which knows whether it needs one.
CFieldValues CollectFieldValues(const std::string& input, const std::optional<std::string>& userOption,
                                const std::optional<std::string>& titleOption);
