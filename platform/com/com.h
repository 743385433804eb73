#pragma once
// Everything of the COM layer in one include.

#include "platform/com/bstr.h"
#include "platform/com/comptr.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/runtime.h"
#include "platform/com/stream.h"
#include "platform/com/types.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"
