#include "platform/gdiplus/measuring_font.h"

#include <functional>
#include <new>

#include "platform/gdi/bounded_cache.h"
#include "platform/gdi/font_face_blob.h"
#include "platform/uniscribe/harfbuzz_handles.h"

namespace {

// Who frees what: each wrapper owns one HarfBuzz reference and drops it.

// A kept font holds its face, through its blob, so the face's address is
// not reused while it is a key.
using MeasuringFontCache = CBoundedCache<const CFontFace*, std::shared_ptr<hb_font_t>>;

MeasuringFontCache& Cache() {
  static MeasuringFontCache cache(kRememberedMeasuringFonts);
  return cache;
}

std::shared_ptr<hb_font_t> OpenMeasuringFont(const std::shared_ptr<const CFontFace>& face) {
  HbBlobPtr blob(CreateFaceBlob(face));
  if (!blob) throw std::bad_alloc();
  HbFacePtr measuringFace(hb_face_create(blob.get(), static_cast<unsigned>(face->CollectionIndex())));
  if (hb_face_get_glyph_count(measuringFace.get()) == 0) return nullptr;
  std::shared_ptr<hb_font_t> font(hb_font_create(measuringFace.get()), hb_font_destroy);
  if (font.get() == hb_font_get_empty()) throw std::bad_alloc();
  if (face->NamedInstance() > 0) {
    hb_font_set_var_named_instance(font.get(), static_cast<unsigned>(face->NamedInstance() - 1));
  }
  hb_font_make_immutable(font.get());
  return font;
}

}  // namespace

std::shared_ptr<hb_font_t> MeasuringFontOf(const std::shared_ptr<const CFontFace>& face) {
  if (std::optional<std::shared_ptr<hb_font_t>> known = Cache().Find(face.get())) return *known;
  std::shared_ptr<hb_font_t> font = OpenMeasuringFont(face);
  // A face HarfBuzz cannot read is not kept: it is the rare case.
  if (!font) return nullptr;
  return Cache().Insert(face.get(), std::move(font));
}
