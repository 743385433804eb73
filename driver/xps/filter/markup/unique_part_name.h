#pragma once
// MakeUniquePartName: names for the resource parts the filter adds to the
// package, made so that they never collide within one process, whatever the
// number of filters running in it.
//
// The name is "QX<base>_<kind code>_<seconds>_<ticks>_<counter>.xml": the
// seconds since 1 January 1970 (UTC) and the tick count, each printed as a
// signed 32-bit decimal, keep names of different processes apart; the
// counter, shared by every filter of the process and increased atomically,
// keeps names of one process apart even within one clock tick. The name goes
// to the consumer's GetNewEmptyPart as it stands.

#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"

// Indexes into the kind codes "FD", "FP", "PT", "RD", "GP"; the watermark's
// resource dictionary is the one kind named today.
inline constexpr int kPartNameKindResourceDictionary = 3;

// E_POINTER for a null out or base name; E_INVALIDARG for an empty base name
// or a kind outside 0..4; E_OUTOFMEMORY when the name cannot be built. The
// caller frees the name.
HRESULT MakeUniquePartName(LPCWSTR baseName, int kind, BSTR* name);

// Whether the last segment of partName (after its last "/") is a name
// MakeUniquePartName makes for baseName and kind: "QX<base>_<code>_" and
// three signed decimals joined by "_", then ".xml", exactly. This is how a
// part the filter added is told apart from a part of a package's own.
bool IsUniquePartName(std::u16string_view partName, std::u16string_view baseName, int kind);
