/*
 * Implements the kernel services in portable C++: a per-thread last error that failing calls in
 * the layer set, a version query that starts from a 10.0 default and lets an environment setting
 * override it, a steady-clock tick counter and a rounding MulDiv. GetVersionExW builds its answer
 * in a local and copies it out only after parsing succeeds, so a malformed setting leaves the
 * caller's structure untouched.
 */
#include "platform/kernel/kernel.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/com/hresult.h"

namespace {

thread_local DWORD g_lastError = ERROR_SUCCESS;

// Parses a decimal number at text, advancing it; false when none is there.
bool ParseNumber(std::string_view& text, DWORD& value) {
  std::size_t at = 0;
  std::uint64_t result = 0;
  // The loop stops as soon as result passes 0xFFFFFFFF, so at most one digit too many is taken and
  // the 64-bit value cannot overflow; "4294967296" ends just above the limit and fails.
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && result <= 0xFFFFFFFFull) {
    result = result * 10 + static_cast<unsigned>(text[at] - '0');
    ++at;
  }
  if (at == 0 || result > 0xFFFFFFFFull) return false;
  value = static_cast<DWORD>(result);
  text.remove_prefix(at);
  return true;
}

bool ParseVersion(std::string_view text, OSVERSIONINFOW& info) {
  const std::size_t semicolon = text.find(';');
  // With no semicolon, substr(0, npos) keeps the whole text and the service pack stays empty.
  std::string_view numbers = text.substr(0, semicolon);
  const std::string_view servicePack =
      semicolon == std::string_view::npos ? std::string_view{} : text.substr(semicolon + 1);
  if (!ParseNumber(numbers, info.dwMajorVersion)) return false;
  if (numbers.empty() || numbers.front() != '.') return false;
  numbers.remove_prefix(1);
  if (!ParseNumber(numbers, info.dwMinorVersion)) return false;
  if (!numbers.empty()) {
    if (numbers.front() != '.') return false;
    numbers.remove_prefix(1);
    if (!ParseNumber(numbers, info.dwBuildNumber) || !numbers.empty()) return false;
  }
  // The check leaves room for the terminator the zeroed result already holds; each byte widens to
  // one WCHAR without decoding.
  if (servicePack.size() >= std::size(info.szCSDVersion)) return false;
  for (std::size_t i = 0; i < servicePack.size(); ++i) {
    info.szCSDVersion[i] = static_cast<WCHAR>(static_cast<unsigned char>(servicePack[i]));
  }
  return true;
}

}  // namespace

DWORD GetLastError() { return g_lastError; }
void SetLastError(DWORD error) { g_lastError = error; }

BOOL GetVersionExW(OSVERSIONINFOW* info) {
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  OSVERSIONINFOW result{};
  result.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  result.dwPlatformId = 2;
  result.dwMajorVersion = 10;
  if (const char* setting = std::getenv("XPSWM_OS_VERSION")) {
    if (!ParseVersion(setting, result)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  *info = result;
  return TRUE;
}

DWORD GetTickCount() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  // The cast to DWORD keeps the low 32 bits of the count, which gives the wrap at 2^32.
  return static_cast<DWORD>(static_cast<std::uint64_t>(ms));
}

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  const std::int64_t magnitude = (product < 0 ? -product : product);
  const std::int64_t divisor = denominator < 0 ? -std::int64_t{denominator} : denominator;
  // Rounds the magnitude half up before the sign is restored, which rounds half away from zero:
  // MulDiv(5, 1, 2) gives (5 + 1) / 2 = 3, and MulDiv(-5, 1, 2) gives -3.
  std::int64_t quotient = (magnitude + divisor / 2) / divisor;
  if ((product < 0) != (denominator < 0)) quotient = -quotient;
  if (quotient > std::numeric_limits<int>::max() || quotient < std::numeric_limits<int>::min()) return -1;
  return static_cast<int>(quotient);
}
