#pragma once
// The size a fixed page declares for itself: the Width and Height of its
// FixedPage element, in page units (1/96 inch).

#include <optional>

#include "host/package/xps_package.h"

struct PageExtent {
  double width = 0;
  double height = 0;
};

// The extent of page, read from the start of its markup only. Nothing when
// the markup has no readable root, or either value is missing or not a
// positive number: the page then has no size of its own to go by.
std::optional<PageExtent> ReadPageExtent(const CXpsPackage& package, const PackagePart& page);
