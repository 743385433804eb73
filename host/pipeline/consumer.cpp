/*
 * Receives the parts a filter sends back and passes each to the job's package writer, and creates
 * the empty parts a filter asks to write. Every send first maps the object to the job's part
 * record and checks its kind against the call used; page sends are counted. New parts are named by
 * resolving the filter's reference against the package root, registered with a content type from a
 * fixed table or from the image extension, and handed out as a resource object paired with a write
 * stream for its content. The sender-closed state recorded by CloseSender is shared through the
 * job.
 */
#include "host/pipeline/consumer.h"

#include <algorithm>

#include "host/package/ascii.h"
#include "host/package/part_name.h"
#include "host/pipeline/host_part.h"
#include "host/pipeline/resource_parts.h"
#include "host/pipeline/wide_text.h"
#include "host/pipeline/write_stream.h"
#include "platform/com/comptr.h"

namespace {

struct NewPartKind {
  const IID* iid;
  PartKind kind;
  std::string_view contentType;  // empty: from the extension, or set later by the filter
};

// Maps each interface a filter may ask GetNewEmptyPart for to the kind of part created and its
// fixed content type.
constexpr NewPartKind kNewPartKinds[] = {
    {&IID_IPartFont, PartKind::kFont, kFontContentType},
    {&IID_IPartResourceDictionary, PartKind::kResourceDictionary, kResourceDictionaryContentType},
    {&IID_IPartColorProfile, PartKind::kColorProfile, kColorProfileContentType},
    {&IID_IPartPrintTicket, PartKind::kPrintTicket, kPrintTicketContentType},
    {&IID_IPartImage, PartKind::kImage, {}},
    {&IID_IPartThumbnail, PartKind::kThumbnail, {}},
};

// The image formats XPS allows, by the extensions they usually carry.
std::string_view ImageContentTypeOf(std::string_view name) {
  // The extension is lowered first, so "Photo.PNG" gives "image/png".
  const std::string extension = LowerAscii(PartExtension(name));
  if (extension == "png") return "image/png";
  if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
  if (extension == "tif" || extension == "tiff") return "image/tiff";
  if (extension == "wdp" || extension == "jxr") return "image/vnd.ms-photo";
  // An unknown extension gives no content type.
  return {};
}

}  // namespace

CHostConsumer::CHostConsumer(std::shared_ptr<CJobContext> job) : job_(std::move(job)) {}

HRESULT CHostConsumer::Send(IUnknown* part, std::initializer_list<PartKind> kinds) {
  if (!part) return E_POINTER;
  // HostCall runs the body for the job, which turns a thrown error into the HRESULT returned.
  return HostCall(*job_, [&] {
    if (job_->IsSenderClosed()) ThrowUsageError(E_UNEXPECTED, "a part was sent after CloseSender");
    // RecordOf yields no record for an object that is not one of this job's parts, which is
    // refused here.
    std::shared_ptr<PartRecord> record = RecordOf(part);
    if (!record) ThrowUsageError(E_INVALIDARG, "the part sent is not a part of this job");
    // An empty kinds list, as SendXpsUnknown passes, accepts a part of any kind.
    if (kinds.size() > 0 && std::find(kinds.begin(), kinds.end(), record->kind) == kinds.end()) {
      ThrowUsageError(E_INVALIDARG, record->name + ": sent as a part of another kind");
    }
    job_->Writer().Send(*record);
    // Only fixed pages add to the job's page count.
    if (record->kind == PartKind::kFixedPage) job_->CountPage();
    return S_OK;
  });
}

HRESULT CHostConsumer::SendXpsUnknown(IUnknown* part) { return Send(part, {}); }

HRESULT CHostConsumer::SendXpsDocument(IXpsDocument* document) {
  return Send(document, {PartKind::kPackageRoot});
}

HRESULT CHostConsumer::SendFixedDocumentSequence(IFixedDocumentSequence* sequence) {
  return Send(sequence, {PartKind::kFixedDocumentSequence});
}

HRESULT CHostConsumer::SendFixedDocument(IFixedDocument* document) {
  return Send(document, {PartKind::kFixedDocument});
}

HRESULT CHostConsumer::SendFixedPage(IFixedPage* page) { return Send(page, {PartKind::kFixedPage}); }

// Only records the state; later sends and new parts are then refused with E_UNEXPECTED.
HRESULT CHostConsumer::CloseSender() {
  job_->RecordSenderClosed();
  return S_OK;
}

HRESULT CHostConsumer::GetNewEmptyPart(LPCWSTR uri, REFIID riid, void** part, IPrintWriteStream** stream) {
  // Both out values are cleared first, so a caller sees null on every failure.
  if (part) *part = nullptr;
  if (stream) *stream = nullptr;
  if (!uri || !part || !stream) return E_POINTER;
  const NewPartKind* kind = std::find_if(std::begin(kNewPartKinds), std::end(kNewPartKinds),
                                         [&](const NewPartKind& entry) { return IsEqualGUID(*entry.iid, riid); });
  // An interface outside the table is refused before the job is touched.
  if (kind == std::end(kNewPartKinds)) return E_NOINTERFACE;
  return HostCall(*job_, [&] {
    if (job_->IsSenderClosed()) ThrowUsageError(E_UNEXPECTED, "a part was created after CloseSender");
    const std::string reference = Utf8FromWide(uri);
    std::string problem;
    std::optional<std::string> name = ResolvePartReference("/", reference, &problem);
    if (!name) ThrowUsageError(E_INVALIDARG, "new part \"" + reference + "\" " + problem);
    // Images and thumbnails take their type from the name's extension; other kinds take it from
    // the table.
    const std::string_view contentType = kind->contentType.empty() ? ImageContentTypeOf(*name) : kind->contentType;
    std::shared_ptr<PartRecord> record = job_->Registry().CreateNew(*name, kind->kind, contentType);
    CComPtr<IUnknown> object;
    // Attach takes over the reference each creation returns.
    object.Attach(CreateResourceObject(job_, record));
    CComPtr<IPrintWriteStream> writer;
    writer.Attach(new CHostWriteStream(job_, record));
    const HRESULT hr = object->QueryInterface(riid, part);
    // The stream is handed over only when the part object is; otherwise the CComPtr destructors
    // release both.
    if (SUCCEEDED(hr)) *stream = writer.Detach();
    return hr;
  });
}
