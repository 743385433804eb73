/*
 * Implements the document-structure part objects by reading and editing relationships on their
 * part records through the job's registry. Each method first checks its out pointer, then runs its
 * work inside HostCall, so a thrown CHostError becomes the returned HRESULT and is recorded in the
 * job. Each lookup or edit of a relationship first has the registry load the record's links. Edits
 * to a sequence, document or page go through BeginChange, which refuses a part already sent.
 * Objects the filter hands back are mapped to records with RecordOf, and one that is not a host
 * part is refused as foreign.
 */
#include "host/pipeline/fixed_parts.h"

#include <new>

#include "host/package/part_limits.h"
#include "host/package/part_links.h"
#include "host/package/part_name.h"
#include "host/pipeline/part_iterator.h"
#include "host/pipeline/resource_parts.h"
#include "host/pipeline/wide_text.h"
#include "host/pipeline/write_stream.h"

namespace {

// Raises a usage error with E_INVALIDARG; with where "/Pages/1.fpage" and what "the resource", the
// message reads "/Pages/1.fpage: the resource is not a part of this job".
[[noreturn]] void ThrowForeignPart(const std::string& where, const char* what) {
  ThrowUsageError(E_INVALIDARG, where + ": " + what + " is not a part of this job");
}

}  // namespace

CHostXpsDocument::CHostXpsDocument(std::shared_ptr<CJobContext> job, std::shared_ptr<PartRecord> root)
    : job_(std::move(job)), root_(std::move(root)) {}

HRESULT CHostXpsDocument::GetThumbnail(IPartThumbnail** thumbnail) {
  // The out pointer is nulled before any lookup, so it is defined on every failure and on not
  // found.
  if (!thumbnail) return E_POINTER;
  *thumbnail = nullptr;
  return HostCall(*job_, [&] {
    job_->Registry().LoadLinks(*root_);
    PartLink* link = FindLink(*root_, kThumbnailType);
    // An external link has no part in this package to wrap, so it answers not found just as a
    // missing link does.
    if (!link || !link->IsInternal()) return kHrNotFound;
    *thumbnail = new CHostThumbnailPart(job_, job_->Registry().Target(*link));
    return S_OK;
  });
}

HRESULT CHostXpsDocument::SetThumbnail(IPartThumbnail* thumbnail) {
  if (!thumbnail) return E_POINTER;
  return HostCall(*job_, [&] {
    std::shared_ptr<PartRecord> record = RecordOf(thumbnail);
    // A record of a document-structure kind is refused in the same words as an object that is not
    // the host's at all.
    if (!record || IsDocumentStructure(record->kind)) ThrowForeignPart("the package", "the thumbnail");
    // The package object does not derive from CHostPartBase, so it checks the sent flag itself
    // instead of calling BeginChange, and the root record is not passed to the registry's
    // KeepChanged here.
    if (root_->sent) ThrowUsageError(E_UNEXPECTED, "the package thumbnail cannot change once the package was sent");
    // The global-scope qualifier reaches the free function that the member SetThumbnail would
    // otherwise hide.
    job_->Registry().LoadLinks(*root_);
    ::SetThumbnail(*root_, *record);
    return S_OK;
  });
}

// Shared by the sequence, document and page objects; this-> is needed because job_ and record_
// live in a dependent base class.
template <typename Interface>
HRESULT CHostTicketedPart<Interface>::GetPrintTicket(IPartPrintTicket** ticket) {
  if (!ticket) return E_POINTER;
  *ticket = nullptr;
  return HostCall(*this->job_, [&] {
    this->job_->Registry().LoadLinks(*this->record_);
    PartLink* link = FindLink(*this->record_, kPrintTicketType);
    if (!link || !link->IsInternal()) return kHrNotFound;
    std::shared_ptr<PartRecord> target = this->job_->Registry().Target(*link);
    // The filter reads a ticket whole, and merges it more than once.
    if (const PackagePart* input = target->input; input && !target->content) {
      // The size ceiling applies only to a ticket still read from the input; a ticket whose
      // content is already held in memory is handed out unchecked.
      CheckSizeCeiling(this->job_->Package().Name() + ": " + input->name, input->size, kMaxTicketSize,
                       "a print ticket");
    }
    *ticket = new CHostPrintTicketPart(this->job_, std::move(target));
    return S_OK;
  });
}

