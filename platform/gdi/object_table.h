#pragma once
// The table of live GDI objects. Handles are numbers handed out once and
// never reused, so a stale or made-up handle is recognised and refused
// instead of being followed.

#include <memory>

#include "platform/gdi/gdi.h"
#include "platform/gdi/realised_font.h"

// A font object: the request it was made from and the face realised for it.
struct CFontObject {
  LOGFONTW logFont;
  std::shared_ptr<const CRealisedFont> realised;
};

HDC AddDeviceContext();
// False when dc is not a live context.
bool RemoveDeviceContext(HDC dc);
bool IsDeviceContext(HDC dc);

HFONT AddFont(std::shared_ptr<const CFontObject> font);
// False when object is not a live font; a context that has it selected is
// left with no font.
bool RemoveFont(HGDIOBJ object);
// The font object behind a handle, or null when it is not a live font.
std::shared_ptr<const CFontObject> FindFont(HGDIOBJ object);

// Selects font into dc; previous receives the font it displaces (null when
// none). False when either handle is not a live object of its kind.
bool SelectFont(HDC dc, HGDIOBJ font, HGDIOBJ& previous);
// The font selected into dc, or null when dc is not a live context or has
// no font selected.
std::shared_ptr<const CFontObject> SelectedFont(HDC dc);
