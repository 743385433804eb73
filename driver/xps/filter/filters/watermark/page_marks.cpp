#include "driver/xps/filter/filters/watermark/page_marks.h"

#include "driver/xps/filter/common/exception_guard.h"
#include "driver/xps/filter/filters/watermark/create_page_watermark.h"
#include "driver/xps/filter/filters/watermark/watermark_keys.h"
#include "platform/gdi/gdi.h"

namespace {

// firstPageOnly: 0 every page; 1 the first page of each document; any other
// value no page.
bool AppliesToPage(LONG firstPageOnly, bool firstPage) {
  return firstPageOnly == 0 || (firstPageOnly == 1 && firstPage);
}

// What the watermark is built from beyond its drawing's key: the font the
// settings ask for (the key names the face only once one is selected). The
// drawing's key puts the settings' one free text between fields of fixed
// count, so it is unambiguous; a NUL, which no ticket text holds, parts it
// from the font name.
std::u16string MarkKey(const WatermarkParams& params) {
  std::u16string key(MakeWatermarkKey(params).Text());
  key += u'\0';
  key += params.settings.fontName.Text();
  return key;
}

// The page's language as the thread's text language while a mark is built,
// none again afterwards. A language the platform does not take (no language
// of two or three letters: "x-private", "i-klingon") counts as none, as
// does a page that declares none: the process locale decides.
class CThreadTextLanguage {
 public:
  explicit CThreadTextLanguage(const std::u16string& language) {
    if (!SetThreadTextLanguage(language.c_str())) SetThreadTextLanguage(nullptr);
  }
  ~CThreadTextLanguage() { SetThreadTextLanguage(nullptr); }
  CThreadTextLanguage(const CThreadTextLanguage&) = delete;
  CThreadTextLanguage& operator=(const CThreadTextLanguage&) = delete;
};

}  // namespace

HRESULT CPageMarks::GetPageWatermark(IXMLDOMDocument2* ticket, bool firstPage, LPCWSTR language,
                                     CWatermark** watermark) {
  if (!watermark) return E_POINTER;
  *watermark = nullptr;
  const Reading* reading = nullptr;
  const HRESULT hr = ReadTicket(ticket, &reading);
  if (FAILED(hr)) return hr;
  if (!AppliesToPage(reading->params.settings.firstPageOnly, firstPage)) return S_OK;
  return GuardedCall([&] { return FindMark(*reading, language ? language : u"", watermark); });
}

HRESULT CPageMarks::ReadTicket(IXMLDOMDocument2* ticket, const Reading** reading) {
  const auto known = readings_.find(ticket);
  if (known != readings_.end()) {
    *reading = &known->second;
    return known->second.result;
  }
  return GuardedCall([&] {
    Reading fresh;
    fresh.ticket = ticket;
    fresh.result = ReadPageWatermarkParams(resolution_, ticket, &fresh.params);
    if (SUCCEEDED(fresh.result) && fresh.params.settings.enabled != 1) {
      fresh.result = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    }
    if (SUCCEEDED(fresh.result)) {
      fresh.markKey = MarkKey(fresh.params);
      fresh.clearsEarlier = true;
    } else {
      bool remove = false;
      fresh.clearsEarlier = SUCCEEDED(ReadPageWatermarkRemoval(ticket, &remove)) && remove;
    }
    if (readings_.size() >= kMaxEntries) readings_.clear();
    const auto added = readings_.emplace(ticket, std::move(fresh)).first;
    *reading = &added->second;
    return added->second.result;
  });
}

bool CPageMarks::ClearsEarlierMarks(IXMLDOMDocument2* ticket) {
  const Reading* reading = nullptr;
  ReadTicket(ticket, &reading);
  return reading && reading->clearsEarlier;
}

bool CPageMarks::DrawsOnPage(IXMLDOMDocument2* ticket, bool firstPage) {
  const Reading* reading = nullptr;
  return SUCCEEDED(ReadTicket(ticket, &reading)) && AppliesToPage(reading->params.settings.firstPageOnly, firstPage);
}

// Built on the first page that is to receive it, with the page's language
// as the thread's text language; a failed building is kept as the mark's
// result. Throws CXDException (E_OUTOFMEMORY).
HRESULT CPageMarks::FindMark(const Reading& reading, const std::u16string& language, CWatermark** watermark) {
  // A NUL parts the language from the rest, as in MarkKey.
  std::u16string key = reading.markKey;
  key += u'\0';
  key += language;
  auto mark = marks_.find(key);
  if (mark == marks_.end()) {
    Mark fresh;
    {
      const CThreadTextLanguage textLanguage(language);
      fresh.result = BuildPageWatermark(reading.params, &fresh.watermark);
    }
    if (marks_.size() >= kMaxEntries) marks_.clear();
    mark = marks_.emplace(std::move(key), std::move(fresh)).first;
  }
  if (FAILED(mark->second.result)) return mark->second.result;
  *watermark = mark->second.watermark.get();
  return S_OK;
}
