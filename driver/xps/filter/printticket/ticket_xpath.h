#pragma once
// CTicketXPath: builds one XPath expression over a print ticket, step by step,
// from fixed templates written with the ticket's own framework prefix.
//
// Keyword names are compared as attribute text (name="qxdm:Keyword"), so only
// the framework namespace needs a binding for the expression to run. Every
// step starts with "//": a step selects at any depth below the previous one.
// Operations return E_OUTOFMEMORY when the text cannot grow.

#include "driver/xps/filter/common/wide_buffer.h"
#include "platform/com/bstr.h"
#include "platform/com/hresult.h"

// Appends text to expression as one XPath string literal. Names come from
// tickets, and XPath 1.0 has no escape within a literal: text without a
// double quote goes between double quotes, text without a single quote
// between single ones, and text holding both as a concat() of double-quoted
// pieces and '"'. Throws CXDException (E_OUTOFMEMORY).
void AppendXPathLiteral(CWideBuffer& expression, LPCWSTR text);

class CTicketXPath {
 public:
  // Throws CXDException (E_OUTOFMEMORY) when the prefix cannot be copied.
  explicit CTicketXPath(LPCWSTR frameworkPrefix);
  virtual ~CTicketXPath() = default;
  CTicketXPath(const CTicketXPath&) = delete;
  CTicketXPath& operator=(const CTicketXPath&) = delete;

  // Each appends one step selecting the element of that kind whose name
  // attribute is namePrefix followed by name (an empty prefix adds nothing).
  // The name is compared as a string, whatever it holds (AppendXPathLiteral).
  HRESULT AddFeature(LPCWSTR namePrefix, LPCWSTR name);
  HRESULT AddProperty(LPCWSTR namePrefix, LPCWSTR name);
  HRESULT AddScoredProperty(LPCWSTR namePrefix, LPCWSTR name);
  HRESULT AddParameterInit(LPCWSTR namePrefix, LPCWSTR name);

  // Turns the expression E into the union of E's Option children and the
  // Value of E's ScoredProperty named namePrefix + "OptionName": the two forms
  // in which a ticket states the option it selected.
  HRESULT AddOptionOrOptionName(LPCWSTR namePrefix);

  // A copy of the expression built so far, for the caller to free.
  HRESULT GetExpression(BSTR* text) const;

 private:
  HRESULT AddStep(LPCWSTR stepTemplate, LPCWSTR namePrefix, LPCWSTR name);

  CWideBuffer frameworkPrefix_;
  CWideBuffer expression_;
};
