#pragma once
// The print tickets the command hands to the job: the built-in per-user
// default and tickets read from files.

#include <memory>
#include <string>
#include <vector>

#include "platform/com/types.h"

// A minimal valid print ticket: the Print Schema root with the usual
// namespaces and no settings, so every setting comes from the job.
std::shared_ptr<const std::vector<BYTE>> DefaultUserTicket();

// The content of the ticket file at path. Throws CHostError (invalid input)
// naming the file when it cannot be read, is not well-formed, or is not a
// Print Schema PrintTicket.
std::shared_ptr<const std::vector<BYTE>> ReadTicketFile(const std::string& path);

// The print ticket of a package's FixedDocumentSequence: its part name and
// its content as it stands in the package (null when there is none).
struct SequenceTicket {
  std::string partName;
  std::shared_ptr<const std::vector<BYTE>> content;
};

// The package at packagePath, named packageName in messages. Throws
// CHostError (invalid input) for a package that cannot be read, or a ticket
// above the ceiling of a print ticket.
SequenceTicket ReadSequenceTicket(const std::string& packagePath, const std::string& packageName);
