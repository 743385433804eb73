#pragma once
// Owners of HarfBuzz objects for the platform's text services (shaping,
// measurement, subsetting): each holds one HarfBuzz reference and drops it.

#include <hb.h>

#include "platform/kernel/owned_handle.h"

using HbBlobPtr = OwnedHandle<hb_blob_t, hb_blob_destroy>;
using HbFacePtr = OwnedHandle<hb_face_t, hb_face_destroy>;
using HbFontPtr = OwnedHandle<hb_font_t, hb_font_destroy>;
using HbBufferPtr = OwnedHandle<hb_buffer_t, hb_buffer_destroy>;
