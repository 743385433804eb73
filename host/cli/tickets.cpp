#include "host/cli/tickets.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/package/host_error.h"
#include "host/package/xml_markup.h"
#include "host/package/xps_package.h"

namespace {

constexpr char kFrameworkNamespace[] = "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";

constexpr char kDefaultTicket[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" version=\"1\">\n"
    "</psf:PrintTicket>\n";

}  // namespace

std::shared_ptr<const std::vector<BYTE>> DefaultUserTicket() {
  return std::make_shared<const std::vector<BYTE>>(kDefaultTicket, kDefaultTicket + sizeof(kDefaultTicket) - 1);
}

std::shared_ptr<const std::vector<BYTE>> ReadTicketFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) ThrowInvalidInput(path + ": cannot read the print ticket: " + std::strerror(errno));
  auto bytes = std::make_shared<std::vector<BYTE>>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (file.bad()) ThrowInvalidInput(path + ": cannot read the print ticket: " + std::strerror(errno));
  XmlDocPtr document = ParseXmlPart(*bytes, path);
  if (!IsXmlElement(xmlDocGetRootElement(document.get()), kFrameworkNamespace, "PrintTicket")) {
    ThrowInvalidInput(path + ": not a print ticket (the root element is not a Print Schema PrintTicket)");
  }
  return bytes;
}

SequenceTicket ReadSequenceTicket(const std::string& packagePath) {
  const CXpsPackage package(packagePath);
  const PackagePart& sequence = package.FixedRepresentation();
  for (const PackageLink& link : package.ReadRelationships(sequence.name)) {
    if (link.target && IsType(kPrintTicketType, link.relationship.type)) {
      return {link.target->name, std::make_shared<const std::vector<BYTE>>(package.ReadContent(*link.target))};
    }
  }
  return {};
}
