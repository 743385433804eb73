#pragma once
// The attributes and locator objects the event reader hands to a content
// handler. The reader refills the same objects for every start tag.

#include <expat.h>

#include <string>
#include <vector>

#include "platform/com/object.h"
#include "platform/xml/sax.h"

namespace xmlsvc {

struct SaxAttribute {
  std::u16string uri;
  std::u16string localName;
  std::u16string qName;
  std::u16string value;
};

class CSaxAttributes final : public CPlatformObject<ISAXAttributes> {
 public:
  std::vector<SaxAttribute>& Items() { return items_; }

  HRESULT getLength(int* length) override;
  HRESULT getName(int index, const WCHAR** uri, int* uriLength, const WCHAR** localName, int* localNameLength,
                  const WCHAR** qName, int* qNameLength) override;
  HRESULT getQName(int index, const WCHAR** qName, int* qNameLength) override;
  HRESULT getValue(int index, const WCHAR** value, int* valueLength) override;
  HRESULT getValueFromQName(const WCHAR* qName, int qNameLength, const WCHAR** value,
                            int* valueLength) override;

 private:
  const SaxAttribute* At(int index) const;
  // One text field of the attribute at index, for getQName and getValue.
  HRESULT HandField(int index, std::u16string SaxAttribute::*field, const WCHAR** chars, int* length) const;

  std::vector<SaxAttribute> items_;
};

// Reports the position of the expat parser it is given, while a parse runs.
class CSaxLocator final : public CPlatformObject<ISAXLocator> {
 public:
  void Track(XML_Parser parser) { parser_ = parser; }

  // E_UNEXPECTED outside a parse.
  HRESULT getLineNumber(int* line) override;
  HRESULT getColumnNumber(int* column) override;

 private:
  XML_Parser parser_ = nullptr;
};

}  // namespace xmlsvc
