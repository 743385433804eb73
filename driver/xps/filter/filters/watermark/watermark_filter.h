#pragma once
// CWatermarkFilter: the filter the module hands out. Every part goes through
// unchanged except fixed pages whose effective print ticket asks for a
// watermark: those are rewritten with the watermark's markup as the page's
// last element, and the watermark's font and resource-dictionary parts are
// written once per job and attached to every page that uses them.
//
// Hooks (called on the StartOperation thread; see CXpsPartFilter):
//   - the sequence enters the job level of the ticket stack and reads the
//     job's print resolution;
//   - a document enters its level and marks its first page;
//   - a page enters its level and, when any level named the watermark
//     feature and the page's settings ask for one, gets its watermark: the
//     job's mark for those settings, prepared by the first page that asked,
//     with its dictionary in the page's own namespace (OpenXPS or not);
//   - settings that draw a watermark replace the marks the filter drew on
//     the page before, and the feature's "REMOVE" option takes them out
//     (earlier_marks.h); a page that has none and gets none is not touched.
// A page that does not get its watermark for any reason short of a fatal
// failure is sent untouched; once its rewrite has begun, any failure stops
// the page and the run.

#include "driver/xps/filter/filters/watermark/earlier_marks.h"
#include "driver/xps/filter/filters/watermark/page_marks.h"
#include "driver/xps/filter/framework/gdiplus_token.h"
#include "driver/xps/filter/framework/xps_part_filter.h"
#include "driver/xps/filter/markup/resource_cache.h"

class CWatermarkFilter final : public CXpsPartFilter {
 public:
  CWatermarkFilter();

 protected:
  HRESULT OnFixedDocumentSequence(IFixedDocumentSequence* sequence) override;
  HRESULT OnFixedDocument(IFixedDocument* document) override;
  HRESULT OnFixedPage(IFixedPage* page) override;

 private:
  ~CWatermarkFilter() override;

  // The job's resolution from its effective ticket; a fatal failure is
  // returned, any other leaves the index as it was.
  HRESULT ReadJobResolution();
  // The page's watermark when it is to get one (watermark stays null
  // otherwise, with S_OK), its parts already written and attached in the
  // page's namespace; and the earlier marks its settings take out of it.
  // failedStep names the step a failure comes from, for the run's reason.
  HRESULT PreparePageWatermark(IFixedPage* page, CWatermark** watermark, CEarlierMarks* earlierMarks,
                               const char16_t** failedStep);

  // The parts written for this job, by key; emptied after GDI+ is shut down
  // (members go in reverse order).
  CResourceCache resourceCache_;
  // Index of the job's print resolution (0: 600 dpi, 1: 1200); every
  // watermark of the job reads it.
  LONG jobResolutionIndex_ = 0;
  CGdiplusToken gdiplus_;
  // The job's watermarks, by ticket and by settings; released before GDI+
  // is shut down.
  CPageMarks marks_{&jobResolutionIndex_};
  // The earlier marks' dictionaries the job's pages require, each read once.
  CMarkDictionaries markDictionaries_;
  // Set by each document, cleared after each page: only the first page of a
  // document sees it set.
  bool firstPage_ = false;
};
