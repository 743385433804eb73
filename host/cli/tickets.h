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

// The print ticket of the package's FixedDocumentSequence, as it stands in
// the package, or null when it has none. Throws CHostError (invalid input)
// for a package that cannot be read.
std::shared_ptr<const std::vector<BYTE>> ReadSequenceTicket(const std::string& packagePath);
