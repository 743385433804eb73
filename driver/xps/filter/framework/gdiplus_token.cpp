/*
 * Starts GDI+ on construction and shuts it down on destruction, keeping the start-up status rather
 * than throwing.
 */
#include "driver/xps/filter/framework/gdiplus_token.h"

CGdiplusToken::CGdiplusToken() {
  GdiplusStartupInput input;
  input.GdiplusVersion = 1;
  input.DebugEventCallback = nullptr;
  input.SuppressBackgroundThread = FALSE;
  input.SuppressExternalCodecs = FALSE;
  status_ = GdiplusStartup(&token_, &input, nullptr);
}

CGdiplusToken::~CGdiplusToken() {
  GdiplusShutdown(token_);
  token_ = 0;
  status_ = GdiplusNotInitialized;
}
