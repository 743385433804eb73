#pragma once
// The device's private print-ticket keywords the filter reads, as bare local
// names (a ticket qualifies them with its devmode prefix), and the option
// names the readers compare with.

#include "platform/com/types.h"

// The watermark family. The feature itself selects "ON" or another option;
// the others are features nested in it, or features with a "Ref" scored
// property that refers to a parameter of the same name.
inline constexpr LPCWSTR kWatermarkFeature = u"PageQXdmWatermark";
inline constexpr LPCWSTR kWatermarkPositionX = u"PageQXdmWatermarkPositionX";
inline constexpr LPCWSTR kWatermarkPositionY = u"PageQXdmWatermarkPositionY";
inline constexpr LPCWSTR kWatermarkAngle = u"PageQXdmWatermarkAngle";
inline constexpr LPCWSTR kWatermarkText = u"PageQXdmWatermarkText";
inline constexpr LPCWSTR kWatermarkFontSize = u"PageQXdmWatermarkTextFontSizePoint";
inline constexpr LPCWSTR kWatermarkFirstPageOnly = u"PageQXdmWatermarkFirstPageOnly";
inline constexpr LPCWSTR kWatermarkRepeat = u"PageQXdmWatermarkRepeat";
inline constexpr LPCWSTR kWatermarkColor = u"PageQXdmWatermarkTextFontColor";
inline constexpr LPCWSTR kWatermarkColorR = u"PageQXdmWatermarkTextFontColorR";
inline constexpr LPCWSTR kWatermarkColorG = u"PageQXdmWatermarkTextFontColorG";
inline constexpr LPCWSTR kWatermarkColorB = u"PageQXdmWatermarkTextFontColorB";
inline constexpr LPCWSTR kWatermarkColorRCustom = u"PageQXdmWatermarkTextFontColorRCustom";
inline constexpr LPCWSTR kWatermarkColorGCustom = u"PageQXdmWatermarkTextFontColorGCustom";
inline constexpr LPCWSTR kWatermarkColorBCustom = u"PageQXdmWatermarkTextFontColorBCustom";
inline constexpr LPCWSTR kWatermarkDensity = u"PageQXdmWatermarkTextFontDensity";
inline constexpr LPCWSTR kWatermarkDensityPercent = u"PageQXdmWatermarkTextFontDensityPercent";
inline constexpr LPCWSTR kWatermarkDensityPercentCustom = u"PageQXdmWatermarkTextFontDensityPercentCustom";
inline constexpr LPCWSTR kWatermarkTransparent = u"PageQXdmWatermarkTransparent";
inline constexpr LPCWSTR kWatermarkTransparentPercent = u"PageQXdmWatermarkTransparentPercent";
inline constexpr LPCWSTR kWatermarkFrame = u"PageQXdmWatermarkTextFontBox";
inline constexpr LPCWSTR kWatermarkFrameType = u"PageQXdmWatermarkTextFontBoxType";
inline constexpr LPCWSTR kWatermarkFontStyle = u"PageQXdmWatermarkTextFontStyle";
inline constexpr LPCWSTR kWatermarkFontName = u"PageQXdmWatermarkTextFontName";
inline constexpr LPCWSTR kWatermarkFontNameText = u"PageQXdmWatermarkTextFontNameText";
// The scored property that holds (or refers to) a value.
inline constexpr LPCWSTR kRefProperty = u"Ref";

// Paper: the sheet the job is laid out on and the sheet the device prints on.
inline constexpr LPCWSTR kPaperSizeFeature = u"PageQXdmPaperSize";
inline constexpr LPCWSTR kOutputPaperSizeFeature = u"PageQXdmOutputPaperSize";
inline constexpr LPCWSTR kDeviceTicketNameProperty = u"QXDevicePrintTicketName";
inline constexpr LPCWSTR kUsePaperSizeOption = u"UsePaperSize";
inline constexpr LPCWSTR kPaperSizeTwiceOption = u"PaperSizeTwice";

inline constexpr LPCWSTR kOrientationFeature = u"PageQXdmPaperOrientation";
inline constexpr LPCWSTR kResolutionFeature = u"JobQXdmPrintQualityResolutionForFilter";

// Option names shared by several keywords.
inline constexpr LPCWSTR kOnOption = u"ON";
// The watermark feature's option that takes out the marks the filter drew
// on the job's pages before, and draws none.
inline constexpr LPCWSTR kRemoveOption = u"REMOVE";
inline constexpr LPCWSTR kCustomOption = u"Custom";
