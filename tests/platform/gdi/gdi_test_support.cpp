/*
 * Implements the GDI test helpers: a display context owned for a scope, a 16-pixel font request,
 * and Realise, which creates, selects, reads, deselects and deletes one font in that order so the
 * context is left as it was.
 */
#include "tests/platform/gdi/gdi_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/kernel/kernel.h"

CTestDisplay::CTestDisplay() : dc_(CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr)) { EXPECT_NE(dc_, nullptr); }

CTestDisplay::~CTestDisplay() { DeleteDC(dc_); }

LOGFONTW FontRequest(const std::u16string& face, LONG weight, bool italic) {
  LOGFONTW request{};
  request.lfHeight = -16;
  request.lfWeight = weight;
  request.lfItalic = italic ? 1 : 0;
  request.lfCharSet = DEFAULT_CHARSET;
  request.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  face.copy(request.lfFaceName, LF_FACESIZE - 1);
  return request;
}

namespace {

// The otmp string fields hold byte offsets from the start of the metrics block, not addresses, so
// the pointer is turned back into an offset and checked against the block before reading.
std::u16string StringAt(const std::vector<BYTE>& block, const char* offset) {
  const auto at = reinterpret_cast<std::uintptr_t>(offset);
  EXPECT_LT(at, block.size());
  return std::u16string(reinterpret_cast<const WCHAR*>(block.data() + at));
}

}  // namespace

RealisedFace Realise(HDC dc, const LOGFONTW& request) {
  const HFONT font = CreateFontIndirectW(&request);
  EXPECT_NE(font, nullptr) << "last error " << GetLastError();
  if (!font) return {};
  const HGDIOBJ previous = SelectObject(dc, font);
  // A zero size with no buffer asks only for the size the whole block needs, strings included.
  const UINT size = GetOutlineTextMetricsW(dc, 0, nullptr);
  EXPECT_GE(size, sizeof(OUTLINETEXTMETRICW));
  std::vector<BYTE> block(size);
  auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(block.data());
  EXPECT_EQ(GetOutlineTextMetricsW(dc, size, metrics), size);
  RealisedFace face;
  if (size >= sizeof(OUTLINETEXTMETRICW)) {
    face.faceName = StringAt(block, metrics->otmpFaceName);
    face.familyName = StringAt(block, metrics->otmpFamilyName);
    face.fsType = metrics->otmfsType;
    face.fsSelection = metrics->otmfsSelection;
    face.weight = metrics->otmTextMetrics.tmWeight;
  }
  if (previous) SelectObject(dc, previous);
  EXPECT_TRUE(DeleteObject(font));
  return face;
}
