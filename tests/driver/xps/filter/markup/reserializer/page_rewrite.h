#pragma once
// Rewrites a page the way the page flow does: the page's bytes, through the
// read-stream adapter, into the platform's event reader, whose content
// handler is a CPageMarkupHandler over a captured write stream. Needs a COM
// apartment on the calling thread.

#include <optional>
#include <string>
#include <vector>

#include "driver/xps/filter/filters/watermark/watermark.h"
#include "driver/xps/filter/markup/mark_canvas_matcher.h"
#include "platform/com/hresult.h"

// A watermark whose page markup is a fixed text, parsed and re-serialised by
// the real CWatermark base, over the default parameters. PreparePageMarkup can be scripted to answer
// without preparing; the dictionary markup is never asked for here.
class CFixedMarkupWatermark final : public CWatermark {
 public:
  // Throws CXDException when the base cannot be built.
  explicit CFixedMarkupWatermark(std::u16string pageMarkup);

  HRESULT PreparePageMarkup() override;
  HRESULT PrepareDictionaryMarkup() override { return E_NOTIMPL; }
  HRESULT WriteResources(IXpsDocumentConsumer*, IFixedPage*, CResourceCache*, const MarkupNamespaces&) override {
    return E_NOTIMPL;
  }

  // PreparePageMarkup returns result without preparing anything.
  void AnswerPrepareWith(HRESULT result) { scriptedPrepare_ = result; }
  int PrepareCalls() const { return prepareCalls_; }

 private:
  std::u16string pageMarkup_;
  std::optional<HRESULT> scriptedPrepare_;
  int prepareCalls_ = 0;
};

struct PageRewrite {
  HRESULT result = E_FAIL;  // what parse returned
  std::string output;       // every byte the write stream received
  // With earlier marks: the dictionaries whose canvases were dropped, and
  // those of the pattern's dictionaries the kept markup still names.
  std::vector<std::string> dropped;
  std::vector<std::string> stillNamed;
};

class CFakeWriteStream;

// How the reader hands the handler its element events: as UTF-8, which the
// handler asks for, or as UTF-16 through a go-between that answers only
// ISAXContentHandler, as any other handler gets them.
enum class ReaderEvents { Utf8, Utf16 };

// output, when given, receives the page (a test may script its failures);
// otherwise a fresh capture stream does.
// earlierMarks, when given, are dropped from the page.
PageRewrite RewritePage(const std::string& page, CWatermark* watermark, CFakeWriteStream* output = nullptr,
                        ReaderEvents events = ReaderEvents::Utf8, const EarlierMarkPattern* earlierMarks = nullptr);
