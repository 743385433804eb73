/*
 * Reads the watermark keyword family of a print ticket into a WatermarkSettings record, and
 * creates or deep-copies such records. ReadWatermarkSettings reads the feature's option. Only when
 * it is "ON" does it run the step readers in a fixed order, each filling its own fields through
 * CTicketDocument queries and stopping at the first failure. It then range-checks enabled,
 * colorMode and fontStyle. The file-local helpers turn "ON" options into flags, format colour
 * components as hexadecimal and pick custom or named property names.
 */
#include "driver/xps/filter/printticket/watermark_settings.h"

#include "driver/xps/filter/common/wide_buffer.h"
#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/printticket/option_list.h"
#include "driver/xps/filter/printticket/settings_copy.h"
#include "driver/xps/filter/printticket/ticket_keywords.h"

namespace {

// A type's index in its list is its number. frame adds one (Circle 1, Square 2), while fontStyle
// uses the index as is (Regular 0 to BoldItalic 3), matching the 0..3 check in
// ReadWatermarkSettings.
constexpr LPCWSTR kFrameTypes[] = {u"Circle", u"Square"};
constexpr LPCWSTR kFontStyles[] = {u"Regular", u"Italic", u"Bold", u"BoldItalic"};

// Whether a feature nested in the watermark feature selects "ON".
HRESULT ReadSubFeatureSwitch(CTicketDocument& ticket, LPCWSTR subFeature, bool* on) {
  CSysString option;
  const HRESULT hr = ticket.GetSubFeatureOption(kWatermarkFeature, subFeature, option.Out());
  // Only an option equal to the "ON" keyword reads as on, and any other option reads as off. On a
  // failed query *on is left as it was.
  if (SUCCEEDED(hr)) *on = WideEquals(option.Text(), kOnOption);
  return hr;
}

HRESULT ReadSubFeatureFlag(CTicketDocument& ticket, LPCWSTR subFeature, LONG* flag) {
  bool on = false;
  const HRESULT hr = ReadSubFeatureSwitch(ticket, subFeature, &on);
  if (SUCCEEDED(hr)) *flag = on ? 1 : 0;
  return hr;
}

// The colour's three components, named by the colour option. A component
// outside 0..255 cannot be written as two hexadecimal digits: the colour
// would come out malformed, so it is refused.
HRESULT ReadCustomOrNamedColor(CTicketDocument& ticket, LPCWSTR option, CSysString* color) {
  // A custom option switches all three component names to their Custom variants at once.
  const bool custom = WideEquals(option, kCustomOption);
  const LPCWSTR components[] = {
      custom ? kWatermarkColorRCustom : kWatermarkColorR,
      custom ? kWatermarkColorGCustom : kWatermarkColorG,
      custom ? kWatermarkColorBCustom : kWatermarkColorB,
  };
  LONG rgb[3] = {};
  for (int i = 0; i < 3; ++i) {
    const HRESULT hr = ticket.GetScoredPropertyInt(kWatermarkColor, components[i], &rgb[i]);
    if (FAILED(hr)) return hr;
    // Each component is checked as it is read, so the first bad one stops the loop before any text
    // is formatted.
    if (rgb[i] < 0 || rgb[i] > 255) return E_FAIL;
  }
  try {
    CWideBuffer text;
    // Components 255, 128 and 0 give "#FF8000". color is replaced only after the formatting
    // succeeded.
    text.Format(u"#%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
    return color->AssignCopy(text.Text());
  } catch (const CXDException& e) {
    return e.GetHResult();
  }
}

HRESULT ReadDensity(CTicketDocument& ticket, LONG* density) {
  CSysString option;
  const HRESULT hr = ticket.GetSubFeatureOption(kWatermarkFeature, kWatermarkDensity, option.Out());
  if (FAILED(hr)) return hr;
  // A custom density option reads the custom percent property; any other option reads the plain
  // one.
  const bool custom = WideEquals(option.Text(), kCustomOption);
  return ticket.GetScoredPropertyInt(kWatermarkDensity,
                                     custom ? kWatermarkDensityPercentCustom : kWatermarkDensityPercent,
                                     density);
}

bool InRange(LONG value, LONG low, LONG high) { return value >= low && value <= high; }

}  // namespace

HRESULT InitWatermarkSettings(WatermarkSettings* settings) {
  if (!settings) return E_POINTER;
  WatermarkSettings fresh;
  // The integers keep the struct's initialisers. The strings are set on a local record, and
  // *settings is replaced only once all three copies have succeeded.
  HRESULT hr = fresh.text.AssignCopy(u"Undefined");
  if (SUCCEEDED(hr)) hr = fresh.fontName.AssignCopy(u"Arial");
  if (SUCCEEDED(hr)) hr = fresh.color.AssignCopy(u"#FFFFFF");
  if (FAILED(hr)) return hr;
  *settings = std::move(fresh);
  return S_OK;
}

HRESULT CopyWatermarkSettings(const WatermarkSettings& from, WatermarkSettings* to) {
  using S = WatermarkSettings;
  // CopySettings receives only these lists, which together name all twelve LONG and three string
  // fields. A field added to the record must be listed here to be copied.
  static constexpr LONG S::*kNumbers[] = {
      &S::enabled, &S::positionX, &S::positionY, &S::transparency, &S::angle, &S::fontSize,
      &S::fontStyle, &S::colorMode, &S::density, &S::frame, &S::firstPageOnly, &S::repeat};
  static constexpr CSysString S::*kStrings[] = {&S::text, &S::fontName, &S::color};
  return CopySettings(from, to, kNumbers, kStrings);
}

HRESULT ReadWatermarkLayout(CTicketDocument& ticket, LONG* positionX, LONG* positionY, LONG* angle,
                            CSysString* text, LONG* fontSize) {
  // All outputs are checked before any query, so a null pointer leaves every field untouched.
  if (!positionX || !positionY || !angle || !text || !fontSize) return E_POINTER;
  // Each read runs only while the previous ones succeeded. Values already read stay written when a
  // later one fails.
  HRESULT hr = ticket.GetScoredPropertyInt(kWatermarkPositionX, kRefProperty, positionX);
  if (SUCCEEDED(hr)) hr = ticket.GetScoredPropertyInt(kWatermarkPositionY, kRefProperty, positionY);
  if (SUCCEEDED(hr)) hr = ticket.GetScoredPropertyInt(kWatermarkAngle, kRefProperty, angle);
  if (FAILED(hr)) return hr;
  // The text read replaces the starting text even when it fails, so a
  // failed read leaves it null rather than stale.
  hr = ticket.GetScoredPropertyValue(kWatermarkText, kRefProperty, text->Out());
  if (FAILED(hr)) return hr;
  // A text that is read but empty is reported as not found, like a missing keyword.
  if (text->IsEmpty()) return kTicketNotFound;
  return ticket.GetScoredPropertyInt(kWatermarkFontSize, kRefProperty, fontSize);
}

HRESULT ReadWatermarkPageFlags(CTicketDocument& ticket, LONG* firstPageOnly, LONG* repeat) {
  if (!firstPageOnly || !repeat) return E_POINTER;
  const HRESULT hr = ReadSubFeatureFlag(ticket, kWatermarkFirstPageOnly, firstPageOnly);
  if (FAILED(hr)) return hr;
  // repeat is read only after first-page-only succeeded.
  return ReadSubFeatureFlag(ticket, kWatermarkRepeat, repeat);
}

HRESULT ReadWatermarkColor(CTicketDocument& ticket, CSysString* color, LONG* density, LONG* colorMode) {
  if (!color || !density || !colorMode) return E_POINTER;
  CSysString option;
  HRESULT hr = ticket.GetSubFeatureOption(kWatermarkFeature, kWatermarkColor, option.Out());
  // A component failure from ReadCustomOrNamedColor reaches the fallback test below with its own
  // HRESULT.
  if (SUCCEEDED(hr)) hr = ReadCustomOrNamedColor(ticket, option.Text(), color);
  if (SUCCEEDED(hr)) {
    *colorMode = 0;
    return hr;
  }
  // Only a colour that is missing (the feature or one of its values) falls
  // back to the density; any other failure is the result.
  if (hr != kTicketNotFound) return hr;
  // color was not replaced here, so it keeps its previous value, such as the "#FFFFFF" set by
  // InitWatermarkSettings. colorMode becomes 1 only when the density is read.
  hr = ReadDensity(ticket, density);
  if (SUCCEEDED(hr)) *colorMode = 1;
  return hr;
}

HRESULT ReadWatermarkTransparency(CTicketDocument& ticket, LONG* transparency) {
  if (!transparency) return E_POINTER;
  bool on = false;
  const HRESULT hr = ReadSubFeatureSwitch(ticket, kWatermarkTransparent, &on);
  if (FAILED(hr)) return hr;
  // Transparency off means 0, and the percent property is not read.
  if (!on) {
    *transparency = 0;
    return hr;
  }
  return ticket.GetScoredPropertyInt(kWatermarkTransparentPercent, kRefProperty, transparency);
}

HRESULT ReadWatermarkFrame(CTicketDocument& ticket, LONG* frame) {
  if (!frame) return E_POINTER;
  bool on = false;
  HRESULT hr = ReadSubFeatureSwitch(ticket, kWatermarkFrame, &on);
  if (FAILED(hr)) return hr;
  if (!on) {
    *frame = 0;
    return hr;
  }
  *frame = 1;
  CSysString type;
  hr = ticket.GetSubFeatureOption(kWatermarkFrame, kWatermarkFrameType, type.Out());
  if (FAILED(hr)) return hr;
  const LONG position = PositionInList(type.Text(), kFrameTypes);
  if (position == kNotInList) return E_FAIL;
  *frame = position + 1;
  return hr;
}

HRESULT ReadWatermarkFontStyle(CTicketDocument& ticket, LONG* fontStyle) {
  if (!fontStyle) return E_POINTER;
  CSysString style;
  const HRESULT hr = ticket.GetSubFeatureOption(kWatermarkFeature, kWatermarkFontStyle, style.Out());
  if (FAILED(hr)) return hr;
  const LONG position = PositionInList(style.Text(), kFontStyles);
  // An unknown style is not an error: the query's success code is returned with fontStyle
  // unchanged.
  if (position != kNotInList) *fontStyle = position;
  return hr;
}

HRESULT ReadWatermarkRemoval(CTicketDocument& ticket, bool* remove) {
  if (!remove) return E_POINTER;
  CSysString option;
  const HRESULT hr = ticket.GetFeatureOption(kWatermarkFeature, option.Out());
  if (SUCCEEDED(hr)) *remove = WideEquals(option.Text(), kRemoveOption);
  return hr;
}

HRESULT ReadWatermarkSettings(CTicketDocument& ticket, WatermarkSettings* settings) {
  if (!settings) return E_POINTER;
  CSysString option;
  HRESULT hr = ticket.GetFeatureOption(kWatermarkFeature, option.Out());
  if (FAILED(hr)) return hr;

  // Any option other than "ON", "REMOVE" included, gives enabled 0 and reads nothing else. The
  // other fields keep the caller's values.
  if (!WideEquals(option.Text(), kOnOption)) {
    settings->enabled = 0;
  } else {
    settings->enabled = 1;
    WatermarkSettings& s = *settings;
    hr = ReadWatermarkLayout(ticket, &s.positionX, &s.positionY, &s.angle, &s.text, &s.fontSize);
    if (SUCCEEDED(hr)) hr = ReadWatermarkPageFlags(ticket, &s.firstPageOnly, &s.repeat);
    if (SUCCEEDED(hr)) hr = ReadWatermarkColor(ticket, &s.color, &s.density, &s.colorMode);
    if (SUCCEEDED(hr)) hr = ReadWatermarkTransparency(ticket, &s.transparency);
    if (SUCCEEDED(hr)) hr = ReadWatermarkFrame(ticket, &s.frame);
    if (SUCCEEDED(hr)) hr = ReadWatermarkFontStyle(ticket, &s.fontStyle);
    // The font name is read last, into the record's own string.
    if (SUCCEEDED(hr)) hr = ticket.GetScoredPropertyValue(kWatermarkFontName, kWatermarkFontNameText,
                                                          s.fontName.Out());
    if (FAILED(hr)) return hr;
  }

  // The starting values come from the caller; whatever they were, the record
  // handed on must be one the watermark model understands.
  if (!InRange(settings->enabled, 0, 1) || !InRange(settings->colorMode, 0, 1) ||
      !InRange(settings->fontStyle, 0, 3)) {
    // The check runs in both branches. A starting colorMode or fontStyle out of range therefore
    // fails even a disabled watermark: fontStyle 4, for example, gives E_FAIL.
    return E_FAIL;
  }
  // hr holds a success code here, from the feature query or from the last step.
  return hr;
}
