#pragma once
// CEarlierMarks: the marks this filter drew on a page in an earlier run.
// Stamping a page again replaces them and removal takes them out, so a page
// never carries two marks, and a mark's parts leave the package with it.
//
// A mark is recognised only by what the filter itself writes, never by a
// page's own content:
//   - a resource dictionary the page requires, whose part name is one the
//     filter makes for its dictionaries (IsUniquePartName with
//     kWatermarkDictionaryBaseName) and whose only entry is a VisualBrush
//     keyed kWatermarkBrushKey;
//   - in the page, the canvas that paints with that dictionary's brush, in
//     exactly the shape the filter writes (CMarkCanvasMatcher).
// The font parts the dictionary's glyphs name go with the mark.
//
// Used by the page flow for one page, on the page's thread.

#include <map>
#include <string>
#include <vector>

#include "driver/xps/filter/markup/mark_canvas_matcher.h"
#include "platform/pipeline/xps_parts.h"

class CPageMarkupHandler;

// What a job has learnt of the candidate dictionaries it read, by part name:
// pages stamped together share one dictionary, which is then read once per
// job, not once per page. Bounded: a full table is emptied before the next
// entry goes in. Owned by the filter for one job.
class CMarkDictionaries {
 public:
  struct Dictionary {
    bool isMark = false;
    std::vector<std::u16string> fonts;  // absolute part names its glyphs use
  };

  // The entry of name, read from part (an IPartResourceDictionary, or not a
  // mark) the first time. Fills entry with a pointer valid until the next
  // call. The failure of opening or reading the part, which is not kept.
  HRESULT Read(const std::u16string& name, IUnknown* part, const Dictionary** entry);

  static constexpr std::size_t kMaxEntries = 32;

 private:
  std::map<std::u16string, Dictionary> known_;
};

class CEarlierMarks {
 public:
  // Looks through page's required resources for marks' dictionaries and
  // reads each (through dictionaries, which may know it already). S_OK,
  // with or without marks; the failure of walking the resources or of
  // opening or reading a candidate part. A candidate whose content does not
  // parse, or holds anything else, is not a mark. Never throws.
  HRESULT Find(IFixedPage* page, CMarkDictionaries& dictionaries);

  bool Empty() const { return marks_.empty(); }
  // What the page's rewrite drops: the canvases that use these dictionaries.
  const EarlierMarkPattern& Pattern() const { return pattern_; }

  // After the rewrite: detaches from page each dictionary whose canvas the
  // rewrite dropped, and the fonts its glyphs use, except a part the kept
  // markup or a mark left in place still names. A part nothing else
  // requires then leaves the package. The first failure of DeleteResource
  // (a part the page no longer requires is passed over). Never throws.
  HRESULT Forget(IFixedPage* page, const CPageMarkupHandler& rewrite) const;

 private:
  // An absolute part name, in UTF-8 as the rewrite reports names and in
  // UTF-16 as the page takes them.
  struct PartName {
    std::string utf8;
    std::u16string wide;
  };
  struct Mark {
    PartName dictionary;
    std::vector<PartName> fonts;
  };

  bool StillNamed(const std::string& part, const CPageMarkupHandler& rewrite) const;

  std::vector<Mark> marks_;
  EarlierMarkPattern pattern_;
};
