#pragma once
// What the command learns of a job before it runs it, to write the job's
// ticket: the size of its first page and how many pages it has. Each is
// read only when asked for; the pages' markup is not read beyond the first
// page's start tag.

#include <optional>
#include <string>

#include "host/package/page_extent.h"

struct JobOutline {
  std::optional<PageExtent> firstPage;  // unset when not asked for, absent or unreadable
  unsigned pages = 0;                   // 0 when not asked for
};

// The package at packagePath, named packageName in messages. Throws
// CHostError (invalid input) for a package whose structure cannot be read.
JobOutline ReadJobOutline(const std::string& packagePath, const std::string& packageName, bool firstPage,
                          bool pageCount);
