#pragma once
// CEmbeddedFont: the font object the Fonts subsystem hands out for a
// selected face, style and size. It is the display font context that text
// is measured on, and the writer of its own font part: the font's bytes,
// cut down to the glyphs drawn with it when its licence allows, stored in a
// part named after a fresh GUID that the pipeline obfuscates.
//
// The resource cache drives the writing: GetKey, and only for a key it has
// no part for, GetUri, then Write into the new part. The font manager calls
// SetSubset each time it hands the font out, so a part written later covers
// every text registered with the font up to then. Not for use by two
// threads at once.

#include <string>
#include <vector>

#include "driver/xps/filter/fonts/gdi_font_context.h"
#include "driver/xps/filter/markup/resource_part_writer.h"
#include "platform/com/bstr.h"

class CEmbeddedFont : public CGdiFontContext, public CResourcePartWriter {
 public:
  // Makes the font of face in style at pointSize points on a context of its
  // own and reads its licence. Throws CXDException: E_INVALIDARG for an
  // empty face, the failure of CreateFont, E_OUTOFMEMORY.
  CEmbeddedFont(LPCWSTR face, FontStyle style, int pointSize);
  ~CEmbeddedFont() override;

  // A copy of the face the font was made for; the caller frees it.
  // E_POINTER, E_OUTOFMEMORY.
  HRESULT GetFaceName(BSTR* face) const;
  FontStyle GetStyle() const { return style_; }
  int GetPointSize() const { return pointSize_; }
  // The outline metrics could be read and the licence does not forbid
  // subsetting (OS/2 fsType bit 0x0100 clear).
  bool IsSubsetAllowed() const { return subsetAllowed_; }

  // Replaces the subset by copies of text (every text drawn with the font)
  // and of count glyph indices (duplicates allowed, in order of use). The
  // old subset stays when the copies cannot be made. E_POINTER for null
  // glyphs, E_INVALIDARG for an empty text or a count of 0, E_OUTOFMEMORY.
  HRESULT SetSubset(LPCWSTR text, const USHORT* glyphs, UINT count);

  // The font program as one standalone font file (a collection member is
  // rebuilt on its own); *bytes comes from malloc and the caller frees it.
  HRESULT GetFontBytes(BYTE** bytes, DWORD* length);
  // The font cut down to the subset glyphs, glyph indices unchanged;
  // *package comes from malloc and the caller frees it. E_UNEXPECTED
  // without a subset, the failure of GetFontBytes, E_FAIL (E_OUTOFMEMORY)
  // when the subsetter fails.
  virtual HRESULT CreateSubset(BYTE** package, ULONG* packageSize, ULONG* bytesWritten);

  // Writes the font part: the subset when subsetting is allowed and a subset
  // is set, the whole font otherwise, after setting the obfuscation option
  // on the part (which must answer IPartFont). E_POINTER, E_NOINTERFACE,
  // and the failures of reading the font, of the option and of the write.
  HRESULT Write(IUnknown* part, IPrintWriteStream* stream) override;
  // "<face>_<style code>", and "_<subset text>" when the part is a subset:
  // equal keys mean interchangeable parts. Case-sensitive.
  HRESULT GetKey(BSTR* key) override;
  // "/" + a new GUID + ".odttf" at every call.
  HRESULT GetUri(BSTR* uri) override;

  // Measures text drawn with this font at pointSize points, in XPS units
  // (1/96 inch): extent[0] width, extent[1] height (without the descent
  // unless includeDescent), originShift[0] how far the first glyph reaches
  // left of the pen (0 when it does not), originShift[1] 0. glyphs are the
  // text's glyph run, and the width is theirs as the reader sets them. When
  // style is the font's own style the overhangs of the first and last glyph
  // are added; otherwise the width and height that the reader's bold or
  // italic simulation adds. The font stays recreated at pointSize.
  // E_INVALIDARG for an empty text or no glyphs, E_POINTER
  // for a null pair or glyph array, E_FAIL for simulating a style outside
  // Bold, Italic and BoldItalic, the failure of CreateFont, the last error
  // of a failed platform measurement.
  HRESULT Measure(LPCWSTR text, const USHORT* glyphs, UINT glyphCount, int pointSize, FontStyle style,
                  bool includeDescent, double extent[2], double originShift[2]);

 private:
  bool HasSubset() const { return subsetAllowed_ && !subsetGlyphs_.empty(); }
  HRESULT ReadPartBytes(BYTE*& bytes, ULONG& length);
  HRESULT MeasureLayoutBox(LPCWSTR text, const USHORT* glyphs, UINT glyphCount, double& width, double& height);
  HRESULT AddOverhangs(const USHORT* glyphs, UINT glyphCount, double extent[2], double originShift[2]);
  HRESULT AddSimulation(FontStyle style, UINT glyphCount, double extent[2]);

  std::u16string faceName_;
  FontStyle style_;
  int pointSize_;
  bool subsetAllowed_ = false;
  std::u16string subsetText_;
  std::vector<USHORT> subsetGlyphs_;
};
