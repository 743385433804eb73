#pragma once
// GDI and USER font services on a display context, over fontconfig (which
// fonts exist, and which one a request realises) and FreeType (what a
// realised font holds).
//
// The fonts are those of the fontconfig configuration named by
// FONTCONFIG_FILE (the system's fonts.conf when unset), loaded into a
// configuration of this layer's own: the process-wide "current"
// configuration is never read nor replaced, and when the file cannot be
// loaded every font call fails rather than fall back to the machine's fonts.
// The font list, the faces requests realise as and the opened faces are
// kept while the configuration lasts; it is loaded again when
// FONTCONFIG_FILE or its files change (platform/gdi/font_catalogue.h).
//
// Only TrueType and OpenType (sfnt) fonts are realised. Every function may
// be called from any thread; one context is meant for one thread at a time,
// as on the platform this stands in for. Failures set the thread's last
// error (platform/kernel/kernel.h).

#include "platform/com/types.h"

struct HDC__;
struct HFONT__;
using HDC = HDC__*;
using HFONT = HFONT__*;
using HGDIOBJ = void*;
using LPARAM = LONG_PTR;

// Device capabilities.
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

inline constexpr int LF_FACESIZE = 32;
inline constexpr int LF_FULLFACESIZE = 64;

inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;

inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE OUT_DEFAULT_PRECIS = 0;
inline constexpr BYTE OUT_TT_ONLY_PRECIS = 7;
inline constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
inline constexpr BYTE CLEARTYPE_QUALITY = 5;

// lfPitchAndFamily: pitch in the low bits, family in the high nibble.
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;
inline constexpr BYTE FF_SWISS = 0x20;

// tmPitchAndFamily: note that TMPF_FIXED_PITCH set means a variable pitch.
inline constexpr BYTE TMPF_FIXED_PITCH = 0x01;
inline constexpr BYTE TMPF_VECTOR = 0x02;
inline constexpr BYTE TMPF_TRUETYPE = 0x04;

// NEWTEXTMETRICW::ntmFlags: the style bits, as in the OS/2 fsSelection.
inline constexpr DWORD NTM_ITALIC = 0x01;
inline constexpr DWORD NTM_BOLD = 0x20;
inline constexpr DWORD NTM_REGULAR = 0x40;

// Font types passed to an enumeration callback.
inline constexpr DWORD RASTER_FONTTYPE = 0x1;
inline constexpr DWORD TRUETYPE_FONTTYPE = 0x4;

inline constexpr UINT SPI_GETICONTITLELOGFONT = 0x001F;

struct POINT {
  LONG x;
  LONG y;
};

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

// Widths of one glyph: A the space before the ink, B the ink, C the space
// after it; A + B + C is the advance.
struct ABC {
  int abcA;
  UINT abcB;
  int abcC;
};

struct LOGFONTW {
  LONG lfHeight;  // < 0: em height in pixels; > 0: cell height; 0: default
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;  // 0 (don't care) or 1-1000
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];  // at most 31 characters and the terminator
};

struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

// What an enumeration reports of a face besides its TEXTMETRICW part. An
// enumeration callback receives a pointer to the TEXTMETRICW base and may
// static_cast it to this type.
struct NEWTEXTMETRICW : TEXTMETRICW {
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
};

// What an enumeration reports of a face's names. An enumeration callback
// receives a pointer to elfLogFont and may reinterpret_cast it to this type.
struct ENUMLOGFONTEXW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE];
  WCHAR elfStyle[LF_FACESIZE];
  WCHAR elfScript[LF_FACESIZE];
};

struct PANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
};

// Outline metrics of the selected font. The otmp* members hold byte offsets
// from the start of the structure to terminated UTF-16 strings stored after
// the fixed part (an offset dressed as a pointer, as the platform does).
struct OUTLINETEXTMETRICW {
  UINT otmSize;
  TEXTMETRICW otmTextMetrics;
  BYTE otmFiller;
  PANOSE otmPanoseNumber;
  UINT otmfsSelection;  // OS/2 fsSelection
  UINT otmfsType;       // OS/2 fsType: the embedding licence
  int otmsCharSlopeRise;
  int otmsCharSlopeRun;
  int otmItalicAngle;  // tenths of a degree
  UINT otmEMSquare;
  int otmAscent;
  int otmDescent;
  UINT otmLineGap;
  UINT otmsCapEmHeight;
  UINT otmsXHeight;
  RECT otmrcFontBox;
  int otmMacAscent;
  int otmMacDescent;
  UINT otmMacLineGap;
  UINT otmusMinimumPPEM;
  POINT otmptSubscriptSize;
  POINT otmptSubscriptOffset;
  POINT otmptSuperscriptSize;
  POINT otmptSuperscriptOffset;
  UINT otmsStrikeoutSize;
  int otmsStrikeoutPosition;
  int otmsUnderscoreSize;
  int otmsUnderscorePosition;
  char* otmpFamilyName;
  char* otmpFaceName;  // the face name the font was realised under
  char* otmpStyleName;
  char* otmpFullName;
};

struct DEVMODEW;

