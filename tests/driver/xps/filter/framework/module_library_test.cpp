// The built module as the pipeline sees it: loaded with dlopen, a filter
// obtained through its exported DllGetClassObject and run over a small job,
// and a dynamic symbol table holding the three entry points and nothing else.

#include <dlfcn.h>
#include <elf.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "driver/xps/filter/filters/watermark/module_entry.h"
#include "driver/xps/filter/filters/watermark/watermark_clsid.h"
#include "platform/pipeline/filter.h"
#include "tests/driver/xps/filter/framework/scripted_filter.h"
#include "tests/support/fake_pipeline.h"
#include "tests/support/scoped_environment.h"

namespace {

using Call = CFakeConsumer::Call;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Owns a dlopen handle.
class CLoadedModule {
 public:
  // RTLD_NOW resolves every undefined symbol at load time, so a module with an unresolved
  // dependency fails here and shows up in Loaded(), not at the first call. RTLD_LOCAL keeps the
  // module's symbols out of the global namespace.
  explicit CLoadedModule(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
  // Closes only a handle that opened; a failed dlopen leaves handle_ null, and there is nothing to
  // close.
  ~CLoadedModule() {
    if (handle_) dlclose(handle_);
  }
  // Copying is deleted because two copies would each dlclose the same handle.
  CLoadedModule(const CLoadedModule&) = delete;
  CLoadedModule& operator=(const CLoadedModule&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  // Casts dlsym's result to the caller's function type; the result is null when the name is not
  // exported. Callers check Loaded() first.
  template <typename Function>
  Function Find(const char* name) const {
    return reinterpret_cast<Function>(dlsym(handle_, name));
  }

 private:
  void* handle_;
};

// The defined, non-local symbols of an ELF64 file's dynamic symbol table.
std::vector<std::string> ExportedSymbols(const char* path) {
  std::ifstream file(path, std::ios::binary);
  // Reads the whole file into memory. A missing or unreadable file yields no bytes, so the size
  // check below returns an empty list.
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> names;
  if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr header;
  std::memcpy(&header, bytes.data(), sizeof(header));
  // Only 64-bit ELF is read. Any other file, or a 32-bit one, gives an empty list, and the
  // exact-match test then fails visibly.
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return names;

  // Copies section header number index from e_shoff + index * e_shentsize into a local struct.
  // memcpy is used so the read does not depend on the alignment of the byte buffer.
  auto section = [&](std::size_t index) {
    Elf64_Shdr entry;
    std::memcpy(&entry, bytes.data() + header.e_shoff + index * header.e_shentsize, sizeof(entry));
    return entry;
  };
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr symbols = section(i);
    // Only the dynamic symbol table counts, because it is what dlsym searches; a regular symbol
    // table, if present, is ignored.
    if (symbols.sh_type != SHT_DYNSYM) continue;
    // A symbol table's sh_link names the section holding its strings, and st_name is an offset
    // into that section.
    const Elf64_Shdr strings = section(symbols.sh_link);
    // Steps one whole entry at a time and stops before a partial one. Entry 0 is the reserved null
    // symbol; its section index is SHN_UNDEF, so the next check skips it.
    for (std::size_t at = 0; at + sizeof(Elf64_Sym) <= symbols.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, bytes.data() + symbols.sh_offset + at, sizeof(symbol));
      // Undefined entries are imports the module uses, such as dlopen or memcpy. Local ones are
      // not visible outside the module. What is left is what the module defines for others.
      if (symbol.st_shndx == SHN_UNDEF || ELF64_ST_BIND(symbol.st_info) == STB_LOCAL) continue;
      names.emplace_back(bytes.data() + strings.sh_offset + symbol.st_name);
    }
  }
  return names;
}

TEST(ModuleLibrary, ExportsExactlyTheThreeEntryPoints) {
  // Unordered, because the order of the table is up to the linker.
  EXPECT_THAT(ExportedSymbols(XPSWM_MODULE_PATH),
              UnorderedElementsAre("DllGetClassObject", "DllCanUnloadNow", "DllMain"));
}

TEST(ModuleLibrary, LoadedModuleHandsOutAWorkingFilter) {
  CLoadedModule module(XPSWM_MODULE_PATH);
  ASSERT_TRUE(module.Loaded()) << dlerror();
  const auto getClassObject = module.Find<DllGetClassObjectFunction>("DllGetClassObject");
  const auto canUnloadNow = module.Find<DllCanUnloadNowFunction>("DllCanUnloadNow");
  const auto dllMain = module.Find<DllMainFunction>("DllMain");
  ASSERT_NE(getClassObject, nullptr);
  ASSERT_NE(canUnloadNow, nullptr);
  ASSERT_NE(dllMain, nullptr);
  EXPECT_EQ(dllMain(nullptr, 1, nullptr), TRUE);
  // Nothing else is reachable by name.
  EXPECT_EQ(module.Find<void*>("_ZN16CWatermarkFilterC1Ev"), nullptr);

  CFakePipeline pipeline;
  // The expected calls below show the script: two documents of one page each.
  const CFakeJob job = pipeline.ScriptJob(2, 1);
  IPrintPipelineFilter* filter = nullptr;
  ASSERT_EQ(getClassObject(CLSID_XpsWatermarkFilter, IID_IPrintPipelineFilter, reinterpret_cast<void**>(&filter)),
            S_OK);
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);
  EXPECT_EQ(RunFilter(filter), S_OK);
  // A count of 0 shows the test held the only reference. The filter is therefore gone before
  // DllCanUnloadNow is asked.
  EXPECT_EQ(filter->Release(), 0u);

