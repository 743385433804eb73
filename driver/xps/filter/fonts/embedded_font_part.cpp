// CEmbeddedFont as the writer of its font part: the font's bytes, the
// subset package, and the part's content.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <unordered_set>

#include "driver/xps/filter/fonts/embedded_font.h"
#include "driver/xps/filter/fonts/font_bytes.h"
#include "platform/com/comptr.h"
#include "platform/fontpackage/fontpackage.h"
#include "platform/gdi/font_queries.h"
#include "platform/pipeline/xps_parts.h"

namespace {

struct FreeBlock {
  void operator()(BYTE* block) const { std::free(block); }
};
// Owns a malloc block handed out by GetFontBytes or CreateSubset.
using BlockPtr = std::unique_ptr<BYTE, FreeBlock>;

constexpr std::size_t kMaxKeepList = 0xFFFF;

// The subsetter takes at most 65535 glyph indices. A longer run (a long
// text, duplicates included) would be cut short and lose glyphs, so it is
// handed over once per glyph instead, in order of first use; that keeps
// exactly the same glyphs.
std::vector<USHORT> KeepList(const std::vector<USHORT>& glyphs) {
  if (glyphs.size() <= kMaxKeepList) return glyphs;
  std::vector<USHORT> unique;
  std::unordered_set<USHORT> seen;
  for (USHORT glyph : glyphs) {
    if (seen.insert(glyph).second) unique.push_back(glyph);
  }
  return unique;
}

// Writes all of bytes, going on after a write that takes only part of them;
// a write that takes nothing would leave a truncated part, and fails.
HRESULT WriteAll(IPrintWriteStream* stream, const BYTE* bytes, ULONG length) {
  ULONG done = 0;
  while (done < length) {
    ULONG written = 0;
    const HRESULT hr = stream->WriteBytes(bytes + done, length - done, &written);
    if (FAILED(hr)) return hr;
    if (written == 0) return E_FAIL;
    done += std::min(written, length - done);
  }
  return S_OK;
}

}  // namespace

HRESULT CEmbeddedFont::GetFontBytes(BYTE** bytes, DWORD* length) {
  const HDC dc = GetDeviceContext();
  return ReadFontBytes(
      [dc](DWORD table, DWORD offset, void* buffer, DWORD size) { return GetFontData(dc, table, offset, buffer, size); },
      bytes, length);
}

HRESULT CEmbeddedFont::CreateSubset(BYTE** package, ULONG* packageSize, ULONG* bytesWritten) {
  if (!package || !packageSize || !bytesWritten) return E_POINTER;
  *package = nullptr;
  *packageSize = 0;
  *bytesWritten = 0;
  if (subsetGlyphs_.empty()) return E_UNEXPECTED;

  BYTE* fontBytes = nullptr;
  DWORD fontLength = 0;
  HRESULT hr = GetFontBytes(&fontBytes, &fontLength);
  if (FAILED(hr)) return hr;
  const BlockPtr font(fontBytes);
  try {
    const std::vector<USHORT> keep = KeepList(subsetGlyphs_);
    if (keep.size() > kMaxKeepList) return E_FAIL;
    const ULONG result = CreateFontPackage(font.get(), fontLength, package, packageSize, bytesWritten,
                                           TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_GLYPHLIST, 0, TTFCFP_SUBSET, 0, 0,
                                           TTFCFP_DONT_CARE, keep.data(), static_cast<USHORT>(keep.size()),
                                           std::malloc, std::realloc, std::free, nullptr);
    if (result == FONTPACKAGE_OK && *bytesWritten > 0) return S_OK;
    hr = result == FONTPACKAGE_E_OUT_OF_MEMORY ? E_OUTOFMEMORY : E_FAIL;
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  std::free(*package);
  *package = nullptr;
  *packageSize = 0;
  *bytesWritten = 0;
  return hr;
}

// The part's bytes. The subsetter is an optimisation: a font it cannot cut
// down (it refuses the font, or runs out of memory) goes in whole, which
// draws the same glyphs, rather than failing the page or writing a part
// with glyphs missing. Embedding itself was allowed when the face was
// selected.
HRESULT CEmbeddedFont::ReadPartBytes(BYTE*& bytes, ULONG& length) {
  if (HasSubset()) {
    ULONG packageSize = 0;
    if (SUCCEEDED(CreateSubset(&bytes, &packageSize, &length))) return S_OK;
  }
  DWORD fontLength = 0;
  const HRESULT hr = GetFontBytes(&bytes, &fontLength);
  length = fontLength;
  return hr;
}

HRESULT CEmbeddedFont::Write(IUnknown* part, IPrintWriteStream* stream) {
  if (!part || !stream) return E_POINTER;
  BYTE* raw = nullptr;
  ULONG length = 0;
  HRESULT hr = ReadPartBytes(raw, length);
  if (FAILED(hr)) return hr;
  const BlockPtr bytes(raw);

  CComPtr<IPartFont> font;
  if (FAILED(part->QueryInterface(IidOf<IPartFont>(), reinterpret_cast<void**>(&font))) || !font) {
    return E_NOINTERFACE;
  }
  hr = font->SetFontOptions(Font_Obfuscate);
  if (FAILED(hr)) return hr;
  return WriteAll(stream, bytes.get(), length);
}
