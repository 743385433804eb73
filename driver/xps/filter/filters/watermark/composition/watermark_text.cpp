/*
 * Collects every fact the drawing needs about one registered text from the font manager, inside
 * one guarded call. The facts go into a local WatermarkText, which is moved into the caller's
 * record only after every call succeeds. The glyph and cluster arrays the manager allocates are
 * wrapped in free-based owners right after each call, so they are released on every return path.
 */
#include "driver/xps/filter/filters/watermark/composition/watermark_text.h"

#include <cstdlib>
#include <memory>
#include <utility>

#include "driver/xps/filter/common/exception_guard.h"
#include "driver/xps/filter/fonts/font_manager.h"

namespace {

// The manager hands its arrays out from malloc; the caller frees them.
struct FreeDeleter {
  void operator()(void* block) const { std::free(block); }
};

template <typename Item>
using MallocArray = std::unique_ptr<Item, FreeDeleter>;

}  // namespace

HRESULT ReadWatermarkText(CFontManager& fonts, LPCWSTR name, WatermarkText* text) {
  if (!text) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    WatermarkText read;
    int mark = 0;
    HRESULT hr = fonts.GetPointSize(name, &read.pointSize);
    if (SUCCEEDED(hr)) hr = fonts.NeedsStyleSimulation(name, &mark);
    if (FAILED(hr)) return hr;
    read.needsSimulation = mark != 0;

    USHORT* glyphs = nullptr;
    UINT glyphCount = 0;
    hr = fonts.GetGlyphIndices(name, &glyphs, &glyphCount);
    // Taken into ownership before hr is checked, so an array handed out alongside a failure is
    // still freed.
    const MallocArray<USHORT> ownedGlyphs(glyphs);
    if (FAILED(hr)) return hr;
    ClusterRecord* clusters = nullptr;
    UINT clusterCount = 0;
    hr = fonts.GetClusters(name, &clusters, &clusterCount);
    const MallocArray<ClusterRecord> ownedClusters(clusters);
    if (FAILED(hr)) return hr;
    // A nonzero count with a null array would make the copies below read through null, so it is
    // refused as E_UNEXPECTED.
    if ((glyphCount && !glyphs) || (clusterCount && !clusters)) return E_UNEXPECTED;
    read.glyphs.assign(glyphs, glyphs + glyphCount);
    read.clusters.assign(clusters, clusters + clusterCount);

    double extent[2] = {0, 0};
    double originShift[2] = {0, 0};
    hr = fonts.MeasureText(name, true, extent, originShift);
    if (FAILED(hr)) return hr;
    read.width = extent[0];
    read.height = extent[1];
    // The second measurement, without the descent, supplies only the height and the origin shift;
    // the width kept is the one measured with the descent.
    hr = fonts.MeasureText(name, false, extent, originShift);
    if (FAILED(hr)) return hr;
    read.heightWithoutDescent = extent[1];
    read.originShiftX = originShift[0];
    read.originShiftY = originShift[1];

    *text = std::move(read);
    return S_OK;
  });
}
