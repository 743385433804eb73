// Fuzz target of the host's package reader: any bytes as an .xps package,
// opened as the command opens its input, then walked as the pipeline walks
// it: the relationships of the root and of every part, the documents of the
// fixed representation and their pages, and the content of every part; and
// written as a pass-through job writes it, following every relationship
// (cycles and long chains included) through the part records.
// Errors are fine; what must hold for every input:
//   - every failure is a CHostError reporting invalid input, with a message;
//   - a package that opens names each part "/..." and finds each part by its
//     own name;
//   - a part whose content reads completely gives exactly its size in bytes.
// Anything else (a crash, a leak, another exception) is a finding.
//
// Built with clang's -fsanitize=fuzzer (XPSWM_LIBFUZZER) this is a libFuzzer
// target; otherwise replay_main.cpp replays the files and folders named on
// its command line (the seed corpus, under CTest).

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "host/package/host_error.h"
#include "host/package/package_writer.h"
#include "host/package/xps_package.h"

namespace {

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "package reader: %s\n", what);
  std::abort();
}

// The reader opens packages by path: the input goes into an anonymous
// memory file, reached through its descriptor's path.
class CMemoryFile {
 public:
  CMemoryFile(const std::uint8_t* data, std::size_t size) : fd_(memfd_create("package", MFD_CLOEXEC)) {
    if (fd_ < 0) Finding("no memory file");
    for (std::size_t written = 0; written < size;) {
      const ssize_t n = write(fd_, data + written, size - written);
      if (n <= 0) Finding("the memory file refused the input");
      written += static_cast<std::size_t>(n);
    }
  }
  ~CMemoryFile() { close(fd_); }
  CMemoryFile(const CMemoryFile&) = delete;
  CMemoryFile& operator=(const CMemoryFile&) = delete;

  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

// Runs step; a failure must be the reader's own report of invalid input.
void Tolerate(const std::function<void()>& step) {
  try {
    step();
  } catch (const CHostError& error) {
    if (error.Kind() != HostErrorKind::kInvalidInput) Finding("a failure other than invalid input");
    if (*error.what() == '\0') Finding("a failure without a message");
  }
}

// Streams the part's content, as the provider hands it out.
void ReadPart(const CXpsPackage& package, const PackagePart& part) {
  const std::unique_ptr<CByteSource> source = package.OpenContent(part);
  BYTE buffer[16384];
  std::uint64_t total = 0;
  for (std::size_t n; (n = source->Read(buffer, sizeof(buffer))) != 0;) total += n;
  if (total != part.size) Finding("a part's content is not as long as its size");
}

void WalkDocuments(const CXpsPackage& package) {
  for (const PackagePart* document : package.ReadDocumentReferences(package.FixedRepresentation())) {
    Tolerate([&] { package.ReadRelationships(document->name); });
    Tolerate([&] {
      for (const PackagePart* page : package.ReadPageReferences(*document)) {
        Tolerate([&] { package.ReadRelationships(page->name); });
      }
    });
  }
}

void Walk(const CXpsPackage& package) {
  Tolerate([&] { package.ReadRelationships("/"); });
  Tolerate([&] { WalkDocuments(package); });
  for (const PackagePart& part : package.Parts()) {
    if (part.name.empty() || part.name[0] != '/') Finding("a part name without its leading slash");
    if (package.Find(part.name) != &part) Finding("a part is not found by its own name");
    Tolerate([&] { package.ReadRelationships(part.name); });
    Tolerate([&] { ReadPart(package, part); });
  }
}

// Sends the root, the sequence, the documents and the pages to a package
// writer, as the pipeline does when the filter passes everything through.
void WritePassThrough(const CXpsPackage& package) {
  CPartRegistry registry(package);
  COutputFile output(memfd_create("output", MFD_CLOEXEC), "output");
  CPackageWriter writer(registry, output);
  writer.Send(*registry.Root());
  writer.Send(*registry.ForInput(package.FixedRepresentation()));
  for (const PackagePart* document : package.ReadDocumentReferences(package.FixedRepresentation())) {
    writer.Send(*registry.ForInput(*document));
    for (const PackagePart* page : package.ReadPageReferences(*document)) writer.Send(*registry.ForInput(*page));
  }
  writer.Finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const CMemoryFile file(data, size);
  Tolerate([&] {
    const CXpsPackage package(file.Path());
    Walk(package);
    Tolerate([&] { WritePassThrough(package); });
  });
  return 0;
}
