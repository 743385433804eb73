#pragma once
// IUnknown: reference counting and interface discovery for every COM object.

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IUnknown {
 public:
  // Stores the object as the interface asked for, with a reference added;
  // null and E_NOINTERFACE when the object does not answer it.
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  // Objects are destroyed by their last Release, never through an interface.
  virtual ~IUnknown() = default;
};

// Interface identifiers are looked up by type so that templates such as
// CComPtr can query without naming the identifier.
template <typename T>
struct InterfaceId;

#define XPSWM_DECLARE_IID(Interface, iid) \
  template <>                             \
  struct InterfaceId<Interface> {         \
    static constexpr IID value = iid;     \
  }

XPSWM_DECLARE_IID(IUnknown, IID_IUnknown);

template <typename T>
constexpr const IID& IidOf() {
  return InterfaceId<T>::value;
}
