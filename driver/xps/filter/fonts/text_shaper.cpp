#include "driver/xps/filter/fonts/text_shaper.h"

#include <algorithm>
#include <climits>
#include <new>

#include "driver/xps/filter/common/wide_buffer.h"

namespace {

// Room for this many items is tried first; the room doubles until the text
// fits.
constexpr int kFirstMaxItems = 16;

}  // namespace

CTextShaper::CTextShaper() { Reset(); }

CTextShaper::~CTextShaper() { Reset(); }

void CTextShaper::Reset() {
  valid_ = false;
  text_.clear();
  items_.clear();
  itemCount_ = 0;
  runs_.clear();
  visualOrder_.clear();
  logicalClusters_.clear();
  glyphs_.clear();
  visualAttributes_.clear();
  advances_.clear();
  offsets_.clear();
  glyphsUsed_ = 0;
  capacity_ = 0;
  clusters_.clear();
  missing_ = false;
  covered_ = 0;
  ScriptFreeCache(&cache_);
  control_ = SCRIPT_CONTROL{};
  control_.uDefaultLanguage = LANG_USER_DEFAULT;
  state_ = SCRIPT_STATE{};
}

HRESULT CTextShaper::Shape(HDC dc, LPCWSTR text) {
  valid_ = false;
  if (!dc) return E_HANDLE;
  if (!text || !*text) return E_INVALIDARG;
  const std::size_t length = WideLength(text);
  if (length > static_cast<std::size_t>(INT_MAX)) return E_INVALIDARG;
  try {
    Reset();
    text_.assign(text, length);
    HRESULT hr = Itemize();
    if (SUCCEEDED(hr)) hr = LayOutRuns();
    if (FAILED(hr)) return hr;
    logicalClusters_.assign(length, 0);
    for (const int index : visualOrder_) {
      Run& run = runs_[static_cast<std::size_t>(index)];
      hr = ShapeRun(dc, run);
      if (FAILED(hr)) return hr;
      BuildClusters(run);
    }
    hr = CountDefaultGlyphs(dc);
    if (FAILED(hr)) return hr;
    valid_ = true;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// The text as script items, from a first guess at their number up, merged
// and cut into runs.
HRESULT CTextShaper::Itemize() {
  int maxItems = kFirstMaxItems;
  for (;;) {
    items_.assign(static_cast<std::size_t>(maxItems) + 1, SCRIPT_ITEM{});
    const HRESULT hr = ScriptItemize(text_.data(), static_cast<int>(text_.size()), maxItems, &control_, &state_,
                                     items_.data(), &itemCount_);
    if (hr == E_OUTOFMEMORY && maxItems <= INT_MAX / 2) {
      maxItems *= 2;
      continue;
    }
    if (FAILED(hr)) return hr;
    break;
  }
  const HRESULT hr = MergeSimpleItems();
  if (FAILED(hr)) return hr;
  UINT first = 0;
  for (int i = 0; i < itemCount_; ++i) {
    const auto end = static_cast<UINT>(items_[static_cast<std::size_t>(i) + 1].iCharPos);
    runs_.push_back(Run{&items_[static_cast<std::size_t>(i)], first, end - first, 0});
    first = end;
  }
  return S_OK;
}

// Two neighbouring items of simple scripts shape alike, so they become one
// item of the undefined script. A merged item is not compared again with
// its new neighbour: of three simple items in a row, the first two merge and
// the third stays.
HRESULT CTextShaper::MergeSimpleItems() {
  const SCRIPT_PROPERTIES** properties = nullptr;
  int scriptCount = 0;
  const HRESULT hr = ScriptGetProperties(&properties, &scriptCount);
  if (FAILED(hr)) return hr;
  const auto isComplex = [&](const SCRIPT_ITEM& item) {
    return item.a.eScript < scriptCount && properties[item.a.eScript]->fComplex;
  };
  for (int j = 0; j < itemCount_ - 1; ++j) {
    const auto at = static_cast<std::size_t>(j);
    if (!isComplex(items_[at]) && !isComplex(items_[at + 1])) {
      // Following items, the terminating one included, move down a place.
      items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at) + 1);
      items_[at].a.eScript = SCRIPT_UNDEFINED;
      --itemCount_;
    }
  }
  return S_OK;
}

