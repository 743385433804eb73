#pragma once
// The table of scripts behind the script numbers of SCRIPT_ANALYSIS: number
// 0 is SCRIPT_UNDEFINED, and every script of the Unicode character database
// has a number of its own, in the order its first character appears in the
// code space (so the numbers stay the same between runs).

#include <hb.h>

#include <vector>

#include "platform/uniscribe/usp.h"

struct ScriptEntry {
  hb_script_t script;  // HB_SCRIPT_INVALID for SCRIPT_UNDEFINED
  SCRIPT_PROPERTIES properties;
};

const std::vector<ScriptEntry>& ScriptTable();

// The number of a script of the table.
WORD ScriptNumber(hb_script_t script);

// Scripts shared by others or of no script at all: common characters,
// inherited marks and unassigned code points.
bool IsSharedScript(hb_script_t script);
