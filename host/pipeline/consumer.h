#pragma once
// CHostConsumer: takes the parts the filter sends and has the package
// writer write them, and creates the new parts the filter asks for.
// Only the host's own part objects can be sent (E_INVALIDARG otherwise), each
// through the call for its kind. After CloseSender nothing more is taken.

#include <memory>

#include "host/pipeline/job_context.h"
#include "platform/com/object.h"
#include "platform/pipeline/xps_parts.h"

class CHostConsumer final : public CPlatformObject<IXpsDocumentConsumer> {
 public:
  explicit CHostConsumer(std::shared_ptr<CJobContext> job);

  HRESULT SendXpsUnknown(IUnknown* part) override;
  HRESULT SendXpsDocument(IXpsDocument* document) override;
  HRESULT SendFixedDocumentSequence(IFixedDocumentSequence* sequence) override;
  HRESULT SendFixedDocument(IFixedDocument* document) override;
  HRESULT SendFixedPage(IFixedPage* page) override;
  HRESULT CloseSender() override;
  // uri is resolved against the package root ("QX_RD_1.xml" is
  // "/QX_RD_1.xml"). riid: IPartFont, IPartResourceDictionary, IPartImage,
  // IPartColorProfile, IPartPrintTicket or IPartThumbnail (E_NOINTERFACE
  // otherwise). E_INVALIDARG for a name that is not a part name,
  // HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS) for one in use.
  HRESULT GetNewEmptyPart(LPCWSTR uri, REFIID riid, void** part, IPrintWriteStream** stream) override;

 private:
  // Sends part, which must be of one of the kinds listed (none: any kind).
  HRESULT Send(IUnknown* part, std::initializer_list<PartKind> kinds);

  std::shared_ptr<CJobContext> job_;
};
