#pragma once
// The class identifier under which the module hands out its watermark filter.
// Fixed for good: pipeline configurations name the filter by it.

#include "platform/com/guid.h"

// {5028DDBE-6F1F-4760-9FCD-A771FF4F4D7D}
inline constexpr CLSID CLSID_XpsWatermarkFilter = {
    0x5028ddbe, 0x6f1f, 0x4760, {0x9f, 0xcd, 0xa7, 0x71, 0xff, 0x4f, 0x4d, 0x7d}};
