/*
 * Finds the watermark dictionaries that an earlier pass left on a fixed page, and removes those
 * that the page rewrite drops. CMarkDictionaries parses each candidate part once per name with a
 * SAX reader that recognises a mark's dictionary and collects its absolute font names.
 * CEarlierMarks::Find walks the page's resources, keeps the parts that are marks, and gathers
 * their UTF-8 dictionary names and the brush key into the pattern. Forget then deletes each
 * dropped dictionary and its fonts unless something still names them, relying on the marks Find
 * recorded for the same page.
 */
#include "driver/xps/filter/filters/watermark/earlier_marks.h"

#include <algorithm>

#include "driver/xps/filter/common/exception_guard.h"
#include "driver/xps/filter/common/sys_string.h"
#include "driver/xps/filter/common/utf8_converter.h"
#include "driver/xps/filter/filters/watermark/composition/canvas_markup.h"
#include "driver/xps/filter/filters/watermark/create_page_watermark.h"
#include "driver/xps/filter/filters/watermark/part_reading.h"
#include "driver/xps/filter/markup/page_markup_handler.h"
#include "driver/xps/filter/markup/unique_part_name.h"
#include "platform/xml/errors.h"

namespace {

// A null text, or a length of zero or less, gives an empty view, so a callback that omits a name
// compares as empty.
std::u16string_view View(const WCHAR* text, int length) {
  return text && length > 0 ? std::u16string_view(text, static_cast<std::size_t>(length)) : std::u16string_view();
}

// Reads a dictionary part and tells whether it is a mark's: a
// ResourceDictionary whose only child is a VisualBrush with the mark's key
// (in any key namespace: both XPS flavours write one). Collects the parts
// the glyphs inside name.
class CMarkDictionaryReader final : public CQuietContentHandler {
 public:
  HRESULT startElement(const WCHAR*, int, const WCHAR* localName, int localNameLength, const WCHAR*, int,
                       ISAXAttributes* attributes) override {
    return GuardedCall([&] {
      const std::u16string_view name = View(localName, localNameLength);
      // depth_ counts open elements: 0 is the root and 1 is each dictionary entry; every
      // endElement decrements it.
      const int depth = depth_++;
      if (depth == 0) {
        rootIsDictionary_ = name == u"ResourceDictionary";
      } else if (depth == 1) {
        // Every child of the root counts, so a dictionary with a second entry of any kind is not a
        // mark; with several entries, keyedBrush_ reflects only the last.
        ++entries_;
        keyedBrush_ = name == u"VisualBrush" && HasMarkKey(attributes);
      } else if (name == u"Glyphs") {
        NoteFont(attributes);
      }
      return S_OK;
    });
  }
  HRESULT endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int) override {
    --depth_;
    return S_OK;
  }

  bool IsMark() const { return rootIsDictionary_ && entries_ == 1 && keyedBrush_; }
  std::vector<std::u16string>& Fonts() { return fonts_; }

 private:
  static bool HasMarkKey(ISAXAttributes* attributes) {
    int count = 0;
    if (!attributes || FAILED(attributes->getLength(&count))) return false;
    for (int index = 0; index < count; ++index) {
      const WCHAR* uri = nullptr;
      const WCHAR* localName = nullptr;
      const WCHAR* value = nullptr;
      int uriLength = 0;
      int localNameLength = 0;
      int valueLength = 0;
      if (FAILED(attributes->getName(index, &uri, &uriLength, &localName, &localNameLength, nullptr, nullptr)) ||
          FAILED(attributes->getValue(index, &value, &valueLength))) {
        return false;
      }
      // Only a Key attribute in some namespace counts (uriLength > 0), so an unprefixed Key does
      // not match. An attribute that cannot be read ends the search with no match.
      if (uriLength > 0 && View(localName, localNameLength) == u"Key" &&
          View(value, valueLength) == kWatermarkBrushKey) {
        return true;
      }
    }
    return false;
  }

  // Only absolute names are the filter's: it always names its font so.
  void NoteFont(ISAXAttributes* attributes) {
    const WCHAR* value = nullptr;
    int valueLength = 0;
    // 7 is the length of the qualified name FontUri.
    if (!attributes || FAILED(attributes->getValueFromQName(u"FontUri", 7, &value, &valueLength))) return;
    const std::u16string_view font = View(value, valueLength);
    // Empty values and relative names are skipped; duplicates are kept once, in the order of first
    // appearance.
    if (font.empty() || font.front() != u'/') return;
    if (std::find(fonts_.begin(), fonts_.end(), font) == fonts_.end()) fonts_.emplace_back(font);
  }

  int depth_ = 0;
  bool rootIsDictionary_ = false;
  int entries_ = 0;
  bool keyedBrush_ = false;
  std::vector<std::u16string> fonts_;
};

