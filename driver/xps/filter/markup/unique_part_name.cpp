#include "driver/xps/filter/markup/unique_part_name.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <iterator>

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/common/xd_exception.h"
#include "platform/kernel/kernel.h"

namespace {

constexpr LPCWSTR kKindCodes[] = {u"FD", u"FP", u"PT", u"RD", u"GP"};

// One counter for the whole module, from 1.
std::atomic<LONG> g_nameCounter{1};

// The clock's seconds cut to 32 bits, as the name has always printed them
// (they wrap in 2038; uniqueness rests on the counter, not on the clock).
LONG SecondsSince1970() {
  return static_cast<LONG>(static_cast<std::uint32_t>(std::time(nullptr)));
}

// A signed decimal at the start of text, taken off it; false when there is
// none.
bool TakeSignedDecimal(std::u16string_view& text) {
  std::size_t length = !text.empty() && text.front() == u'-' ? 1 : 0;
  const std::size_t digitsFrom = length;
  while (length < text.size() && text[length] >= u'0' && text[length] <= u'9') ++length;
  if (length == digitsFrom) return false;
  text.remove_prefix(length);
  return true;
}

bool TakePrefix(std::u16string_view& text, std::u16string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

}  // namespace

HRESULT MakeUniquePartName(LPCWSTR baseName, int kind, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  if (!baseName) return E_POINTER;
  if (baseName[0] == 0 || kind < 0 || kind >= static_cast<int>(std::size(kKindCodes))) {
    return E_INVALIDARG;
  }
  // The number is taken and the counter increased in one atomic step, so two
  // filters naming parts at the same moment never share a number; a name
  // that then fails to build only leaves its number unused.
  const LONG counter = g_nameCounter.fetch_add(1);
  try {
    CWideBuffer text;
    text.Format(u"QX%s_%s_%ld_%ld_%d.xml", baseName, kKindCodes[kind], SecondsSince1970(),
                static_cast<LONG>(GetTickCount()), counter);
    *name = SysAllocString(text.Text());
    return *name ? S_OK : E_OUTOFMEMORY;
  } catch (const CXDException& failure) {
    return failure.GetHResult();
  }
}

bool IsUniquePartName(std::u16string_view partName, std::u16string_view baseName, int kind) {
  if (baseName.empty() || kind < 0 || kind >= static_cast<int>(std::size(kKindCodes))) return false;
  const std::size_t slash = partName.rfind(u'/');
  std::u16string_view rest = slash == std::u16string_view::npos ? partName : partName.substr(slash + 1);
  if (!TakePrefix(rest, u"QX") || !TakePrefix(rest, baseName) || !TakePrefix(rest, u"_") ||
      !TakePrefix(rest, kKindCodes[kind])) {
    return false;
  }
  for (int number = 0; number < 3; ++number) {
    if (!TakePrefix(rest, u"_") || !TakeSignedDecimal(rest)) return false;
  }
  return rest == u".xml";
}
