#pragma once
// CGdiplusToken: keeps GDI+ started for as long as its owner (the filter)
// lives, so that text measurement can run on the filter's thread.

#include "platform/gdiplus/gdiplus.h"

class CGdiplusToken {
 public:
  // Starts GDI+ (version 1, no debug callback, background thread and external
  // codecs not suppressed). A failed start-up is kept in Status() and does not
  // fail the construction: only measurement needs GDI+, and it reports that.
  CGdiplusToken();
  // Shuts GDI+ down with the stored token, also when it is 0.
  ~CGdiplusToken();
  CGdiplusToken(const CGdiplusToken&) = delete;
  CGdiplusToken& operator=(const CGdiplusToken&) = delete;

  // The start-up token; 0 when GDI+ is not started.
  ULONG_PTR Token() const { return token_; }
  // What the start-up returned; GdiplusNotInitialized before and after.
  GpStatus Status() const { return status_; }

 private:
  ULONG_PTR token_ = 0;
  GpStatus status_ = GdiplusNotInitialized;
};
