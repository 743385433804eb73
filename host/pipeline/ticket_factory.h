#pragma once
// CHostTicketFactory: the per-user default print ticket, behind the
// "PerUserPrintTicket" property. Each GetStream hands out a new stream over
// the ticket from its start.

#include <memory>
#include <vector>

#include "host/pipeline/job_context.h"
#include "platform/com/object.h"
#include "platform/pipeline/streams.h"

class CHostTicketFactory final : public CPlatformObject<IPrintReadStreamFactory> {
 public:
  CHostTicketFactory(std::shared_ptr<CJobContext> job, std::shared_ptr<const std::vector<BYTE>> ticket)
      : job_(std::move(job)), ticket_(std::move(ticket)) {}

  HRESULT GetStream(IPrintReadStream** stream) override;

 private:
  std::shared_ptr<CJobContext> job_;
  std::shared_ptr<const std::vector<BYTE>> ticket_;
};
