/*
 * Checks how page text templates are parsed and filled. Braced field names take job values from
 * CFieldValues and page numbers at fill time, and doubled braces stand for literal ones. Only
 * page-dependent fields make a template vary by page. Job values come from the given options, or
 * else from the input path and the system.
 */
#include "host/cli/text_fields.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// Job values are fixed so each expected fill below can be written out; pages is 12, so
// "{page}/{pages}" on page 7 fills to "7/12".
CFieldValues SomeValues() {
  CFieldValues values;
  values.date = "2026-03-04";
  values.time = "05:06:07";
  values.user = "ann";
  values.host = "press";
  values.file = "q3.xps";
  values.title = "Q3 report";
  values.pages = 12;
  return values;
}

TEST(TextFields, FillEveryFieldForThePage) {
  const struct {
    const char* text;
    const char* filled;
  } cases[] = {
      {"DRAFT", "DRAFT"},
      {"{page}/{pages}", "7/12"},
      {"doc {doc} page {doc-page}", "doc 2 page 3"},
      {"{date}T{time}", "2026-03-04T05:06:07"},
      {"{user}@{host}: {file} \"{title}\"", "ann@press: q3.xps \"Q3 report\""},
      {"{{page}} {{{page}}} }}", "{page} {7} }"},
      {"{page}{page}", "77"},
      {"", ""},
  };
  const CFieldValues values = SomeValues();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<CTextTemplate> text = CTextTemplate::Parse(c.text, error);
    ASSERT_TRUE(text) << error;
    // The triple {7, 2, 3} gives page 7, document 2 and document page 3, as the cases show: "doc
    // {doc} page {doc-page}" fills to "doc 2 page 3".
    EXPECT_EQ(values.Fill(*text, {7, 2, 3}), c.filled);
  }
}

TEST(TextFields, VaryByPageOnlyWithAPageField) {
  const struct {
    const char* text;
    bool varies;
  } cases[] = {
      {"{pages} {date} {time} {user} {host} {file} {title}", false},
      {"{{page}}", false},
      {"{page}", true},
      {"{doc-page}", true},
      {"{doc}", true},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(CTextTemplate::Parse(c.text, error)->VariesByPage(), c.varies) << c.text;
  }
}

TEST(TextFields, JobValuesComeFromTheOptionsElseTheSystem) {
  // The file field keeps only the last path component, "report.xps". Date and time come from the
  // clock, so only their shape is checked.
  const CFieldValues given = CollectFieldValues("/tmp/in/report.xps", std::string("ann"), std::string("Budget"));
  EXPECT_EQ(given.user, "ann");
  EXPECT_EQ(given.file, "report.xps");
  EXPECT_EQ(given.title, "Budget");
  EXPECT_TRUE(std::regex_match(given.date, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}"))) << given.date;
  EXPECT_TRUE(std::regex_match(given.time, std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}"))) << given.time;

  // "-" as the path stands for standard input: file and title read "stdin", and the user comes
  // from the system, so it is only checked to be non-empty.
  const CFieldValues standardInput = CollectFieldValues("-", std::nullopt, std::nullopt);
  EXPECT_EQ(standardInput.file, "stdin");
  EXPECT_EQ(standardInput.title, "stdin");
  EXPECT_FALSE(standardInput.user.empty());
  EXPECT_EQ(CollectFieldValues("plain.xps", std::nullopt, std::nullopt).title, "plain.xps");
}

}  // namespace
