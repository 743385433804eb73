#pragma once
// CTestFilter: a small filter for testing the host, driven the way the
// pipeline drives any filter. It runs the part loop (every part sent on as
// it came) and, at one page of the job, does what its script says: rewrite
// the page with new font and resource-dictionary parts (the way the
// watermark filter does), cancel, fail, delete the job, and so on. It is
// built into the tests and into a test module that the command loads.

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <string>

#include "platform/com/comptr.h"
#include "platform/pipeline/pipeline.h"

enum class TestFilterAction {
  kPassThrough,
  kWatermark,       // adds an obfuscated font and a dictionary, rewrites the page to use them
  kWatermarkPlain,  // the same with the font left plain
  kInterrupt,       // sends SIGINT to the process, waits for ShutdownOperation, goes on
  kTerminate,       // the same with SIGTERM
  kInterruptParent, // sends SIGINT to the parent process (a batch that runs the job), then the same
  kHook,            // calls the script's hook, then goes on
  kFail,            // RequestShutdown(E_FAIL) and returns E_FAIL
  kDeleteJob,       // deletes the job through the spooler and returns E_FAIL
  kNoClose,         // stops there, returns S_OK without CloseSender
  kKill,            // sends SIGKILL to the process: nothing of the host runs after it
};

class CTestFilter;

struct TestFilterScript {
  TestFilterAction action = TestFilterAction::kPassThrough;
  int page = 1;                              // the page of the job (from 1) the action happens at
  std::function<void(CTestFilter&)> hook;  // for kHook
};

// Reads a script from text "ACTION[:PAGE]" (pass, watermark, watermark-plain,
// interrupt, terminate, interrupt-parent, fail, delete, noclose, kill);
// kPassThrough for anything else.
TestFilterScript ParseTestFilterScript(const char* text);

// The names the kWatermark actions give their new parts.
inline constexpr char16_t kTestWatermarkFont[] = u"/6A1E0D2C-9B8F-4E7D-A3C5-1F2E3D4C5B6A.odttf";
inline constexpr char16_t kTestWatermarkPlainFont[] = u"/Fonts/WatermarkPlain.ttf";
inline constexpr char16_t kTestWatermarkDictionary[] = u"QXTest_RD_1.xml";

class CTestFilter final : public IPrintPipelineFilter {
 public:
  explicit CTestFilter(TestFilterScript script) : script_(std::move(script)) {}

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override;

  HRESULT InitializeFilter(IInterFilterCommunicator* communicator, IPrintPipelinePropertyBag* propertyBag,
                           IPrintPipelineManagerControl* managerControl) override;
  HRESULT ShutdownOperation() override;
  HRESULT StartOperation() override;

  bool ShutdownReceived() const { return shutdownReceived_.load(); }
  // What InitializeFilter gave, for a hook to look at.
  IPrintPipelinePropertyBag* PropertyBag() const { return propertyBag_; }

 private:
  ~CTestFilter() override = default;

  HRESULT RunParts();
  HRESULT OnPage(IFixedPage* page, bool* stop);
  HRESULT Watermark(IFixedPage* page, bool obfuscate);
  void Interrupt(pid_t process, int signal);
  HRESULT DeleteJob();
  void Finished();

  TestFilterScript script_;
  std::atomic<ULONG> references_{1};
  CComPtr<IInterFilterCommunicator> communicator_;
  CComPtr<IPrintPipelinePropertyBag> propertyBag_;
  CComPtr<IPrintPipelineManagerControl> managerControl_;
  CComPtr<IXpsDocumentProvider> provider_;
  CComPtr<IXpsDocumentConsumer> consumer_;
  std::atomic<bool> finished_{false};
  std::atomic<bool> shutdownReceived_{false};
  int pages_ = 0;
};
