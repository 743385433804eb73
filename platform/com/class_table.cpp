// CoCreateInstance over the platform's registered classes.

#include <iterator>

#include "platform/com/runtime.h"
#include "platform/xml/classes.h"

namespace {

// Searched in order, and the first matching class identifier is used.
constexpr ClassRegistration kClasses[] = {
    {&CLSID_DOMDocument60, &CreateDOMDocument60},
    {&CLSID_SAXXMLReader60, &CreateSAXXMLReader60},
};

}  // namespace

// The output is checked before anything else, and aggregation is refused before the apartment
// check.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (!CoIsThreadInitialized()) return CO_E_NOTINITIALIZED;
  for (const ClassRegistration& entry : kClasses) {
    if (IsEqualGUID(*entry.clsid, clsid)) return entry.create(riid, object);
  }
  return REGDB_E_CLASSNOTREG;
}
