#pragma once
// Writes the settings of the command's watermark options into a print
// ticket, for the job to use as its sequence's ticket.
//
// The ticket is edited as a document (libxml2), never pasted together, so
// any text comes out escaped. The keywords are written in the forms the
// device's driver uses and the filter reads: values behind "Ref" scored
// properties referring to a ParameterInit of the keyword's name, options
// by name, the font name and paper sizes as direct values.
//
// What an option family replaces: the watermark options replace every
// watermark keyword of the ticket at once (features and parameters), so no
// setting of an earlier watermark mixes with the new one; --paper replaces
// both paper-size blocks, --orientation and --resolution their own feature.
// --remove replaces the watermark keywords with the watermark feature's
// "REMOVE" option, which has the filter take out the marks it drew before;
// it needs no paper, so alone it writes nothing else.
// The filter draws a watermark only on a page whose paper, orientation and
// resolution it can read, so any of those the ticket lacks is written: the
// paper and orientation of the page frame given (the job's first page; A4
// portrait when the job gives none), and 600 dots per inch.
//
// A page ticket carries what one page needs beyond its job's ticket: its own
// paper and orientation, its own watermark text. It is the page's own
// ticket, if it has one, with those added.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/watermark_options.h"
#include "host/package/page_extent.h"
#include "platform/com/types.h"

// The paper a page is laid out on and which way it is turned.
struct PageFrame {
  PaperSizeEntry paper = *FindPaperSize("A4");
  const char* orientation = "Portrait";  // or "Landscape"
};

// The frame of a page of extent: turned when it is wider than tall, on the
// paper of the --paper table it matches to a tenth of a millimetre, else
// on paper of its own size ("Custom").
PageFrame FrameOfExtent(const PageExtent& extent);

// The settings a ticket states itself, so that nothing from elsewhere
// replaces them.
struct CarriedSettings {
  bool paper = false;        // both paper-size features
  bool orientation = false;  // the orientation feature
  bool text = false;         // the watermark text (its feature or its parameter)
  bool watermark = false;    // the watermark feature
};
// Throws CHostError (invalid input) naming where for a ticket that is not a
// Print Schema PrintTicket.
CarriedSettings SettingsCarriedBy(const std::vector<BYTE>& ticket, const std::string& where);

// What a page ticket adds; unset members are left to the job's ticket.
struct PageTicketAdditions {
  std::optional<PaperSizeEntry> paper;  // written at the job's resolution
  const char* orientation = nullptr;
  std::optional<std::string> text;

  bool Any() const { return paper || orientation || text; }
};

// The ticket base (the content of the part or file named where) with the
// settings of options written into it. Throws CHostError (invalid input)
// naming where when base is not a Print Schema PrintTicket, or binds the
// framework or a private namespace as its default namespace.
std::shared_ptr<const std::vector<BYTE>> BuildJobTicket(const std::vector<BYTE>& base, const std::string& where,
                                                        const WatermarkOptions& options,
                                                        const PageFrame& frame = PageFrame());

// The resolution the job's ticket is written with: the paper's dots of a
// page ticket must be in the same dots.
int JobResolution(const WatermarkOptions& options);

// base (a page's own ticket, named where, or an empty ticket) with
// additions written into it. Throws CHostError as BuildJobTicket does.
std::shared_ptr<const std::vector<BYTE>> BuildPageTicket(const std::vector<BYTE>& base, const std::string& where,
                                                         const PageTicketAdditions& additions, int dotsPerInch);
