#pragma once
// CResourcePartWriter: what the resource cache asks of a resource that lives
// in a part of its own (the watermark's resource dictionary, an embedded
// font).
//
// The cache calls GetKey first. Only when it holds no part for that key does
// it call GetUri, create a part of that name through the consumer, call Write
// once with the new part and its write stream, and Close the stream itself.
// Writers whose keys are equal must write interchangeable content: a later
// page with the same key gets the part written for an earlier one.
// Operations return HRESULTs and never throw.

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/pipeline/streams.h"

class CResourcePartWriter {
 public:
  virtual ~CResourcePartWriter() = default;

  // Fills the new part through stream. part is the interface the cache asked
  // the consumer for (IPartFont for a font); the writer may query it, but
  // keeps neither pointer and does not Close the stream.
  virtual HRESULT Write(IUnknown* part, IPrintWriteStream* stream) = 0;
  // The key under which pages share the part, non-empty; a new string the
  // caller frees.
  virtual HRESULT GetKey(BSTR* key) = 0;
  // The name to create the part under; a new string the caller frees.
  virtual HRESULT GetUri(BSTR* uri) = 0;

 protected:
  CResourcePartWriter() = default;
  CResourcePartWriter(const CResourcePartWriter&) = default;
  CResourcePartWriter& operator=(const CResourcePartWriter&) = default;
};
