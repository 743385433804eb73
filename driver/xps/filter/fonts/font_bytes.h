#pragma once
// The bytes of a realised font as one standalone font file: the whole file
// for a single font, and for a member of a TrueType collection the member
// rebuilt on its own (the collection's other members and its shared header
// left behind).

#include <functional>

#include "platform/com/hresult.h"

// Reads font data as GetFontData does on a device context: table is the
// table's four tag bytes in file order read as a native DWORD, or 0 for the
// font file itself (for a collection member: from the member's own offset
// table on); offset is within that table; a null buffer asks for the size
// from offset to the table's end. Returns the number of bytes copied, or
// GDI_ERROR with the thread's last error set.
using FontDataReader = std::function<DWORD(DWORD table, DWORD offset, void* buffer, DWORD length)>;

// The font program as one file. *bytes comes from malloc and the caller
// frees it; on failure *bytes is null and *length 0. E_POINTER for a null
// out pointer; E_FAIL when the data is neither a single font nor a
// collection member, or when a member's directory does not describe a font
// this can write (no tables, more than 4 GiB); the last error as an HRESULT
// when a read fails or comes back short; E_OUTOFMEMORY.
HRESULT ReadFontBytes(const FontDataReader& read, BYTE** bytes, DWORD* length);
