#pragma once
// The IStream view of a document (what QueryInterface for IStream or
// ISequentialStream gives): a tear-off reader of the document's serialised
// XML in UTF-8. Each one has its own position from 0; its QueryInterface for
// anything but the two stream interfaces answers as the document, so the
// object's identity stays the document's.

#include "platform/com/stream.h"

namespace xmlsvc {

class CDomDocument;

HRESULT CreateDocumentStream(CDomDocument* document, IStream** stream);

}  // namespace xmlsvc
