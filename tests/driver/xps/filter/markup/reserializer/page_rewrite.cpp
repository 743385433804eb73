#include "tests/driver/xps/filter/markup/reserializer/page_rewrite.h"

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/framework/print_read_sequential_stream.h"
#include "driver/xps/filter/markup/page_markup_handler.h"
#include "platform/com/runtime.h"
#include "platform/xml/classes.h"
#include "platform/xml/sax.h"
#include "tests/support/fake_streams.h"

namespace {

const WatermarkParams& DefaultParams() {
  static const LONG resolution = 0;
  static const WatermarkParams params = [] {
    WatermarkParams defaults;
    ThrowIfFailed(InitWatermarkParams(&defaults, &resolution));
    return defaults;
  }();
  return params;
}

}  // namespace

CFixedMarkupWatermark::CFixedMarkupWatermark(std::u16string pageMarkup)
    : CWatermark(DefaultParams(), u"Test"), pageMarkup_(std::move(pageMarkup)) {}

HRESULT CFixedMarkupWatermark::PreparePageMarkup() {
  ++prepareCalls_;
  if (scriptedPrepare_) return *scriptedPrepare_;
  CWideBuffer text;
  text.Assign(pageMarkup_.c_str(), pageMarkup_.size());
  return LoadMarkup(&text);
}

PageRewrite RewritePage(const std::string& page, CWatermark* watermark, CFakeWriteStream* given) {
  PageRewrite rewrite;
  CComPtr<CFakeWriteStream> output = given ? CComPtr<CFakeWriteStream>(given) : MakeFake<CFakeWriteStream>();
  CComPtr<CFakeReadStream> input = MakeFake<CFakeReadStream>(page);
  CComPtr<ISequentialStream> adapter;
  rewrite.result = CPrintReadSequentialStream::Create(input, &adapter);
  if (FAILED(rewrite.result)) return rewrite;
  CComPtr<ISAXXMLReader> reader;
  rewrite.result = CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_ALL, IID_ISAXXMLReader,
                                    reinterpret_cast<void**>(&reader));
  if (FAILED(rewrite.result)) return rewrite;
  CComPtr<CPageMarkupHandler> handler;
  handler.Attach(new CPageMarkupHandler(output, watermark));
  reader->putContentHandler(handler);
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_UNKNOWN;
  source.punkVal = adapter;
  rewrite.result = reader->parse(source);
  rewrite.output = output->Bytes();
  return rewrite;
}
