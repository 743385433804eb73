#pragma once
// The bytes of a face as a HarfBuzz blob, for the layers that shape and
// measure with HarfBuzz (this layer itself does not use it). The blob holds
// a reference to the face, so the bytes stay mapped while HarfBuzz reads
// them, and no file is opened again.

#include <hb.h>

#include <memory>
#include <new>
#include <utility>

#include "platform/gdi/font_face.h"

// A new blob (the caller destroys it); null when memory runs out.
inline hb_blob_t* CreateFaceBlob(std::shared_ptr<const CFontFace> face) {
  auto* holder = new (std::nothrow) std::shared_ptr<const CFontFace>(std::move(face));
  if (!holder) return nullptr;
  const CFontFace& held = **holder;
  // On failure HarfBuzz calls the destroy function, which drops the holder.
  return hb_blob_create_or_fail(reinterpret_cast<const char*>(held.Data()), static_cast<unsigned>(held.Size()),
                                HB_MEMORY_MODE_READONLY, holder,
                                [](void* data) { delete static_cast<std::shared_ptr<const CFontFace>*>(data); });
}
