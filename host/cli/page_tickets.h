#pragma once
// The page tickets the command gives: a page whose own size or turn differs
// from the job's first page gets its paper and orientation, when neither
// the options nor the tickets say what they are; a page whose filled text
// differs from the job's gets its text. Tickets of the input's documents
// and pages keep what they state: nothing of theirs is replaced.
//
// A job whose pages all match its first page, with a text that is the same
// on every page, gives no page any ticket.

#include <map>
#include <optional>
#include <string>

#include "host/cli/text_fields.h"
#include "host/cli/ticket_builder.h"
#include "host/pipeline/page_ticket_source.h"

struct PageTicketPlan {
  bool paperFromPages = false;        // the job's paper comes from its pages
  bool orientationFromPages = false;  // and so does the orientation
  PageFrame jobFrame;                 // what the job's ticket says of both
  int dotsPerInch = 600;              // the job's resolution
  std::optional<CTextTemplate> text;  // set when the text varies by page
  CFieldValues values;
  std::string jobText;  // the text as the job's ticket holds it (filled for the first page)

  // Whether any page may need a ticket.
  bool Needed() const { return paperFromPages || orientationFromPages || text; }
};

class CCommandPageTickets final : public IPageTicketSource {
 public:
  explicit CCommandPageTickets(PageTicketPlan plan) : plan_(std::move(plan)) {}

  bool WantsPageExtent() const override { return plan_.paperFromPages || plan_.orientationFromPages; }
  TicketBytes TicketFor(const PageFacts& page) override;

 private:
  PageTicketAdditions AdditionsFor(const PageFacts& page) const;
  const CarriedSettings& CarriedByDocument(const PageFacts& page);

  PageTicketPlan plan_;
  unsigned document_ = 0;  // the document carried_ describes
  CarriedSettings carried_;
  // Tickets of pages without one of their own, by what they add: pages of
  // one size share one ticket part. Text tickets are not kept (one a page).
  std::map<std::string, TicketBytes> shared_;
};
