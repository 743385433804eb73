#include "platform/uniscribe/shaping_font.h"

#include <functional>
#include <new>
#include <utility>

#include "platform/gdi/bounded_cache.h"
#include "platform/gdi/font_face_blob.h"

namespace {

// A face and a size in pixels. The face's address is a sound key: a kept
// shaping font holds its face, so the address is not reused meanwhile.
using ShapingFontKey = std::pair<const CFontFace*, int>;

struct ShapingFontKeyHash {
  std::size_t operator()(const ShapingFontKey& key) const {
    return std::hash<const CFontFace*>()(key.first) ^ static_cast<std::size_t>(key.second);
  }
};

using ShapingFontCache = CBoundedCache<ShapingFontKey, std::shared_ptr<const CShapingFont>, ShapingFontKeyHash>;

ShapingFontCache& Cache() {
  static ShapingFontCache cache(CShapingFont::kRemembered);
  return cache;
}


}  // namespace

std::shared_ptr<const CShapingFont> CShapingFont::For(const CRealisedFont& font) {
  const ShapingFontKey key{font.Face().get(), font.PixelsPerEm()};
  if (std::optional<std::shared_ptr<const CShapingFont>> known = Cache().Find(key)) return *known;
  return Cache().Insert(key, Make(font));
}

std::shared_ptr<const CShapingFont> CShapingFont::Make(const CRealisedFont& font) {
  std::shared_ptr<CShapingFont> made(new CShapingFont());
  const HbBlobPtr blob(CreateFaceBlob(font.Face()));
  if (!blob) throw std::bad_alloc();
  made->face_.reset(hb_face_create(blob.get(), static_cast<unsigned>(font.CollectionIndex())));
  made->font_.reset(hb_font_create(made->face_.get()));
  // HarfBuzz answers a failed allocation with its empty singletons.
  if (made->face_.get() == hb_face_get_empty() || made->font_.get() == hb_font_get_empty()) throw std::bad_alloc();
  const int scale = font.PixelsPerEm() * kSubpixels;
  hb_font_set_scale(made->font_.get(), scale, scale);
  if (const int instance = font.NamedInstance()) {
    hb_font_set_var_named_instance(made->font_.get(), static_cast<unsigned>(instance - 1));
  }
  hb_font_make_immutable(made->font_.get());
  return made;
}
