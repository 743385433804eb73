#pragma once
// CXmlErrorScope: while it lives, every diagnostic libxml2 raises on this
// thread goes to the sink given, and none reaches standard error. That
// includes what libxml2 reports without a parser context of its own (an
// encoding conversion that fails, an I/O error), which per-parse error
// callbacks never see and which libxml2 would otherwise print. Make one
// around each parse; the thread's earlier handler comes back when it goes.
// (libxml2 keeps the handler per thread, so parses on other threads are
// not affected.)

#include <libxml/xmlerror.h>

namespace xmlsvc {

class CXmlErrorScope {
 public:
  // sink(data, error) for each diagnostic; error is libxml2's, valid for
  // the call only.
  CXmlErrorScope(xmlStructuredErrorFunc sink, void* data);
  ~CXmlErrorScope();
  CXmlErrorScope(const CXmlErrorScope&) = delete;
  CXmlErrorScope& operator=(const CXmlErrorScope&) = delete;

 private:
  xmlStructuredErrorFunc previousSink_;
  void* previousData_;
};

}  // namespace xmlsvc
