#pragma once
// CTextShaper: a text shaped with the font selected into a device context,
// as the glyph-run data of a Glyphs element: glyph indices and cluster
// records, runs concatenated in visual order (left to right), and whether
// any glyph is the font's default glyph.
//
// One shaping at a time: every Shape starts from a reset shaper, and the
// readers answer for the last successful one (IsValid). Used by font
// selection to probe a face's coverage and by the font manager to make a
// registered text's glyph run, which it copies out before the shaper goes.

#include <string>
#include <vector>

#include "driver/xps/filter/fonts/cluster_record.h"
#include "platform/com/hresult.h"
#include "platform/uniscribe/usp.h"

class CTextShaper {
 public:
  // A run of one script item: its characters, and its glyphs once shaped.
  struct Run {
    SCRIPT_ITEM* item;
    UINT firstCharacter;
    UINT characterCount;
    UINT glyphCount;
  };

  CTextShaper();
  ~CTextShaper();
  CTextShaper(const CTextShaper&) = delete;
  CTextShaper& operator=(const CTextShaper&) = delete;

  // E_HANDLE for a null context, E_INVALIDARG for a null or empty text (or
  // one longer than a shaping call takes), E_OUTOFMEMORY when a buffer
  // cannot be had; a failure of the shaping engine as its HRESULT.
  HRESULT Shape(HDC dc, LPCWSTR text);

  bool IsValid() const { return valid_; }
  const WORD* GetGlyphIndices() const { return glyphs_.data(); }
  UINT GetGlyphCount() const { return glyphsUsed_; }
  const ClusterRecord* GetClusterRecords() const { return clusters_.data(); }
  UINT GetClusterCount() const { return static_cast<UINT>(clusters_.size()); }
  // Some output glyph is the font's default glyph.
  bool IsMissing() const { return missing_; }
  // The number of output glyphs that are not the default glyph.
  UINT GetCoveredCount() const { return covered_; }
  // The runs in logical order, and the visual order of their indices.
  const std::vector<Run>& GetRuns() const { return runs_; }
  const std::vector<int>& GetVisualOrder() const { return visualOrder_; }

 private:
  void Reset();
  HRESULT Itemize();
  HRESULT MergeSimpleItems();
  HRESULT LayOutRuns();
  HRESULT ShapeRun(HDC dc, Run& run);
  void GrowGlyphBuffers(std::size_t capacity);
  void BuildClusters(const Run& run);
  HRESULT CountDefaultGlyphs(HDC dc);

  bool valid_ = false;
  std::u16string text_;
  std::vector<SCRIPT_ITEM> items_;  // the items and the terminating item
  int itemCount_ = 0;
  std::vector<Run> runs_;
  std::vector<int> visualOrder_;
  std::vector<WORD> logicalClusters_;  // one entry per character
  // Parallel glyph buffers, all of capacity_ entries.
  std::vector<WORD> glyphs_;
  std::vector<SCRIPT_VISATTR> visualAttributes_;
  std::vector<int> advances_;
  std::vector<GOFFSET> offsets_;
  UINT glyphsUsed_ = 0;
  std::size_t capacity_ = 0;
  std::vector<ClusterRecord> clusters_;
  bool missing_ = false;
  UINT covered_ = 0;
  SCRIPT_CACHE cache_ = nullptr;
  SCRIPT_CONTROL control_{};
  SCRIPT_STATE state_{};
};
