/*
 * A COM pipeline filter for tests that copies every XPS part from its reader to its writer and, at
 * the page a script names, acts on that page instead. ParseTestFilterScript builds such a script
 * from text like watermark:2. InitializeFilter must run before StartOperation, which takes the
 * reader and writer and runs RunParts and OnPage over the parts. Afterwards it requests shutdown
 * on failure and closes the sender. Finished tells the manager FilterFinished at most once,
 * whether StartOperation, ShutdownOperation or the last Release reaches it first.
 */
#include "tests/host/support/test_filter.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/spooler/spooler.h"
#include "tests/host/support/test_package.h"

namespace {

// The code the provider gives once the job is cancelled; StartOperation treats it apart from other
// failures.
constexpr HRESULT kCancelled = HRESULT_FROM_WIN32(ERROR_PRINT_CANCELLED);

template <typename T>
CComPtr<T> Query(IUnknown* object) {
  void* answer = nullptr;
  CComPtr<T> result;
  // The interface is attached only on success with a non-null answer, so the result is empty when
  // the part is not a T.
  if (SUCCEEDED(object->QueryInterface(IidOf<T>(), &answer)) && answer) result.Attach(static_cast<T*>(answer));
  return result;
}

// Reads the part's stream in 4096-byte rounds until the end flag, a zero-length read or a failure.
// Whatever the last round reported is appended before the loop stops.
HRESULT ReadAll(IPartBase* part, std::string* content) {
  CComPtr<IPrintReadStream> stream;
  HRESULT hr = part->GetStream(&stream);
  char buffer[4096];
  BOOL end = FALSE;
  while (SUCCEEDED(hr) && !end) {
    ULONG read = 0;
    hr = stream->ReadBytes(buffer, sizeof(buffer), &read, &end);
    content->append(buffer, read);
    if (read == 0) break;
  }
  return hr;
}

HRESULT WriteAll(IPrintWriteStream* stream, const std::string& content) {
  ULONG written = 0;
  const HRESULT hr = stream->WriteBytes(content.data(), static_cast<ULONG>(content.size()), &written);
  // The stream is closed whatever the write returned, which ends the part with this content.
  stream->Close();
  return hr;
}

std::string Narrow(const char16_t* text) {
  std::string narrow;
  // Casts each UTF-16 unit to char, for names in ASCII.
  for (; *text; ++text) narrow += static_cast<char>(*text);
  return narrow;
}

}  // namespace

TestFilterScript ParseTestFilterScript(const char* text) {
  TestFilterScript script;
  // Null text gives the default script.
  if (!text) return script;
  std::string shape = text;
  // Text after the colon is the page number: watermark:2 leaves shape as watermark and page as 2.
  // Without a colon, page keeps its default.
  const std::size_t colon = shape.find(':');
  if (colon != std::string::npos) {
    script.page = std::atoi(shape.c_str() + colon + 1);
    shape.resize(colon);
  }
  const std::pair<const char*, TestFilterAction> actions[] = {
      {"watermark", TestFilterAction::kWatermark}, {"watermark-plain", TestFilterAction::kWatermarkPlain},
      {"interrupt", TestFilterAction::kInterrupt}, {"terminate", TestFilterAction::kTerminate},
      {"interrupt-parent", TestFilterAction::kInterruptParent},
      {"fail", TestFilterAction::kFail},
      {"delete", TestFilterAction::kDeleteJob},    {"noclose", TestFilterAction::kNoClose},
      {"kill", TestFilterAction::kKill},
  };
  // Names match exactly, so watermark-plain is not taken for watermark; an unknown name leaves the
  // default action.
  for (const auto& [name, action] : actions) {
    if (shape == name) script.action = action;
  }
  return script;
}

HRESULT CTestFilter::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Only IUnknown and IPrintPipelineFilter are answered; for any other interface, *object stays
  // null.
  if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IPrintPipelineFilter)) return E_NOINTERFACE;
  *object = static_cast<IPrintPipelineFilter*>(this);
  AddRef();
  return S_OK;
}

ULONG CTestFilter::Release() {
  const ULONG left = --references_;
  // The last release reports FilterFinished in case neither operation did, then frees the object.
  if (left == 0) {
    Finished();
    delete this;
  }
  return left;
}

HRESULT CTestFilter::InitializeFilter(IInterFilterCommunicator* communicator, IPrintPipelinePropertyBag* propertyBag,
                                      IPrintPipelineManagerControl* managerControl) {
  // All three are required, and none is stored unless all are present.
  if (!communicator || !propertyBag || !managerControl) return E_POINTER;
  communicator_ = communicator;
  propertyBag_ = propertyBag;
  managerControl_ = managerControl;
  return S_OK;
}