  EXPECT_THAT(pipeline.consumer->Calls(),
              ElementsAre(Call::SendXpsDocument, Call::SendFixedDocumentSequence, Call::SendFixedDocument,
                          Call::SendFixedPage, Call::SendFixedDocument, Call::SendFixedPage, Call::CloseSender));
  // Each part the consumer received is the very object the job scripted (compared by pointer), so
  // the filter passed them through.
  for (std::size_t i = 0; i < job.parts.size(); ++i) {
    EXPECT_EQ(pipeline.consumer->Records()[i].part.Get(), job.parts[i].Get()) << i;
  }
  EXPECT_EQ(pipeline.managerControl->FilterFinishedCalls(), 1);
  EXPECT_EQ(pipeline.managerControl->ShutdownRequests(), 0);
  EXPECT_EQ(canUnloadNow(), S_OK);
}

TEST(ModuleLibrary, LoadedModuleDeletesAFailedJobThroughTheHostsPrinter) {
  CScopedEnvironment version("XPSWM_OS_VERSION", "6.0");
  CLoadedModule module(XPSWM_MODULE_PATH);
  ASSERT_TRUE(module.Loaded()) << dlerror();
  const auto getClassObject = module.Find<DllGetClassObjectFunction>("DllGetClassObject");
  ASSERT_NE(getClassObject, nullptr);

  CFakePipeline pipeline;
  pipeline.ScriptJob(1, 1);
  // Makes the first SendFixedPage fail with E_ACCESSDENIED.
  pipeline.consumer->FailAt(Call::SendFixedPage, 0, E_ACCESSDENIED);
  IPrintPipelineFilter* filter = nullptr;
  ASSERT_EQ(getClassObject(CLSID_XpsWatermarkFilter, IID_IPrintPipelineFilter, reinterpret_cast<void**>(&filter)),
            S_OK);
  ASSERT_EQ(pipeline.Initialize(filter), S_OK);
  // On this system failed jobs are deleted, as the submitting user.
  EXPECT_EQ(RunFilter(filter), S_FALSE);
  filter->Release();

  // Exactly one control request reaches the printer, for the scripted job id, made with the
  // submitting user's token.
  ASSERT_EQ(pipeline.printer.Controls().size(), 1u);
  EXPECT_EQ(pipeline.printer.Controls()[0].jobId, CFakePipeline::kJobId);
  EXPECT_EQ(pipeline.printer.Controls()[0].user, pipeline.UserToken());
}

}  // namespace