// A display context: driver "DISPLAY" (any case), no device, output or mode
// (a mode is ignored: the display has one). Any other driver fails with
// ERROR_INVALID_PRINTER_NAME. A new context has no font selected.
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* mode);
BOOL DeleteDC(HDC dc);

// LOGPIXELSX and LOGPIXELSY are 96; other capabilities are 0.
int GetDeviceCaps(HDC dc, int index);

// Creates a font realised for the request: the installed face that
// fontconfig matches best to the face name, weight (lfWeight, 0 meaning 400)
// and italic (lfItalic); a face name that is not installed is replaced by
// fontconfig's substitute. lfHeight gives the size (0 means 16 pixels);
// fails with ERROR_INVALID_PARAMETER for a face name without a terminator
// within LF_FACESIZE or a size beyond 65535 pixels, and ERROR_FILE_NOT_FOUND
// when no TrueType or OpenType font can be realised.
HFONT CreateFontIndirectW(const LOGFONTW* logFont);

// Selects a font into a context and returns the font it displaces, or null
// when the context had none. Null with ERROR_INVALID_HANDLE for a context or
// font that does not exist.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

// Deletes a font. A context that has it selected is left with no font.
BOOL DeleteObject(HGDIOBJ object);

using FONTENUMPROCW = int (*)(const LOGFONTW* logFont, const TEXTMETRICW* metrics, DWORD fontType,
                              LPARAM parameter);

// Calls back once for every face of the family named by lfFaceName
// (compared without regard to case), or, for an empty name, once for every
// family, in the order in which fontconfig prefers them for a text in the
// thread's language (SetThreadTextLanguage; when none is set, the process
// locale's as fontconfig reads it: FC_LANG, LC_ALL, LC_CTYPE, LANG). That
// order is fontconfig's sort of every face for a request of that language
// alone: faces whose languages include it first, then those of the same
// language in another region, then the rest, each group in the order the
// configuration's preferences give; a family is placed where its first face
// is. So a search through the families for one that covers a text meets
// the regional variant of the document's language first.
// Only faces that can be realised are reported: TrueType and OpenType faces
// with outlines (colour-bitmap faces, such as emoji fonts, and other bitmap
// or non-sfnt faces are left out, since no request can realise them).
// Every face is reported once, with lfCharSet DEFAULT_CHARSET: fonts are
// Unicode fonts, so no entry is made per character set, and the request's
// lfCharSet and lfPitchAndFamily do not filter. An entry carries the
// family name, weight, italic and pitch in its ENUMLOGFONTEXW, full and
// style names, and in its NEWTEXTMETRICW the weight, italic, pitch and
// ntmFlags (NTM_BOLD for a weight of 600 or more, NTM_ITALIC for an italic
// or oblique face, NTM_REGULAR for neither); size metrics are 0, since an
// enumeration reports faces, not sizes. fontType is TRUETYPE_FONTTYPE.
// Families whose name has 32 characters or more cannot be
// named in a LOGFONTW and are not reported.
// The enumeration stops when the callback returns 0; the result is the last
// value the callback returned (1 when it was never called). Fails with 0
// and ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER (null logFont or
// callback, face name without terminator), ERROR_INVALID_FLAGS (flags not 0)
// or ERROR_FILE_NOT_FOUND (no font configuration).
int EnumFontFamiliesExW(HDC dc, const LOGFONTW* logFont, FONTENUMPROCW callback, LPARAM parameter,
                        DWORD flags);

// This layer's own addition, for the platform has no way to say in which
// language a text is: sets the language of the text the calling thread's
// fonts are chosen for, as xml:lang gives it ("zh-CN", "zh-Hant-HK"); null
// or empty sets none. It orders the enumeration of every family (see
// EnumFontFamiliesExW) on this thread until set again. Fails with
// ERROR_INVALID_PARAMETER for a tag whose language is not two or three
// letters, that holds anything but ASCII letters, digits, "-" and "_" (a
// locale's ".encoding" and "@modifier" are ignored) or that is longer than
// 64 characters; the setting is then unchanged.
BOOL SetThreadTextLanguage(LPCWSTR language);

// With a null structure: the size the whole structure needs (the fixed part
// and its strings). Otherwise copies at most size bytes of it and returns the
// number copied. 0 with ERROR_INVALID_HANDLE when the context does not exist
// or has no font selected.
UINT GetOutlineTextMetricsW(HDC dc, UINT size, OUTLINETEXTMETRICW* metrics);

// SPI_GETICONTITLELOGFONT only, with uiParam the size of a LOGFONTW and
// pvParam the LOGFONTW to fill; the update flags are ignored. The font is 9
// points (lfHeight -12 at 96 pixels an inch), weight 400, upright,
// DEFAULT_CHARSET, VARIABLE_PITCH | FF_SWISS, CLEARTYPE_QUALITY. Its face is
// the platform's default user-interface face, the family fontconfig matches
// to "sans-serif", unless the environment variable XPSWM_ICON_TITLE_FONT
// names a face (read at every call; empty means unset). Fails with
// ERROR_INVALID_PARAMETER for another action, a wrong size or a null
// structure, or a setting of 32 characters or more; with
// ERROR_FILE_NOT_FOUND when no default face can be found.
BOOL SystemParametersInfoW(UINT action, UINT uiParam, void* pvParam, UINT winIni);