// Whether part is a mark's dictionary, and the fonts its glyphs name.
HRESULT ReadMarkDictionary(IUnknown* part, CMarkDictionaries::Dictionary* read) {
  CComPtr<IPartResourceDictionary> dictionary;
  // A part that is no resource dictionary is not a mark: S_OK, with read left untouched.
  if (FAILED(part->QueryInterface(IID_IPartResourceDictionary, reinterpret_cast<void**>(&dictionary)))) {
    return S_OK;
  }
  CComPtr<CMarkDictionaryReader> reader;
  HRESULT hr = GuardedCall([&] {
    reader.Attach(new CMarkDictionaryReader());
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  PartParse parse;
  hr = PreparePartParse(dictionary, reader, nullptr, &parse);
  if (FAILED(hr)) return hr;
  hr = RunPartParse(parse);
  // Markup that does not parse is nobody's mark; the part stays as it is.
  if (FAILED(hr)) return hr == XML_E_PARSE ? S_OK : hr;
  read->isMark = reader->IsMark();
  if (read->isMark) read->fonts.swap(reader->Fonts());
  return S_OK;
}

// Deletes a resource the page may no longer require.
HRESULT Detach(IFixedPage* page, const std::u16string& part) {
  const HRESULT hr = page->DeleteResource(part.c_str());
  // A resource that is already gone counts as removed.
  return hr == HRESULT_FROM_WIN32(ERROR_NOT_FOUND) ? S_OK : hr;
}

}  // namespace

HRESULT CMarkDictionaries::Read(const std::u16string& name, IUnknown* part, const Dictionary** entry) {
  if (!part || !entry) return E_POINTER;
  *entry = nullptr;
  return GuardedCall([&] {
    // Entries are keyed by part name, so a dictionary shared by pages is parsed once; a failed
    // read is not stored and is tried again.
    auto known = known_.find(name);
    if (known == known_.end()) {
      Dictionary read;
      const HRESULT hr = ReadMarkDictionary(part, &read);
      if (FAILED(hr)) return hr;
      // Once kMaxEntries names are cached, the whole cache is dropped before inserting, which also
      // invalidates entry pointers handed out earlier.
      if (known_.size() >= kMaxEntries) known_.clear();
      known = known_.emplace(name, std::move(read)).first;
    }
    *entry = &known->second;
    return S_OK;
  });
}

HRESULT CEarlierMarks::Find(IFixedPage* page, CMarkDictionaries& dictionaries) {
  if (!page) return E_POINTER;
  // Both results are cleared first, so a failure partway leaves only the marks found before it.
  marks_.clear();
  pattern_ = EarlierMarkPattern();
  CComPtr<IXpsPartIterator> resources;
  HRESULT hr = page->GetXpsPartIterator(&resources);
  if (FAILED(hr)) return hr;
  return GuardedCall([&] {
    ConvertToUtf8(kWatermarkBrushKey, pattern_.brushKey);
    for (resources->Reset(); !resources->IsDone(); resources->Next()) {
      CSysString uri;
      CComPtr<IUnknown> part;
      HRESULT found = resources->Current(uri.Out(), &part);
      if (FAILED(found)) return found;
      // Only parts named like the filter's watermark dictionaries are parsed; other resources are
      // skipped unread.
      if (!part || !IsUniquePartName(uri.Text(), kWatermarkDictionaryBaseName, kPartNameKindResourceDictionary)) {
        continue;
      }
      Mark mark;
      mark.dictionary.wide = uri.Text();
      const CMarkDictionaries::Dictionary* dictionary = nullptr;
      found = dictionaries.Read(mark.dictionary.wide, part, &dictionary);
      if (FAILED(found)) return found;
      if (!dictionary->isMark) continue;
      ConvertToUtf8(mark.dictionary.wide, mark.dictionary.utf8);
      for (const std::u16string& font : dictionary->fonts) {
        PartName name;
        ConvertToUtf8(font, name.utf8);
        name.wide = font;
        mark.fonts.push_back(std::move(name));
      }
      pattern_.dictionaries.push_back(mark.dictionary.utf8);
      marks_.push_back(std::move(mark));
    }
    return S_OK;
  });
}

bool CEarlierMarks::StillNamed(const std::string& part, const CPageMarkupHandler& rewrite) const {
  if (rewrite.KeepsReferenceTo(part)) return true;
  const std::vector<std::string>& dropped = rewrite.DroppedDictionaries();
  const auto names = [&](const PartName& name) { return name.utf8 == part; };
  for (const Mark& mark : marks_) {
    // A mark whose dictionary the rewrite keeps still needs its parts. For example, if marks A and
    // B both name font F and only A is dropped, F stays.
    const bool stays = std::find(dropped.begin(), dropped.end(), mark.dictionary.utf8) == dropped.end();
    if (stays && (names(mark.dictionary) || std::any_of(mark.fonts.begin(), mark.fonts.end(), names))) return true;
  }
  return false;
}

HRESULT CEarlierMarks::Forget(IFixedPage* page, const CPageMarkupHandler& rewrite) const {
  if (!page) return E_POINTER;
  for (const std::string& dictionary : rewrite.DroppedDictionaries()) {
    const auto mark = std::find_if(marks_.begin(), marks_.end(),
                                   [&](const Mark& candidate) { return candidate.dictionary.utf8 == dictionary; });
    // Dropped dictionaries that Find did not record as marks are left alone.
    if (mark == marks_.end()) continue;
    std::vector<const PartName*> parts = {&mark->dictionary};
    for (const PartName& font : mark->fonts) parts.push_back(&font);
    // The dictionary and each of its fonts are checked on their own; the first failed deletion
    // ends the call, and earlier deletions stay done.
    for (const PartName* part : parts) {
      if (StillNamed(part->utf8, rewrite)) continue;
      const HRESULT hr = Detach(page, part->wide);
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}
