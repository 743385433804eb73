#include "driver/xps/filter/filters/watermark/fixed_page_rewrite.h"

#include <new>

#include "driver/xps/filter/common/exception_guard.h"
#include "driver/xps/filter/filters/watermark/part_reading.h"
#include "driver/xps/filter/markup/page_markup_handler.h"
#include "platform/com/object.h"

namespace {

// Closes the write stream once it was obtained, on every way out.
class CClosingWriteStream {
 public:
  CClosingWriteStream() = default;
  ~CClosingWriteStream() {
    if (stream_) stream_->Close();
  }
  CClosingWriteStream(const CClosingWriteStream&) = delete;
  CClosingWriteStream& operator=(const CClosingWriteStream&) = delete;

  IPrintWriteStream** Out() { return &stream_; }
  IPrintWriteStream* Get() const { return stream_; }

 private:
  CComPtr<IPrintWriteStream> stream_;
};

// Keeps why the markup did not parse: "MESSAGE at line L, column C".
class CParseFaultRecorder final : public CPlatformObject<ISAXErrorHandler> {
 public:
  explicit CParseFaultRecorder(std::u16string* fault) : fault_(fault) {}

  HRESULT fatalError(ISAXLocator* locator, const WCHAR* message, HRESULT) override {
    return GuardedCall([&] {
      int line = 0;
      int column = 0;
      std::u16string text = message ? message : u"";
      if (locator && SUCCEEDED(locator->getLineNumber(&line)) && SUCCEEDED(locator->getColumnNumber(&column))) {
        text += u" at line " + Decimal(line) + u", column " + Decimal(column);
      }
      *fault_ = std::move(text);
      return S_OK;
    });
  }

 private:
  static std::u16string Decimal(int value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
  }

  std::u16string* fault_;
};

}  // namespace

HRESULT RewriteFixedPage(IFixedPage* page, CWatermark* watermark, const CEarlierMarks* earlierMarks,
                         bool* parseBegun, std::u16string* parseFault) {
  if (!parseBegun) return E_POINTER;
  *parseBegun = false;
  if (!page || !parseFault) return E_POINTER;
  CClosingWriteStream output;
  HRESULT hr = page->GetWriteStream(output.Out());
  if (FAILED(hr)) return hr;
  if (!output.Get()) return E_POINTER;

  // The handler outlives the reader and the read stream: they are declared
  // after it and so released before it, and the creation reference kept here
  // is the last one.
  CComPtr<CPageMarkupHandler> handler;
  CComPtr<CParseFaultRecorder> errors;
  hr = GuardedCall([&] {
    handler.Attach(new CPageMarkupHandler(output.Get(), watermark, earlierMarks ? &earlierMarks->Pattern() : nullptr));
    errors.Attach(new CParseFaultRecorder(parseFault));
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  PartParse parse;
  hr = PreparePartParse(page, handler, errors, &parse);
  if (FAILED(hr)) return hr;

  *parseBegun = true;
  hr = RunPartParse(parse);
  if (SUCCEEDED(hr) && earlierMarks) hr = earlierMarks->Forget(page, *handler);
  return hr;
}