HRESULT CTestFilter::ShutdownOperation() {
  // Set before Finished, so that RunParts stops at its next part and Interrupt stops waiting.
  shutdownReceived_ = true;
  Finished();
  return S_OK;
}

void CTestFilter::Finished() {
  // exchange makes the report happen once however many callers arrive; without a manager control
  // nothing is reported and the flag stays unset.
  if (managerControl_ && !finished_.exchange(true)) managerControl_->FilterFinished();
}

HRESULT CTestFilter::StartOperation() {
  void* reader = nullptr;
  void* writer = nullptr;
  HRESULT hr = communicator_->RequestReader(&reader);
  // The writer is requested only once the reader has been obtained.
  if (SUCCEEDED(hr)) hr = communicator_->RequestWriter(&writer);
  if (FAILED(hr)) return hr;
  provider_.Attach(static_cast<IXpsDocumentProvider*>(reader));
  consumer_.Attach(static_cast<IXpsDocumentConsumer*>(writer));
  hr = RunParts();
  // After a cancellation, the remaining parts are fetched and dropped until the provider fails or
  // runs out. Shutdown is then requested with the cancellation code, which the cancel test expects
  // as the shutdown reason.
  if (hr == kCancelled) {
    for (CComPtr<IUnknown> part; SUCCEEDED(provider_->GetXpsPart(&part)) && part; part.Release()) {
    }
    managerControl_->RequestShutdown(hr, nullptr);
  } else if (FAILED(hr) && script_.action != TestFilterAction::kDeleteJob) {
    managerControl_->RequestShutdown(hr, nullptr);
  }
  // kNoClose leaves the sender open, so the job sees an output that was never closed.
  if (script_.action != TestFilterAction::kNoClose) consumer_->CloseSender();
  Finished();
  return hr;
}

HRESULT CTestFilter::RunParts() {
  for (;;) {
    CComPtr<IUnknown> part;
    HRESULT hr = provider_->GetXpsPart(&part);
    if (FAILED(hr)) return hr;
    // A null part ends the parts; a shutdown received in the meantime also ends the loop, with
    // success.
    if (!part || shutdownReceived_) return S_OK;
    // Each part is sent with the call for the first interface it answers, checked in this order;
    // anything else goes out as an unknown part.
    if (auto document = Query<IXpsDocument>(part)) {
      hr = consumer_->SendXpsDocument(document);
    } else if (auto sequence = Query<IFixedDocumentSequence>(part)) {
      hr = consumer_->SendFixedDocumentSequence(sequence);
    } else if (auto fixedDocument = Query<IFixedDocument>(part)) {
      hr = consumer_->SendFixedDocument(fixedDocument);
    } else if (auto page = Query<IFixedPage>(part)) {
      bool stop = false;
      hr = OnPage(page, &stop);
      // An action that stops sends no page and ends the loop with its result, even when that
      // result is success.
      if (stop) return hr;
    } else {
      hr = consumer_->SendXpsUnknown(part);
    }
    if (FAILED(hr)) return hr;
  }
}

HRESULT CTestFilter::OnPage(IFixedPage* page, bool* stop) {
  // The count runs across all documents, so page 2 means the second page seen, whichever document
  // holds it.
  if (++pages_ == script_.page) {
    switch (script_.action) {
      case TestFilterAction::kWatermark:
      case TestFilterAction::kWatermarkPlain: {
        const HRESULT hr = Watermark(page, script_.action == TestFilterAction::kWatermark);
        if (FAILED(hr)) return hr;
        break;
      }
      case TestFilterAction::kInterrupt: Interrupt(getpid(), SIGINT); break;
      case TestFilterAction::kTerminate: Interrupt(getpid(), SIGTERM); break;
      case TestFilterAction::kInterruptParent: Interrupt(getppid(), SIGINT); break;
      case TestFilterAction::kKill: kill(getpid(), SIGKILL); break;
      // The hook runs on this thread, before the page is sent.
      case TestFilterAction::kHook: script_.hook(*this); break;
      // kFail, kDeleteJob and kNoClose set stop, so the page is not sent.
      case TestFilterAction::kFail: *stop = true; return E_FAIL;
      case TestFilterAction::kDeleteJob: *stop = true; return DeleteJob();
      case TestFilterAction::kNoClose: *stop = true; return S_OK;
      case TestFilterAction::kPassThrough: break;
    }
  }
  // Pages that get this far, changed or not, go out through the consumer.
  return consumer_->SendFixedPage(page);
}

