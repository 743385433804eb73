/*
 * Decides what ticket each page is given. AdditionsFor finds the paper, orientation and filled
 * text that differ from the job's. TicketFor then drops whatever the document's or the page's own
 * ticket already states, and builds a ticket from the rest. The document's settings stay cached
 * until the document number changes.
 */
#include "host/cli/page_tickets.h"

#include "host/cli/tickets.h"

namespace {

void DropCarried(PageTicketAdditions& additions, const CarriedSettings& carried) {
  if (carried.paper) additions.paper.reset();
  if (carried.orientation) additions.orientation = nullptr;
  if (carried.text) additions.text.reset();
}

// Pages that add the same paper and orientation share one ticket. A page that adds only an
// orientation gets "/" followed by it as its key.
std::string SharingKey(const PageTicketAdditions& additions) {
  std::string key;
  if (additions.paper) {
    key += std::string(additions.paper->name) + " " + std::to_string(additions.paper->width) + "x" +
           std::to_string(additions.paper->height);
  }
  key += "/";
  if (additions.orientation) key += additions.orientation;
  return key;
}

}  // namespace

PageTicketAdditions CCommandPageTickets::AdditionsFor(const PageFacts& page) const {
  PageTicketAdditions additions;
  if (page.extent) {
    const PageFrame frame = FrameOfExtent(*page.extent);
    const PageFrame& job = plan_.jobFrame;
    const bool samePaper = frame.paper.width == job.paper.width && frame.paper.height == job.paper.height;
    // The size must match the job's first page exactly; any difference in width or height adds the
    // page's paper.
    if (plan_.paperFromPages && !samePaper) additions.paper = frame.paper;
    if (plan_.orientationFromPages && std::string_view(frame.orientation) != job.orientation) {
      additions.orientation = frame.orientation;
    }
  }
  if (plan_.text) {
    std::string text = plan_.values.Fill(*plan_.text, {page.page, page.document, page.pageInDocument});
    if (text != plan_.jobText) additions.text = std::move(text);
  }
  return additions;
}

const CarriedSettings& CCommandPageTickets::CarriedByDocument(const PageFacts& page) {
  if (document_ != page.document) {
    const TicketBytes ticket = page.documentTicket();
    carried_ = ticket ? SettingsCarriedBy(*ticket, "the print ticket of document " + std::to_string(page.document))
                      : CarriedSettings();
    document_ = page.document;
  }
  return carried_;
}

TicketBytes CCommandPageTickets::TicketFor(const PageFacts& page) {
  PageTicketAdditions additions = AdditionsFor(page);
  // Most pages add nothing, so this cheap check comes first, and the document's ticket is read
  // only when something is left to drop.
  if (!additions.Any()) return nullptr;
  DropCarried(additions, CarriedByDocument(page));
  if (!additions.Any()) return nullptr;
  if (const TicketBytes own = page.pageTicket()) {
    const std::string where = "the print ticket of page " + std::to_string(page.page);
    DropCarried(additions, SettingsCarriedBy(*own, where));
    return additions.Any() ? BuildPageTicket(*own, where, additions, plan_.dotsPerInch) : nullptr;
  }
  // A page with text, or with its own ticket, gets a new ticket every time. Only the remaining
  // pages share tickets through shared_.
  if (additions.text) return BuildPageTicket(*DefaultUserTicket(), "a page ticket", additions, plan_.dotsPerInch);
  TicketBytes& shared = shared_[SharingKey(additions)];
  if (!shared) shared = BuildPageTicket(*DefaultUserTicket(), "a page ticket", additions, plan_.dotsPerInch);
  return shared;
}
