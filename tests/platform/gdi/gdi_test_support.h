#pragma once
// Helpers of the GDI tests: owners for contexts and fonts, and readers of a
// realised font's outline metrics.

#include <string>

#include "platform/gdi/gdi.h"

// A display context for the length of a scope.
class CTestDisplay {
 public:
  CTestDisplay();
  ~CTestDisplay();
  CTestDisplay(const CTestDisplay&) = delete;
  CTestDisplay& operator=(const CTestDisplay&) = delete;
  HDC Get() const { return dc_; }

 private:
  HDC dc_;
};

// A request for face at weight and italic, 16 pixels to the em.
LOGFONTW FontRequest(const std::u16string& face, LONG weight = FW_NORMAL, bool italic = false);

// What GetOutlineTextMetricsW reports of the font selected into a context.
struct RealisedFace {
  std::u16string faceName;
  std::u16string familyName;
  UINT fsType = 0;
  UINT fsSelection = 0;
  LONG weight = 0;
};

// Creates a font for the request, selects it into dc, reads its outline
// metrics, then deselects and deletes it. Fails the test (returning an
// empty face) when any step fails.
RealisedFace Realise(HDC dc, const LOGFONTW& request);
