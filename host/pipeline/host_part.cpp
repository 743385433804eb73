/*
 * Implements the part-interface methods shared by every kind of host part, and RecordOf, which
 * maps an object the filter hands back to its record. Reads go to the record: its name, its
 * in-memory content or else its input part, and its compression. Writes pass through BeginChange,
 * which refuses a part already sent and otherwise has the registry keep the record so the change
 * reaches the package writer. Methods that can throw run inside HostCall.
 */
#include "host/pipeline/host_part.h"

#include <new>

#include "host/package/font_obfuscation.h"
#include "host/pipeline/read_stream.h"
#include "host/pipeline/wide_text.h"

std::shared_ptr<PartRecord> RecordOf(IUnknown* object) {
  if (!object) return nullptr;
  void* answer = nullptr;
  // Any object that does not answer the host's private interface gives null, whatever else it
  // implements.
  if (FAILED(object->QueryInterface(IID_IHostPart, &answer)) || !answer) return nullptr;
  auto* part = static_cast<IHostPart*>(answer);
  std::shared_ptr<PartRecord> record = part->Record();
  // The reference QueryInterface added is dropped at once; the returned shared pointer keeps the
  // record alive on its own.
  part->Release();
  return record;
}

HRESULT CHostPartBase::GetUriOf(BSTR* uri) {
  if (!uri) return E_POINTER;
  *uri = AllocWideString(record_->name);
  // No HostCall is needed here: a failed allocation is the only outcome to report.
  return *uri ? S_OK : E_OUTOFMEMORY;
}

HRESULT CHostPartBase::GetStreamOf(IPrintReadStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  return HostCall(*job_, [&] {
    std::unique_ptr<CByteSource> source;
    // Content held in memory is read in preference to the input part; a part with neither is
    // refused with E_PENDING.
    if (record_->content) {
      source = std::make_unique<CMemorySource>(record_->content);
    } else if (record_->input) {
      source = job_->Package().OpenContent(*record_->input);
    } else {
      ThrowUsageError(E_PENDING, record_->name + ": the new part has no content yet");
    }
    // Font parts read as plain fonts, however the input stores them.
    if (!record_->content && record_->storedObfuscated) {
      std::optional<FontObfuscationKey> key = FontObfuscationKeyOf(record_->name);
      if (!key) ThrowInvalidInput(record_->name + ": an obfuscated font whose name carries no GUID");
      source = std::make_unique<CFontObfuscatingSource>(std::move(source), *key);
    }
    *stream = new CHostReadStream(job_, std::move(source));
    return S_OK;
  });
}

HRESULT CHostPartBase::GetCompressionOf(EXpsCompressionOptions* compression) {
  if (!compression) return E_POINTER;
  // Each ZipCompression value maps to an option; kMaximum is reported as Compression_Small.
  switch (record_->compression) {
    case ZipCompression::kStored: *compression = Compression_NotCompressed; break;
    case ZipCompression::kMaximum: *compression = Compression_Small; break;
    case ZipCompression::kFast: *compression = Compression_Fast; break;
    case ZipCompression::kNormal: *compression = Compression_Normal; break;
  }
  return S_OK;
}

HRESULT CHostPartBase::SetCompressionOf(EXpsCompressionOptions compression) {
  return HostCall(*job_, [&] {
    ZipCompression chosen = ZipCompression::kNormal;
    switch (compression) {
      case Compression_NotCompressed: chosen = ZipCompression::kStored; break;
      case Compression_Normal: chosen = ZipCompression::kNormal; break;
      case Compression_Small: chosen = ZipCompression::kMaximum; break;
      case Compression_Fast: chosen = ZipCompression::kFast; break;
      // An unknown option throws before BeginChange, so it never hands the record to the registry.
      default: ThrowUsageError(E_INVALIDARG, record_->name + ": unknown compression option");
    }
    BeginChange("its compression");
    // compressionChanged is set only on a real change; setting the current value still keeps the
    // record but leaves the flag clear.
    if (chosen != record_->compression) {
      record_->compression = chosen;
      record_->compressionChanged = true;
    }
    return S_OK;
  });
}

void CHostPartBase::BeginChange(const char* change) {
  if (record_->sent) {
    ThrowUsageError(E_UNEXPECTED, record_->name + ": " + change + " cannot change once the part has been sent");
  }
  job_->Registry().KeepChanged(record_);
}

HRESULT CHostPartBase::SetContentTypeOf(BSTR contentType, const char* kind) {
  return HostCall(*job_, [&] {
    const std::string text = Utf8FromWide(contentType);
    // The BSTR is converted first, so an empty string is refused with kind naming the part, for
    // example "an empty font content type".
    if (text.empty()) ThrowUsageError(E_INVALIDARG, record_->name + ": an empty " + kind + " content type");
    BeginChange("its content type");
    record_->contentType = text;
    return S_OK;
  });
}
