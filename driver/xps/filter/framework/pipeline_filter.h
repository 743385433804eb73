#pragma once
// CPipelineFilter: the filter's side of IPrintPipelineFilter that does not
// depend on what the filter does with the parts: holding the pipeline's
// objects and the print-ticket stack of the job, and telling the manager
// control, exactly once, that the filter has finished. StartOperation is left
// to the class that runs the parts.

#include <atomic>

#include "driver/xps/filter/framework/print_ticket_stack.h"
#include "driver/xps/filter/framework/unknown_base.h"
#include "platform/com/comptr.h"
#include "platform/pipeline/filter.h"

class CPipelineFilter : public CUnknownBase<IPrintPipelineFilter> {
 public:
  // Called once by the pipeline before StartOperation. Any null argument
  // gives E_POINTER, keeps the references held from an earlier call, and asks
  // the earlier manager control (if any) to shut the pipeline down.
  HRESULT InitializeFilter(IInterFilterCommunicator* communicator,
                           IPrintPipelinePropertyBag* propertyBag,
                           IPrintPipelineManagerControl* managerControl) override;
  // May arrive on any thread at any time: sends FilterFinished unless it was
  // sent already. The part loop sees the finished flag at its next part and
  // stops. Always S_OK.
  HRESULT ShutdownOperation() override;

 protected:
  CPipelineFilter() = default;
  // Sends FilterFinished if nobody has yet, then empties the print-ticket
  // stack, then releases the property bag, the manager control and the
  // communicator (the members' order gives this order).
  ~CPipelineFilter() override;

  // Sends FilterFinished when a manager control is held and it has not been
  // sent before. The flag is claimed atomically before the call, so the run's
  // end, ShutdownOperation and the destructor, racing on any threads, send it
  // exactly once between them.
  void SignalFinished();
  bool IsFinished() const { return finished_.load(); }
  // Asks the pipeline to end the job (no extended error information).
  void RequestShutdown(HRESULT reason);

  // Prepares the print-ticket stack for the run, before the first part:
  // loads the per-user default ticket that the property bag's
  // "PerUserPrintTicket" (an object answering IPrintReadStreamFactory) hands
  // out, with the bag's "PrinterName". E_PENDING without a property bag; the
  // first failing property read; E_INVALIDARG when the ticket property holds
  // no object; the failure of the factory or of SetUserTicket.
  HRESULT PrepareTicketStack();

  IInterFilterCommunicator* Communicator() const { return communicator_; }
  IPrintPipelinePropertyBag* PropertyBag() const { return propertyBag_; }
  CPrintTicketStack& TicketStack() { return ticketStack_; }

 private:
  CComPtr<IInterFilterCommunicator> communicator_;
  CComPtr<IPrintPipelineManagerControl> managerControl_;
  CComPtr<IPrintPipelinePropertyBag> propertyBag_;
  CPrintTicketStack ticketStack_;
  std::atomic<bool> finished_{false};
};
