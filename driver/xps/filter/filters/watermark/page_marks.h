#pragma once
// CPageMarks: the watermarks one job has prepared, so that pages with the
// same effective settings share one mark instead of each selecting a font,
// shaping and measuring the text, and building markup anew.
//
// Two steps, each remembered:
//   effective ticket ──read once──► parameters ──built once──► watermark
// A ticket is known by its identity: the ticket stack hands every page of a
// document without a ticket of its own the document's ticket object, and
// pages whose own tickets are the same bytes the same merged object. The
// reading holds a reference to its ticket, so an address is never taken for
// another ticket's. Parameters are known by everything the drawing and the
// font selection depend on (the page's language among them), so pages with
// different tickets but the same settings still share their watermark.
//
// Both tables are bounded; a full table is emptied before the next entry
// goes in (a job rarely has more than a handful of distinct settings, and a
// job that has more only loses the sharing). Failures are remembered like
// results: a ticket that cannot be read, or settings whose watermark cannot
// be built, fail every page that asks again in the same way.
//
// Owned by the filter for one job and used on its run thread only.

#include <map>
#include <memory>
#include <string>

#include "driver/xps/filter/filters/watermark/watermark.h"
#include "platform/com/comptr.h"
#include "platform/xml/dom.h"

class CPageMarks {
 public:
  // resolution: the job's resolution index, which every watermark reads at
  // each use; it must outlive the marks.
  explicit CPageMarks(const LONG* resolution) : resolution_(resolution) {}
  CPageMarks(const CPageMarks&) = delete;
  CPageMarks& operator=(const CPageMarks&) = delete;

  // The watermark of a page whose effective ticket is ticket and whose
  // content is in language (its xml:lang; null or empty for none), or null
  // (with S_OK) when the settings ask for a watermark on first pages only
  // and this is not one; the decision is made before anything is built. The
  // watermark stays owned by the marks. E_POINTER for a null out; the
  // failure of the reading (HRESULT_FROM_WIN32(ERROR_NOT_FOUND) when the
  // settings ask for no watermark) or of the building. Never throws.
  //
  // The language decides which font a text is drawn with when the face
  // asked for lacks some of its characters: the fallback search meets the
  // faces of that language first (of its region first: Simplified Chinese
  // faces for zh-CN, Traditional for zh-HK); a page without one goes with
  // the process locale. So it is part of what a mark is known by; pages in
  // different languages whose marks end up with the same face still share
  // the resource parts, whose keys name the face.
  HRESULT GetPageWatermark(IXMLDOMDocument2* ticket, bool firstPage, LPCWSTR language, CWatermark** watermark);

  // Whether GetPageWatermark would give this page a watermark, or try to
  // build one: the settings can be read, ask for a watermark, and apply to
  // the page. Lets the caller read what the mark depends on (the page's
  // language) only for pages that get one.
  bool DrawsOnPage(IXMLDOMDocument2* ticket, bool firstPage);

  // Whether a page whose effective ticket is ticket loses the marks the
  // filter drew on it before: settings that draw a watermark replace them
  // (also on a page a first-page-only watermark leaves blank), and the
  // "REMOVE" option takes them out. Settings that are off or cannot be read
  // leave the page as it is. From the same reading as GetPageWatermark.
  bool ClearsEarlierMarks(IXMLDOMDocument2* ticket);

  // Entries each table keeps at most.
  static constexpr size_t kMaxEntries = 32;

 private:
  struct Reading {
    CComPtr<IXMLDOMDocument2> ticket;  // held, so that its address stays its own
    HRESULT result = S_OK;
    WatermarkParams params;
    std::u16string markKey;  // the key of the watermark these parameters build, but for the language
    bool clearsEarlier = false;
  };
  struct Mark {
    HRESULT result = S_OK;
    std::unique_ptr<CWatermark> watermark;
  };

  HRESULT ReadTicket(IXMLDOMDocument2* ticket, const Reading** reading);
  HRESULT FindMark(const Reading& reading, const std::u16string& language, CWatermark** watermark);

  const LONG* resolution_;
  std::map<IXMLDOMDocument2*, Reading> readings_;
  std::map<std::u16string, Mark> marks_;
};
