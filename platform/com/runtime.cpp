/*
 * Implements per-thread apartment bookkeeping, the malloc-backed task allocator, random GUID
 * creation and formatting, and the current time in FILETIME units. Apartment state is
 * thread_local, so each thread's CoInitializeEx and CoUninitialize calls pair up only with each
 * other. StringFromCLSID depends on StringFromGUID2 and the task allocator, and callers free its
 * result with CoTaskMemFree.
 */
#include "platform/com/runtime.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace {

// Apartment state of the calling thread: how many initialisations it holds
// and of which model.
struct Apartment {
  // The number of initialisations this thread still holds.
  int count = 0;
  // Meaningful only while count is positive; the first initialisation overwrites it.
  DWORD model = COINIT_APARTMENTTHREADED;
};
thread_local Apartment g_apartment;

// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kEpochDifferenceSeconds = 11644473600ull;

}  // namespace

HRESULT CoInitializeEx(void* reserved, DWORD model) {
  if (reserved) return E_INVALIDARG;
  // Only the threading bits are kept, so any other flag bits do not affect the mode comparison.
  const DWORD threading = model & (COINIT_APARTMENTTHREADED | COINIT_MULTITHREADED);
  if (g_apartment.count > 0) {
    if (g_apartment.model != threading) return RPC_E_CHANGED_MODE;
    ++g_apartment.count;
    return S_FALSE;
  }
  g_apartment.count = 1;
  g_apartment.model = threading;
  return S_OK;
}

void CoUninitialize() {
  // Extra calls at zero are ignored rather than going negative.
  if (g_apartment.count > 0) --g_apartment.count;
}

bool CoIsThreadInitialized() { return g_apartment.count > 0; }

// A zero-size request still asks malloc for one byte.
void* CoTaskMemAlloc(SIZE_T size) { return std::malloc(size == 0 ? 1 : size); }
// A size of zero is raised to one byte, so realloc is never asked for zero bytes.
void* CoTaskMemRealloc(void* block, SIZE_T size) { return std::realloc(block, size == 0 ? 1 : size); }
void CoTaskMemFree(void* block) { std::free(block); }

HRESULT CoCreateGuid(GUID* guid) {
  if (!guid) return E_POINTER;
  BYTE bytes[16];
  std::size_t filled = 0;
  // getrandom may return fewer bytes than asked, and it is retried when interrupted by a signal.
  while (filled < sizeof(bytes)) {
    const ssize_t got = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return E_FAIL;
    }
    filled += static_cast<std::size_t>(got);
  }
  bytes[6] = static_cast<BYTE>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<BYTE>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  // The bytes are packed big-endian, so the formatted string shows them in their drawn order;
  // bytes 00 11 22 33 give Data1 0x00112233, printed as 00112233.
  guid->Data1 = static_cast<DWORD>(bytes[0]) << 24 | static_cast<DWORD>(bytes[1]) << 16 |
                static_cast<DWORD>(bytes[2]) << 8 | bytes[3];
  guid->Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
  guid->Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
  for (int i = 0; i < 8; ++i) guid->Data4[i] = bytes[8 + i];
  return S_OK;
}

int StringFromGUID2(REFGUID guid, LPWSTR buffer, int capacity) {
  constexpr int kLength = 38;  // {8-4-4-4-12}
  // Needs 39 characters: 38 for the braces, digits and hyphens, plus the terminator.
  if (!buffer || capacity < kLength + 1) return 0;
  static constexpr char kHex[] = "0123456789ABCDEF";
  int at = 0;
  // Writes the value's low hex digits, most significant first; Data2 0x00AB with 4 digits gives
  // 00AB.
  auto put = [&](std::uint64_t value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
      buffer[at++] = static_cast<WCHAR>(kHex[(value >> shift) & 0xF]);
    }
  };
  buffer[at++] = u'{';
  put(guid.Data1, 8);
  buffer[at++] = u'-';
  put(guid.Data2, 4);
  buffer[at++] = u'-';
  put(guid.Data3, 4);
  buffer[at++] = u'-';
  put(guid.Data4[0], 2);
  put(guid.Data4[1], 2);
  buffer[at++] = u'-';
  for (int i = 2; i < 8; ++i) put(guid.Data4[i], 2);
  buffer[at++] = u'}';
  buffer[at++] = 0;
  // Always 39 on success.
  return at;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPWSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  // Exactly the size StringFromGUID2 needs, so its result is not checked.
  constexpr int kCapacity = 39;
  auto* buffer = static_cast<LPWSTR>(CoTaskMemAlloc(kCapacity * sizeof(WCHAR)));
  if (!buffer) return E_OUTOFMEMORY;
  StringFromGUID2(clsid, buffer, kCapacity);
  *text = buffer;
  return S_OK;
}

HRESULT CoFileTimeNow(FILETIME* now) {
  if (!now) return E_POINTER;
  using namespace std::chrono;
  const auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  // Nanoseconds become 100 ns ticks, plus the epoch offset in ticks; the Unix epoch itself gives
  // 116444736000000000.
  const std::uint64_t ticks =
      static_cast<std::uint64_t>(since1970) / 100 + kEpochDifferenceSeconds * 10'000'000ull;
  // The 64-bit tick count is split into its low and high 32-bit halves.
  now->dwLowDateTime = static_cast<DWORD>(ticks);
  now->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return S_OK;
}