HRESULT CTestFilter::Watermark(IFixedPage* page, bool obfuscate) {
  // The font, obfuscated on request.
  CComPtr<IPartFont> font;
  CComPtr<IPrintWriteStream> fontStream;
  const char16_t* fontName = obfuscate ? kTestWatermarkFont : kTestWatermarkPlainFont;
  HRESULT hr = consumer_->GetNewEmptyPart(fontName, IID_IPartFont, reinterpret_cast<void**>(&font), &fontStream);
  if (SUCCEEDED(hr) && obfuscate) hr = font->SetFontOptions(Font_Obfuscate);
  if (SUCCEEDED(hr)) hr = WriteAll(fontStream, TestFontBytes());
  // The dictionary with the brush the page's new text is painted with.
  CComPtr<IPartResourceDictionary> dictionary;
  CComPtr<IPrintWriteStream> dictionaryStream;
  if (SUCCEEDED(hr)) {
    hr = consumer_->GetNewEmptyPart(kTestWatermarkDictionary, IID_IPartResourceDictionary,
                                    reinterpret_cast<void**>(&dictionary), &dictionaryStream);
  }
  if (SUCCEEDED(hr)) {
    hr = WriteAll(dictionaryStream,
                  "<ResourceDictionary xmlns=\"http://schemas.microsoft.com/xps/2005/06\" "
                  "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\">"
                  "<SolidColorBrush x:Key=\"TestBrush\" Color=\"#FFCC2200\"/></ResourceDictionary>");
  }
  // Attaching both parts to the page is what lists them among the page's relationships.
  if (SUCCEEDED(hr)) hr = page->SetPagePart(font);
  if (SUCCEEDED(hr)) hr = page->SetPagePart(dictionary);
  // The page with the text added as its last element.
  std::string markup;
  if (SUCCEEDED(hr)) hr = ReadAll(page, &markup);
  // The text goes in just before the last closing tag; a page without one fails with E_FAIL.
  const std::size_t end = markup.rfind("</FixedPage>");
  if (SUCCEEDED(hr) && end == std::string::npos) hr = E_FAIL;
  CComPtr<IPrintWriteStream> pageStream;
  // end is used only when it was found, since otherwise hr is already a failure.
  if (SUCCEEDED(hr)) hr = page->GetWriteStream(&pageStream);
  if (SUCCEEDED(hr)) {
    // The Canvas brings the new dictionary into scope and draws MARK in the new font, filled with
    // the new brush.
    markup.insert(end, "<Canvas><Canvas.Resources><ResourceDictionary Source=\"/" +
                           Narrow(kTestWatermarkDictionary) +
                           "\"/></Canvas.Resources><Glyphs Fill=\"{StaticResource TestBrush}\" FontUri=\"" +
                           Narrow(fontName) +
                           "\" FontRenderingEmSize=\"96\" OriginX=\"96\" OriginY=\"600\" UnicodeString=\"MARK\"/>"
                           "</Canvas>");
    hr = WriteAll(pageStream, markup);
  }
  return hr;
}

void CTestFilter::Interrupt(pid_t process, int signal) {
  // To the process, as a user's interrupt comes; then the job goes on once
  // the pipeline has reacted (or after ten seconds without a reaction).
  kill(process, signal);
  // Polls every 10 milliseconds; ShutdownOperation setting shutdownReceived_ ends the wait early.
  for (int waited = 0; waited < 1000 && !shutdownReceived_; ++waited) usleep(10000);
}

HRESULT CTestFilter::DeleteJob() {
  VARIANT printer, job;
  VariantInit(&printer);
  VariantInit(&job);
  HRESULT hr = propertyBag_->GetProperty(u"PrinterHandle", &printer);
  if (SUCCEEDED(hr)) hr = propertyBag_->GetProperty(u"JobId", &job);
  // The job named by JobId is deleted through the printer handle from the property bag; a refused
  // delete becomes E_FAIL.
  if (SUCCEEDED(hr) && !SetJobW(printer.byref, job.ulVal, 0, nullptr, JOB_CONTROL_DELETE)) hr = E_FAIL;
  VariantClear(&printer);
  VariantClear(&job);
  // A failure is returned even after a successful deletion, so the page is not sent and RunParts
  // ends.
  return FAILED(hr) ? hr : E_FAIL;
}
