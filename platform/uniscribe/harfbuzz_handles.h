#pragma once
// Owners of HarfBuzz objects for the platform's text services (shaping,
// measurement, subsetting): each holds one HarfBuzz reference and drops it
// with the object's own destroy function.

#include <hb.h>

#include <memory>

template <auto Destroy>
struct HbDestroy {
  template <typename Object>
  void operator()(Object* object) const {
    Destroy(object);
  }
};

template <typename Object, auto Destroy>
using HbPtr = std::unique_ptr<Object, HbDestroy<Destroy>>;

using HbBlobPtr = HbPtr<hb_blob_t, hb_blob_destroy>;
using HbFacePtr = HbPtr<hb_face_t, hb_face_destroy>;
using HbFontPtr = HbPtr<hb_font_t, hb_font_destroy>;
using HbBufferPtr = HbPtr<hb_buffer_t, hb_buffer_destroy>;
