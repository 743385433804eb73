/*
 * Tracks live GDI+ start-ups as a set of tokens guarded by one mutex. Measurement calls check
 * GdiplusIsStarted, which holds while any token is live.
 */
#include <atomic>
#include <mutex>
#include <set>

#include "platform/gdiplus/gdiplus.h"

namespace {

std::mutex g_lock;
std::set<ULONG_PTR>& LiveTokens() {
  static std::set<ULONG_PTR> tokens;
  return tokens;
}
// Starts at 1 so that 0 is never issued; the atomic increment gives each start-up a distinct token
// before the lock is taken.
std::atomic<ULONG_PTR> g_nextToken{1};

}  // namespace

GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  if (!token || !input) return InvalidParameter;
  *token = 0;
  if (input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
  if (input->SuppressBackgroundThread && !output) return InvalidParameter;
  if (output) *output = GdiplusStartupOutput{};
  const ULONG_PTR issued = g_nextToken++;
  try {
    std::lock_guard<std::mutex> hold(g_lock);
    LiveTokens().insert(issued);
  } catch (const std::exception&) {
    return OutOfMemory;
  }
  *token = issued;
  return Ok;
}

void GdiplusShutdown(ULONG_PTR token) {
  std::lock_guard<std::mutex> hold(g_lock);
  LiveTokens().erase(token);
}

bool GdiplusIsStarted() {
  std::lock_guard<std::mutex> hold(g_lock);
  return !LiveTokens().empty();
}
