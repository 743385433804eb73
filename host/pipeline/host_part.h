#pragma once
// The host's part objects: what the filter receives for each part of the
// job (from the provider, from a page, from GetNewEmptyPart) and hands back
// when it sends a part or attaches a resource.
//
// CHostPart<I> implements the part interface I (which derives from
// IPartBase) over the part's record, and also answers IHostPart, the host's
// private interface by which it recognises its own objects handed back to
// it. Objects start with one reference, the creator's; any thread may add
// and release references, everything else runs on the job's thread.

#include <memory>

#include "host/package/part_record.h"
#include "host/pipeline/job_context.h"
#include "platform/com/object.h"
#include "platform/pipeline/xps_parts.h"

class IHostPart : public IUnknown {
 public:
  virtual const std::shared_ptr<PartRecord>& Record() const = 0;
};
inline constexpr IID IID_IHostPart = {0x3f6c2a91, 0x7d4e, 0x4b1a, {0x9c, 0x52, 0xe8, 0x1f, 0x0a, 0x6d, 0x3b, 0x47}};
XPSWM_DECLARE_IID(IHostPart, IID_IHostPart);

// The record behind an object the filter hands back, or null when the
// object is not one of the host's parts.
std::shared_ptr<PartRecord> RecordOf(IUnknown* object);

// An object of the host that answers IHostPart beside its own interface
// chain, with the chain's one reference count for both.
template <typename Interface>
class CHostObject : public CPlatformObject<Interface>, public IHostPart {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    return CPlatformObject<Interface>::QueryInterface(riid, object);
  }
  ULONG AddRef() override { return CPlatformObject<Interface>::AddRef(); }
  ULONG Release() override { return CPlatformObject<Interface>::Release(); }

 protected:
  void* InterfaceFor(REFIID riid) override {
    if (IsEqualGUID(riid, IID_IHostPart)) return static_cast<IHostPart*>(this);
    return CPlatformObject<Interface>::InterfaceFor(riid);
  }
};

// IPartBase over a record, for every kind of part.
class CHostPartBase {
 protected:
  CHostPartBase(std::shared_ptr<CJobContext> job, std::shared_ptr<PartRecord> record)
      : job_(std::move(job)), record_(std::move(record)) {}
  ~CHostPartBase() = default;

  HRESULT GetUriOf(BSTR* uri);
  HRESULT GetStreamOf(IPrintReadStream** stream);
  HRESULT GetCompressionOf(EXpsCompressionOptions* compression);
  HRESULT SetCompressionOf(EXpsCompressionOptions compression);
  // The content type a resource part is written with; kind names the part
  // in the refusal of an empty type.
  HRESULT SetContentTypeOf(BSTR contentType, const char* kind);

  // Called before every change to the part. Throws CHostError (usage,
  // E_UNEXPECTED) once the part has been sent: what the output holds can no
  // longer change. Otherwise the registry keeps the changed record until
  // it is written, whoever still holds it.
  void BeginChange(const char* change);

  std::shared_ptr<CJobContext> job_;
  std::shared_ptr<PartRecord> record_;
};

template <typename Interface>
class CHostPart : public CHostObject<Interface>, protected CHostPartBase {
 public:
  CHostPart(std::shared_ptr<CJobContext> job, std::shared_ptr<PartRecord> record)
      : CHostPartBase(std::move(job), std::move(record)) {}

  HRESULT GetUri(BSTR* uri) override { return GetUriOf(uri); }
  HRESULT GetStream(IPrintReadStream** stream) override { return GetStreamOf(stream); }
  HRESULT GetPartCompression(EXpsCompressionOptions* compression) override { return GetCompressionOf(compression); }
  HRESULT SetPartCompression(EXpsCompressionOptions compression) override { return SetCompressionOf(compression); }

  const std::shared_ptr<PartRecord>& Record() const override { return record_; }

 protected:
  ~CHostPart() override = default;
  bool Answers(REFIID riid) const override {
    return IsEqualGUID(riid, IID_IPartBase) || CHostObject<Interface>::Answers(riid);
  }
};
