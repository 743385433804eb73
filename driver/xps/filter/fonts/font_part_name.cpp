/*
 * Makes a part name from a fresh GUID: CoCreateGuid supplies it, StringFromCLSID gives its braced
 * text, and the braces are dropped between "/" and ".odttf".
 */
#include "driver/xps/filter/fonts/font_part_name.h"

#include <memory>
#include <string>

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/common/xd_exception.h"
#include "platform/com/runtime.h"

namespace {

// The braced text form: "{" + 36 characters + "}".
constexpr std::size_t kGuidCharacters = 36;

struct TaskMemFree {
  void operator()(WCHAR* text) const { CoTaskMemFree(text); }
};

}  // namespace

HRESULT MakeFontPartName(BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  GUID guid{};
  HRESULT hr = CoCreateGuid(&guid);
  if (FAILED(hr)) return hr;
  LPWSTR raw = nullptr;
  hr = StringFromCLSID(guid, &raw);
  if (FAILED(hr)) return hr;
  // The task-memory string is freed with CoTaskMemFree on every return below.
  const std::unique_ptr<WCHAR, TaskMemFree> braced(raw);
  // At least 37 characters are needed: the opening brace plus the 36 copied next.
  if (!braced || std::char_traits<WCHAR>::length(braced.get()) < kGuidCharacters + 1) {
    return E_INVALIDARG;
  }
  try {
    CWideBuffer text;
    text.Append(u'/');
    // Starts past the "{" and takes exactly 36 characters, so the closing "}" is left out.
    text.Append(braced.get() + 1, kGuidCharacters);
    text.Append(u".odttf");
    *name = SysAllocStringLen(text.Get(), static_cast<UINT>(text.Length()));
  } catch (const CXDException& error) {
    return error.GetHResult();
  }
  return *name ? S_OK : E_OUTOFMEMORY;
}
