#pragma once
// CWatermarkFilter: the filter the module hands out. It keeps GDI+ started for
// its whole life, for measuring the watermark's text; every part goes
// through the framework's default hooks.

#include "driver/xps/filter/framework/gdiplus_token.h"
#include "driver/xps/filter/framework/xps_part_filter.h"

class CWatermarkFilter final : public CXpsPartFilter {
 public:
  CWatermarkFilter();

 private:
  ~CWatermarkFilter() override;

  // Destroyed before the bases: GDI+ is shut down first when the filter goes.
  CGdiplusToken gdiplus_;
};
