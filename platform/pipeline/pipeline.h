#pragma once
// Every pipeline interface in one include.

#include "platform/pipeline/filter.h"
#include "platform/pipeline/streams.h"
#include "platform/pipeline/xps_parts.h"
