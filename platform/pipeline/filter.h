#pragma once
// The filter's contract with the print pipeline: the filter interface it
// implements and the pipeline objects it is initialised with.

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

// Extended error information a filter may attach to a shutdown request.
class IImgErrorInfo : public IUnknown {
 public:
  virtual HRESULT GetDescription(BSTR* description) = 0;
};

// Gives the filter its neighbours: the reader answers IXpsDocumentProvider,
// the writer IXpsDocumentConsumer. The out values carry a reference.
class IInterFilterCommunicator : public IUnknown {
 public:
  virtual HRESULT RequestReader(void** reader) = 0;
  virtual HRESULT RequestWriter(void** writer) = 0;
};

// How a filter tells the pipeline that the job must stop, or that it is done.
class IPrintPipelineManagerControl : public IUnknown {
 public:
  // Asks the pipeline to end the job because of reason; errorInfo may be null.
  virtual HRESULT RequestShutdown(HRESULT reason, IImgErrorInfo* errorInfo) = 0;
  // The filter has finished; sent at most once per filter object.
  virtual HRESULT FilterFinished() = 0;
};

// The job's named properties. GetProperty fills a VARIANT the caller clears.
// Keys the filter reads:
//   "PerUserPrintTicket"  VT_UNKNOWN answering IPrintReadStreamFactory
//   "PrinterName"         VT_BSTR, non-empty
//   "UserSecurityToken"   VT_INT_PTR, the handle in byref
//   "PrinterHandle"       VT_INT_PTR, the handle in byref
//   "JobId"               VT_UI4, the spooler's identifier of the job
// and the key it writes:
//   kFilterFailureReason  VT_BSTR, see below
class IPrintPipelinePropertyBag : public IUnknown {
 public:
  virtual HRESULT AddProperty(LPCWSTR name, const VARIANT* value) = 0;
  virtual HRESULT GetProperty(LPCWSTR name, VARIANT* value) = 0;
  virtual BOOL DeleteProperty(LPCWSTR name) = 0;
};

// Why a filter failed its job, written by the filter into the property bag
// just before it ends a failed run (deleting the job or requesting a
// shutdown; a cancelled job has no reason). One line: the place (the name
// of the part being processed, or what the filter was doing), the HRESULT
// in hexadecimal with its meaning in parentheses, and the underlying reason
// where one is known, joined by ": ". The pipeline reads it once the run is
// over to tell the user; a later failure overwrites it.
inline constexpr LPCWSTR kFilterFailureReason = u"FilterFailureReason";

// What a filter module hands the pipeline. The pipeline calls InitializeFilter
// once, then StartOperation on a thread of the filter's own; ShutdownOperation
// may come from any thread at any time.
class IPrintPipelineFilter : public IUnknown {
 public:
  virtual HRESULT InitializeFilter(IInterFilterCommunicator* communicator,
                                   IPrintPipelinePropertyBag* propertyBag,
                                   IPrintPipelineManagerControl* managerControl) = 0;
  virtual HRESULT ShutdownOperation() = 0;
  virtual HRESULT StartOperation() = 0;
};

inline constexpr IID IID_IImgErrorInfo = {0x82344113, 0xa743, 0x40a4, {0xb5, 0xd7, 0x5e, 0xc5, 0x08, 0x3a, 0xe9, 0x8f}};
inline constexpr IID IID_IInterFilterCommunicator = {0x48d80e11, 0x9af0, 0x4f42, {0x80, 0x9c, 0xcc, 0xea, 0xdf, 0x3f, 0x99, 0xe5}};
inline constexpr IID IID_IPrintPipelineManagerControl = {0x43b06dd9, 0x63ed, 0x4a07, {0xae, 0xd4, 0xbc, 0x4a, 0x91, 0x92, 0x7c, 0x9a}};
inline constexpr IID IID_IPrintPipelinePropertyBag = {0x061abde9, 0x0bae, 0x4769, {0x92, 0xa7, 0x22, 0xeb, 0x0f, 0x9e, 0xdd, 0x26}};
inline constexpr IID IID_IPrintPipelineFilter = {0x941f65b8, 0x26f0, 0x47c4, {0x94, 0xc5, 0x69, 0x04, 0x21, 0x4b, 0x45, 0x87}};
XPSWM_DECLARE_IID(IImgErrorInfo, IID_IImgErrorInfo);
XPSWM_DECLARE_IID(IInterFilterCommunicator, IID_IInterFilterCommunicator);
XPSWM_DECLARE_IID(IPrintPipelineManagerControl, IID_IPrintPipelineManagerControl);
XPSWM_DECLARE_IID(IPrintPipelinePropertyBag, IID_IPrintPipelinePropertyBag);
XPSWM_DECLARE_IID(IPrintPipelineFilter, IID_IPrintPipelineFilter);
