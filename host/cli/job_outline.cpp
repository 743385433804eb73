/*
 * Reads only what is asked for. Neither flag opens nothing, and without a page count reading stops
 * at the first document holding pages.
 */
#include "host/cli/job_outline.h"

#include "host/package/xps_package.h"

JobOutline ReadJobOutline(const std::string& packagePath, const std::string& packageName, bool firstPage,
                          bool pageCount) {
  JobOutline outline;
  if (!firstPage && !pageCount) return outline;
  const CXpsPackage package(packagePath, packageName);
  for (const PackagePart* document : package.ReadDocumentReferences(package.FixedRepresentation())) {
    const std::vector<const PackagePart*> pages = package.ReadPageReferences(*document);
    // Taken from the first document holding pages, so empty documents before it are skipped.
    if (firstPage && !pages.empty() && outline.pages == 0) outline.firstPage = ReadPageExtent(package, *pages.front());
    outline.pages += static_cast<unsigned>(pages.size());
    if (!pageCount && outline.pages > 0) break;
  }
  if (!pageCount) outline.pages = 0;
  return outline;
}
