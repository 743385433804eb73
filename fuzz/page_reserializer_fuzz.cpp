// Fuzz target of the page re-serialiser: any bytes as a fixed page, through
// the event reader into a CPageMarkupHandler, exactly as the page flow runs
// a page. What must hold for every input:
//   - the rewrite succeeds exactly when the page is well-formed XML: bad
//     input is refused with a failure, never half accepted;
//   - a rewritten page parses, and carries the source's elements, names and
//     attribute values unchanged, with the watermark's elements as the last
//     children of each FixedPage element;
//   - the handler writes the same bytes, with the same result, whether the
//     reader gives it its events in UTF-8 (as it asks) or in UTF-16.
// Anything else aborts, which the fuzzer reports as a finding.
//
// Built with clang's -fsanitize=fuzzer (XPSWM_LIBFUZZER) this is a libFuzzer
// target; otherwise replay_main.cpp replays the files and folders named on
// its command line (the seed corpus, under CTest).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/com/runtime.h"
#include "tests/driver/xps/filter/markup/reserializer/page_outline.h"
#include "tests/driver/xps/filter/markup/reserializer/page_rewrite.h"

namespace {

// ASCII, so that it serves as the watermark's text and as a page of its own.
constexpr char kWatermarkMarkup[] =
    "<Canvas><Path Data=\"M 0,0 L 0,10 10,10 10,0 z\" Fill=\"{StaticResource QXdmWatermarkKey}\"/></Canvas>";

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "page re-serialiser: %s\n", what);
  std::abort();
}

// The source's outline with the watermark's elements before every end of a
// FixedPage element.
std::vector<std::string> WatermarkedOutline(const std::vector<std::string>& source,
                                            const std::vector<std::string>& watermark) {
  std::vector<std::string> lines;
  for (const std::string& line : source) {
    if (line == "</FixedPage>") lines.insert(lines.end(), watermark.begin(), watermark.end());
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reader and the watermark's DOM need an apartment; this thread keeps
  // one for the whole run.
  static const bool apartment = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  if (!apartment) Finding("no COM apartment");

  const std::string page(reinterpret_cast<const char*>(data), size);
  const PageOutline source = ReadPageOutline(page);
  const std::string markup = kWatermarkMarkup;
  CFixedMarkupWatermark watermark(std::u16string(markup.begin(), markup.end()));
  const PageRewrite rewrite = RewritePage(page, &watermark);
  if (SUCCEEDED(rewrite.result) != SUCCEEDED(source.result)) {
    Finding("the rewrite and the reader disagree on whether the page is well-formed");
  }
  CFixedMarkupWatermark utf16Watermark(std::u16string(markup.begin(), markup.end()));
  const PageRewrite utf16 = RewritePage(page, &utf16Watermark, nullptr, ReaderEvents::Utf16);
  if (utf16.result != rewrite.result || utf16.output != rewrite.output) {
    Finding("UTF-8 and UTF-16 events make different pages");
  }
  if (FAILED(rewrite.result)) return 0;

  const PageOutline rewritten = ReadPageOutline(rewrite.output);
  if (FAILED(rewritten.result)) Finding("the rewritten page does not parse");
  static const std::vector<std::string> mark = ReadPageOutline(kWatermarkMarkup).lines;
  if (rewritten.lines != WatermarkedOutline(source.lines, mark)) {
    Finding("the rewritten page lost or changed markup");
  }
  return 0;
}
