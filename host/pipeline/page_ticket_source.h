#pragma once
// IPageTicketSource: what gives a page a print ticket of its own on its way
// to the filter, for settings that differ from page to page (the page's own
// paper, a text that names the page). The provider asks it about every page
// before handing the page out; a ticket it returns becomes the page's print
// ticket, as if the input had carried it, so the filter reads the page's
// settings from the page's effective ticket as it always does.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "host/package/page_extent.h"
#include "platform/com/types.h"

using TicketBytes = std::shared_ptr<const std::vector<BYTE>>;

// Where a page stands in the job, and how to learn more about it. The
// readers run on the job's thread, only when called, and may throw
// CHostError like any reading of the input.
struct PageFacts {
  unsigned page = 0;            // in the job, from 1
  unsigned document = 0;        // in the job, from 1
  unsigned pageInDocument = 0;  // from 1
  std::optional<PageExtent> extent;  // the page's declared size, when the source asked for it and it is readable
  std::function<TicketBytes()> documentTicket;  // the document's own ticket; null when it has none
  std::function<TicketBytes()> pageTicket;      // the page's own ticket; null when it has none
};

class IPageTicketSource {
 public:
  virtual ~IPageTicketSource() = default;
  // Whether TicketFor needs the page's extent: reading it costs a look at
  // the start of every page.
  virtual bool WantsPageExtent() const = 0;
  // The whole print ticket page is to carry, or null to leave the page as
  // it is. The same bytes (one shared block) may be returned for many
  // pages: they then share one ticket part.
  virtual TicketBytes TicketFor(const PageFacts& page) = 0;
};