template <typename Interface>
HRESULT CHostTicketedPart<Interface>::SetPrintTicket(IPartPrintTicket* ticket) {
  if (!ticket) return E_POINTER;
  return HostCall(*this->job_, [&] {
    std::shared_ptr<PartRecord> record = RecordOf(ticket);
    // Only a host record of print-ticket kind is accepted; any other part, or a foreign object, is
    // refused as foreign.
    if (!record || record->kind != PartKind::kPrintTicket) ThrowForeignPart(this->record_->name, "the print ticket");
    // BeginChange precedes loading the links, so a sent part is refused before anything is read.
    this->BeginChange("its print ticket");
    this->job_->Registry().LoadLinks(*this->record_);
    ::SetPrintTicket(*this->record_, *record, this->job_->Package().Flavour());
    return S_OK;
  });
}

// Explicit instantiations for the three ticketed interfaces, since the member definitions exist
// only in this file; any other Interface would fail to link.
template class CHostTicketedPart<IFixedDocumentSequence>;
template class CHostTicketedPart<IFixedDocument>;
template class CHostTicketedPart<IFixedPage>;

HRESULT CHostFixedPage::GetPagePart(LPCWSTR uri, IUnknown** part) {
  if (!uri || !part) return E_POINTER;
  *part = nullptr;
  return HostCall(*job_, [&] {
    std::string problem;
    // The URI is resolved against the page's own name; on failure problem holds the reason, which
    // follows the quoted URI in the refusal.
    std::optional<std::string> name = ResolvePartReference(record_->name, Utf8FromWide(uri), &problem);
    if (!name) ThrowUsageError(E_INVALIDARG, record_->name + ": resource \"" + Utf8FromWide(uri) + "\" " + problem);
    job_->Registry().LoadLinks(*record_);
    // A name the page does not list as a required resource gives not found rather than an error.
    std::shared_ptr<PartRecord> resource = FindRequiredResource(job_->Registry(), *record_, *name);
    if (!resource) return kHrNotFound;
    *part = CreateResourceObject(job_, resource);
    return S_OK;
  });
}

HRESULT CHostFixedPage::GetWriteStream(IPrintWriteStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  return HostCall(*job_, [&] {
    // BeginChange comes first, so a sent page is refused as sent rather than for an open stream;
    // the record's writing flag then refuses a second stream.
    BeginChange("its markup");
    if (record_->writing) ThrowUsageError(E_UNEXPECTED, record_->name + ": a write stream is already open");
    *stream = new CHostWriteStream(job_, record_);
    return S_OK;
  });
}

HRESULT CHostFixedPage::SetPagePart(IUnknown* part) {
  if (!part) return E_POINTER;
  return HostCall(*job_, [&] {
    std::shared_ptr<PartRecord> resource = RecordOf(part);
    if (!resource) ThrowForeignPart(record_->name, "the resource");
    // Structure parts, print tickets and the package root are the kinds a page may not require;
    // any other host part is accepted.
    if (IsDocumentStructure(resource->kind) || resource->kind == PartKind::kPrintTicket ||
        resource->kind == PartKind::kPackageRoot) {
      ThrowUsageError(E_INVALIDARG, record_->name + ": " + resource->name + " cannot be a page resource");
    }
    BeginChange("its resources");
    job_->Registry().LoadLinks(*record_);
    AddRequiredResource(*record_, *resource, job_->Package().Flavour());
    return S_OK;
  });
}

HRESULT CHostFixedPage::DeleteResource(LPCWSTR uri) {
  if (!uri) return E_POINTER;
  return HostCall(*job_, [&] {
    std::string problem;
    std::optional<std::string> name = ResolvePartReference(record_->name, Utf8FromWide(uri), &problem);
    if (!name) ThrowUsageError(E_INVALIDARG, record_->name + ": resource \"" + Utf8FromWide(uri) + "\" " + problem);
    // BeginChange precedes the lookup, so on a sent page even a name it does not require is
    // refused with E_UNEXPECTED rather than not found.
    BeginChange("its resources");
    job_->Registry().LoadLinks(*record_);
    return RemoveRequiredResource(job_->Registry(), *record_, *name) ? S_OK : kHrNotFound;
  });
}

HRESULT CHostFixedPage::GetXpsPartIterator(IXpsPartIterator** iterator) {
  if (!iterator) return E_POINTER;
  *iterator = nullptr;
  return HostCall(*job_, [&] {
    job_->Registry().LoadLinks(*record_);
    *iterator = new CHostPartIterator(job_, RequiredResources(job_->Registry(), *record_));
    return S_OK;
  });
}
