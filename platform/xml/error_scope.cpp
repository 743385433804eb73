#include "platform/xml/error_scope.h"

#include <libxml/globals.h>

namespace xmlsvc {

// xmlStructuredError and xmlStructuredErrorContext name this thread's
// handler and its data.
CXmlErrorScope::CXmlErrorScope(xmlStructuredErrorFunc sink, void* data)
    : previousSink_(xmlStructuredError), previousData_(xmlStructuredErrorContext) {
  xmlSetStructuredErrorFunc(data, sink);
}

CXmlErrorScope::~CXmlErrorScope() { xmlSetStructuredErrorFunc(previousData_, previousSink_); }

}  // namespace xmlsvc
