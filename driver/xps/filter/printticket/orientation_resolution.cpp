/*
 * Maps the ticket's resolution and orientation options to positions in two-entry lists through one
 * shared reader. It fetches the feature's selected option, writes its list position only when the
 * option is found, then checks the value against the range 0 to 1.
 */
#include "driver/xps/filter/printticket/orientation_resolution.h"

#include "driver/xps/filter/printticket/option_list.h"
#include "driver/xps/filter/printticket/ticket_keywords.h"

namespace {

constexpr LPCWSTR kResolutionOptions[] = {u"600dpi", u"1200dpi"};
constexpr LPCWSTR kOrientationOptions[] = {u"Landscape", u"Portrait"};

template <std::size_t N>
HRESULT ReadListedOption(CTicketDocument& ticket, LPCWSTR feature, const LPCWSTR (&options)[N],
                         LONG* value) {
  if (!value) return E_POINTER;
  CSysString option;
  const HRESULT hr = ticket.GetFeatureOption(feature, option.Out());
  if (FAILED(hr)) return hr;
  const LONG position = PositionInList(option.Text(), options);
  if (position != kNotInList) *value = position;
  // The range check sees the caller's starting value as well. An unlisted "300dpi" keeps a
  // starting 1 and returns the read's own result, while an untouched starting 5 yields E_FAIL.
  return *value == 0 || *value == 1 ? hr : E_FAIL;
}

}  // namespace

HRESULT ReadResolution(CTicketDocument& ticket, LONG* index) {
  return ReadListedOption(ticket, kResolutionFeature, kResolutionOptions, index);
}

HRESULT ReadOrientation(CTicketDocument& ticket, LONG* orientation) {
  return ReadListedOption(ticket, kOrientationFeature, kOrientationOptions, orientation);
}
