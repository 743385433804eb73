#include "tests/host/support/rendering.h"

#include <gtest/gtest.h>

#include "tests/host/support/run_process.h"
#include "tests/host/support/test_package.h"

std::vector<std::string> RenderPages(const std::string& package, int dpi) {
  CTempDir pages;
  const ProcessResult drawn = RunProcess(
      {"mutool", "draw", "-q", "-F", "pam", "-r", std::to_string(dpi), "-o", pages.Path("page%04d.pam"), package});
  EXPECT_EQ(drawn.exitStatus, 0) << drawn.err;
  // mutool reports what it could not read (a font, a resource) and still
  // draws; only the note about its build is expected.
  std::string complaints = drawn.err;
  const std::string buildNote = "warning: ICC support is not available\n";
  for (std::size_t at; (at = complaints.find(buildNote)) != std::string::npos;) complaints.erase(at, buildNote.size());
  EXPECT_EQ(complaints, "") << "mutool complained about " << package;
  std::vector<std::string> images;
  for (const std::string& name : pages.List()) images.push_back(ReadFile(pages.Path(name)));
  return images;
}
