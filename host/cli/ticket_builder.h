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
// resolution it can read, so any of those the ticket lacks is written with
// its default (A4, portrait, 600 dots per inch).

#include <memory>
#include <string>
#include <vector>

#include "host/cli/watermark_options.h"
#include "platform/com/types.h"

// The ticket base (the content of the part or file named where) with the
// settings of options written into it. Throws CHostError (invalid input)
// naming where when base is not a Print Schema PrintTicket, or binds the
// framework or a private namespace as its default namespace.
std::shared_ptr<const std::vector<BYTE>> BuildJobTicket(const std::vector<BYTE>& base, const std::string& where,
                                                        const WatermarkOptions& options);
