#include "driver/xps/filter/filters/watermark/watermark_filter.h"

CWatermarkFilter::CWatermarkFilter() = default;

CWatermarkFilter::~CWatermarkFilter() = default;
