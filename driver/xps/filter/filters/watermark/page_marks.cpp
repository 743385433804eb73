#include "driver/xps/filter/filters/watermark/page_marks.h"

#include "driver/xps/filter/common/exception_guard.h"
#include "driver/xps/filter/filters/watermark/create_page_watermark.h"
#include "driver/xps/filter/filters/watermark/watermark_keys.h"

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

}  // namespace

HRESULT CPageMarks::GetPageWatermark(IXMLDOMDocument2* ticket, bool firstPage, CWatermark** watermark) {
  if (!watermark) return E_POINTER;
  *watermark = nullptr;
  const Reading* reading = nullptr;
  const HRESULT hr = ReadTicket(ticket, &reading);
  if (FAILED(hr)) return hr;
  if (!AppliesToPage(reading->params.settings.firstPageOnly, firstPage)) return S_OK;
  return FindMark(*reading, watermark);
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
    if (SUCCEEDED(fresh.result)) fresh.markKey = MarkKey(fresh.params);
    if (readings_.size() >= kMaxEntries) readings_.clear();
    const auto added = readings_.emplace(ticket, std::move(fresh)).first;
    *reading = &added->second;
    return added->second.result;
  });
}

// Built on the first page that is to receive it; a failed building is kept
// as the mark's result.
HRESULT CPageMarks::FindMark(const Reading& reading, CWatermark** watermark) {
  auto mark = marks_.find(reading.markKey);
  if (mark == marks_.end()) {
    const HRESULT hr = GuardedCall([&] {
      Mark fresh;
      fresh.result = BuildPageWatermark(reading.params, &fresh.watermark);
      if (marks_.size() >= kMaxEntries) marks_.clear();
      mark = marks_.emplace(reading.markKey, std::move(fresh)).first;
      return S_OK;
    });
    if (FAILED(hr)) return hr;
  }
  if (FAILED(mark->second.result)) return mark->second.result;
  *watermark = mark->second.watermark.get();
  return S_OK;
}
