// Re-serialising a realistic fixed page (about 40 Glyphs lines with
// UnicodeString and Indices with advances, 3 paths, an image brush; made in
// code) as the page flow does it: the page's read stream through the event
// reader into a CPageMarkupHandler writing into a memory write stream, with
// the watermark's markup inserted. The baseline is expat parsing the same
// bytes with no handlers at all, and with empty element and text handlers.
// Nothing is deflated.
//
//   markup_rewrite_bench [Google Benchmark options]
//   markup_rewrite_bench --benchmark_repetitions=10   (the figures of the README)
//
// After the usual table it prints the rewrite's processor time as a ratio
// to each baseline, measured in the same run (with repetitions, the ratio of
// the medians).

#include <benchmark/benchmark.h>
#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "driver/xps/filter/framework/print_read_sequential_stream.h"
#include "driver/xps/filter/markup/page_markup_handler.h"
#include "platform/com/object.h"
#include "platform/com/runtime.h"
#include "platform/xml/classes.h"
#include "platform/xml/sax.h"
#include "tests/driver/xps/filter/markup/reserializer/page_rewrite.h"
#include "tests/driver/xps/filter/markup/reserializer/realistic_page.h"

namespace {

constexpr char16_t kWatermarkMarkup[] =
    u"<Canvas><Canvas.Resources><ResourceDictionary Source=\"/QXWatermark_RD_1_2_3.xml\"/>"
    u"</Canvas.Resources><Path Data=\"M 0,0 L 0,816 1056,816 1056,0 z\" "
    u"Fill=\"{StaticResource QXdmWatermarkKey}\"/></Canvas>";

const std::string& Page() {
  static const std::string page = RealisticFixedPage();
  return page;
}

// The page's content, read as the pipeline hands it out.
class CMemoryReadStream final : public CPlatformObject<IPrintReadStream> {
 public:
  explicit CMemoryReadStream(const std::string& bytes) : bytes_(bytes) {}
  HRESULT Seek(LONGLONG, DWORD, ULONGLONG*) override { return E_NOTIMPL; }
  HRESULT ReadBytes(void* buffer, ULONG count, ULONG* read, BOOL* endOfFile) override {
    const std::size_t n = std::min<std::size_t>(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    if (read) *read = static_cast<ULONG>(n);
    if (endOfFile) *endOfFile = position_ == bytes_.size();
    return S_OK;
  }

 private:
  const std::string& bytes_;
  std::size_t position_ = 0;
};

// Collects the rewritten page; emptied, not freed, between pages.
class CMemoryWriteStream final : public CPlatformObject<IPrintWriteStream> {
 public:
  HRESULT WriteBytes(const void* buffer, ULONG count, ULONG* written) override {
    bytes_.append(static_cast<const char*>(buffer), count);
    if (written) *written = count;
    return S_OK;
  }
  void Close() override {}
  std::string& Bytes() { return bytes_; }

 private:
  std::string bytes_;
};

template <typename Object, typename... Arguments>
CComPtr<Object> Make(Arguments&&... arguments) {
  CComPtr<Object> object;
  object.Attach(new Object(std::forward<Arguments>(arguments)...));
  return object;
}

void ExpatParse(benchmark::State& state, bool emptyHandlers) {
  const std::string& page = Page();
  for (auto _ : state) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (emptyHandlers) {
      XML_SetElementHandler(
          parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
      XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
    }
    if (XML_Parse(parser, page.data(), static_cast<int>(page.size()), XML_TRUE) != XML_STATUS_OK) {
      state.SkipWithError("the page does not parse");
    }
    XML_ParserFree(parser);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void BM_ExpatPlainParse(benchmark::State& state) { ExpatParse(state, false); }
void BM_ExpatEmptyHandlers(benchmark::State& state) { ExpatParse(state, true); }

// One page as the page flow rewrites it: a reader, a read stream, a handler
// and a write stream for each page.
void BM_RewritePage(benchmark::State& state) {
  const std::string& page = Page();
  CFixedMarkupWatermark watermark(kWatermarkMarkup);
  // The mark is prepared once, as for a job whose pages share it.
  if (FAILED(watermark.PreparePageMarkup())) state.SkipWithError("the watermark does not prepare");
  watermark.AnswerPrepareWith(S_OK);
  CComPtr<CMemoryWriteStream> output = Make<CMemoryWriteStream>();
  for (auto _ : state) {
    output->Bytes().clear();
    CComPtr<ISAXXMLReader> reader;
    CComPtr<ISequentialStream> adapter;
    HRESULT hr = CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_ALL, IID_ISAXXMLReader,
                                  reinterpret_cast<void**>(&reader));
    if (SUCCEEDED(hr)) hr = CPrintReadSequentialStream::Create(Make<CMemoryReadStream>(page), &adapter);
    CComPtr<CPageMarkupHandler> handler;
    handler.Attach(new CPageMarkupHandler(output, &watermark));
    if (SUCCEEDED(hr)) hr = reader->putContentHandler(handler);
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_UNKNOWN;
    source.punkVal = adapter;
    if (SUCCEEDED(hr)) hr = reader->parse(source);
    if (FAILED(hr)) state.SkipWithError("the page was not rewritten");
    benchmark::DoNotOptimize(output->Bytes().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

BENCHMARK(BM_ExpatPlainParse);
BENCHMARK(BM_ExpatEmptyHandlers);
BENCHMARK(BM_RewritePage);

// The console table, and each run's processor time per iteration kept for
// the ratios.
class CRatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // The median of repeated runs where there are repetitions: the machine
    // may be shared, and the median shrugs off a disturbed run.
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
        cpu_[run.run_name.function_name] = run.GetAdjustedCPUTime();
      }
    }
  }
  void PrintRatios() const {
    const auto rewrite = cpu_.find("BM_RewritePage");
    if (rewrite == cpu_.end()) return;
    std::printf("\npage of %zu bytes\n", Page().size());
    for (const char* baseline : {"BM_ExpatPlainParse", "BM_ExpatEmptyHandlers"}) {
      const auto at = cpu_.find(baseline);
      if (at == cpu_.end() || at->second <= 0) continue;
      std::printf("rewrite / %-22s %.2f\n", baseline + 3, rewrite->second / at->second);
    }
  }

 private:
  std::map<std::string, double> cpu_;
};

}  // namespace

int main(int argc, char** argv) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  CoUninitialize();
  return 0;
}
