/*
 * Turns a ParseFailure into an IXMLDOMParseError. CreateParseError copies the failure into a new
 * object, and each getter checks its out pointer before returning the code, reason, line or
 * column.
 */
#include "platform/xml/parse_error.h"

#include <new>

#include "platform/com/object.h"
#include "platform/xml/dom_node.h"

namespace xmlsvc {
namespace {

class CParseError final : public CPlatformObject<IXMLDOMParseError> {
 public:
  // The object keeps its own copy, so a later failure does not change what it reports.
  explicit CParseError(ParseFailure failure) : failure_(std::move(failure)) {}

  HRESULT get_errorCode(LONG* code) override {
    if (!code) return E_POINTER;
    *code = failure_.code;
    return S_OK;
  }
  HRESULT get_reason(BSTR* reason) override {
    if (!reason) return E_POINTER;
    *reason = nullptr;
    // The out value is nulled first, so a failing ReturnText leaves null rather than garbage.
    return Guarded([&] { return ReturnText(failure_.reason, reason); });
  }
  HRESULT get_line(LONG* line) override {
    if (!line) return E_POINTER;
    *line = failure_.line;
    return S_OK;
  }
  HRESULT get_linepos(LONG* column) override {
    if (!column) return E_POINTER;
    *column = failure_.column;
    return S_OK;
  }

 private:
  ParseFailure failure_;
};

}  // namespace

HRESULT CreateParseError(const ParseFailure& failure, IXMLDOMParseError** error) {
  if (!error) return E_POINTER;
  *error = nullptr;
  return Guarded([&] {
    // The nothrow new covers the allocation, while Guarded turns a bad_alloc from copying the
    // reason string into E_OUTOFMEMORY.
    auto* object = new (std::nothrow) CParseError(failure);
    if (!object) return E_OUTOFMEMORY;
    *error = object;
    return S_OK;
  });
}

}  // namespace xmlsvc