HRESULT CTextShaper::LayOutRuns() {
  std::vector<BYTE> levels;
  for (const Run& run : runs_) levels.push_back(static_cast<BYTE>(run.item->a.s.uBidiLevel));
  visualOrder_.assign(runs_.size(), 0);
  return ScriptLayout(static_cast<int>(runs_.size()), levels.data(), visualOrder_.data(), nullptr);
}

void CTextShaper::GrowGlyphBuffers(std::size_t capacity) {
  glyphs_.resize(capacity);
  visualAttributes_.resize(capacity);
  advances_.resize(capacity);
  offsets_.resize(capacity);
  capacity_ = capacity;
}

// Shapes and places one run after the glyphs of the runs before it in visual
// order. The buffers grow by one and a half glyphs a character of the run,
// so that most runs shape on the first call; a run whose complex script the
// font lacks is shaped again as characters of the undefined script.
HRESULT CTextShaper::ShapeRun(HDC dc, Run& run) {
  const UINT start = glyphsUsed_;
  std::size_t extra = 0;
  for (;;) {
    extra += std::size_t{run.characterCount} * 3 / 2;
    if (glyphsUsed_ + extra >= capacity_) GrowGlyphBuffers(capacity_ + extra);
    ScriptFreeCache(&cache_);
    int glyphCount = 0;
    const auto room = static_cast<int>(std::min<std::size_t>(capacity_ - glyphsUsed_, INT_MAX));
    const HRESULT hr = ScriptShape(dc, &cache_, text_.data() + run.firstCharacter,
                                   static_cast<int>(run.characterCount), room, &run.item->a, glyphs_.data() + glyphsUsed_,
                                   logicalClusters_.data() + run.firstCharacter,
                                   visualAttributes_.data() + glyphsUsed_, &glyphCount);
    if (hr == USP_E_SCRIPT_NOT_IN_FONT) {
      run.item->a.eScript = SCRIPT_UNDEFINED;
      continue;
    }
    if (hr == E_OUTOFMEMORY) continue;
    if (FAILED(hr)) return hr;
    run.glyphCount = static_cast<UINT>(glyphCount);
    break;
  }
  glyphsUsed_ += run.glyphCount;
  return ScriptPlace(dc, &cache_, glyphs_.data() + start, static_cast<int>(run.glyphCount),
                     visualAttributes_.data() + start, &run.item->a, advances_.data() + start, offsets_.data() + start,
                     nullptr);
}

// The run's cluster records in the order of its glyphs. The cluster map
// gives each character the index of its cluster's first glyph; a right to
// left run has its glyphs in visual order, so its map falls from the first
// character to the last and the walk goes backward.
void CTextShaper::BuildClusters(const Run& run) {
  if (run.characterCount == 0 || run.glyphCount == 0) return;
  const WORD* map = logicalClusters_.data() + run.firstCharacter;
  const UINT last = run.characterCount - 1;
  const bool backward = map[last] < map[0];
  ClusterRecord open{1, 0};
  WORD value = map[backward ? last : 0];
  for (UINT step = 1; step < run.characterCount; ++step) {
    const WORD next = map[backward ? last - step : step];
    if (next == value) {
      ++open.characterCount;
      continue;
    }
    open.glyphCount = static_cast<std::uint32_t>(next - value);
    clusters_.push_back(open);
    open = ClusterRecord{1, 0};
    value = next;
  }
  open.glyphCount = run.glyphCount - value;
  clusters_.push_back(open);
}

HRESULT CTextShaper::CountDefaultGlyphs(HDC dc) {
  ScriptFreeCache(&cache_);
  SCRIPT_FONTPROPERTIES properties{};
  properties.cBytes = sizeof(properties);
  const HRESULT hr = ScriptGetFontProperties(dc, &cache_, &properties);
  if (FAILED(hr)) return hr;
  for (UINT i = 0; i < glyphsUsed_; ++i) {
    if (glyphs_[i] == properties.wgDefault) {
      missing_ = true;
    } else {
      ++covered_;
    }
  }
  return S_OK;
}
