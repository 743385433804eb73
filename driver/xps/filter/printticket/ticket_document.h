#pragma once
// CTicketDocument: a print ticket held in a DOM, with the ticket's own
// namespace prefixes, answering keyword queries.
//
// Tickets bind the namespaces they use to prefixes of their writer's choosing
// (psf:, ns0000:, ...). Construction discovers them from the declarations on
// the root element, declares the two private namespaces under "qx" and "qxdm"
// when the ticket lacks them, and binds the ticket's own framework prefix for
// XPath. Every query is then built with those prefixes.
//
// Who uses it: the settings readers and the print-ticket stack build a
// CPrintTicketDocument over an effective ticket for one call; the merge builds
// its own flavours over the documents it merges. The object holds a
// reference on the DOM and owns its strings. Construction may add the two
// private declarations to the DOM the caller holds; nothing else here changes
// a ticket except RemoveFromParent.
//
// Results: S_FALSE inside the DOM operations means "absent";
// HRESULT_FROM_WIN32(ERROR_NOT_FOUND) from a query means the ticket lacks what
// was asked. Null and empty strings are treated alike. Out strings are new
// copies for the caller to free; a caller passes them in null (a string held
// there would not be freed). No method throws; only the constructor does.

#include "driver/xps/filter/common/sys_string.h"
#include "platform/com/comptr.h"
#include "platform/xml/dom.h"

enum TicketNamespaceKind : LONG {
  NsFramework = 0,
  NsKeywords = 1,
  NsDevmode = 2,
  NsPrivateKeywords = 3,
};

inline constexpr HRESULT kTicketNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

class CTicketDocument {
 public:
  // Throws CXDException: E_PENDING for a null dom; E_FAIL when no root
  // element named rootName is found in the framework namespace or the
  // framework namespace is only the default namespace; the failing code of
  // any other step.
  CTicketDocument(LPCWSTR rootName, IXMLDOMDocument2* dom);
  virtual ~CTicketDocument() = default;
  CTicketDocument(const CTicketDocument&) = delete;
  CTicketDocument& operator=(const CTicketDocument&) = delete;

  // The discovered prefixes, each with its trailing colon, or "" when the
  // ticket does not bind that namespace. DevmodePrefix and PrivatePrefix are
  // never empty.
  LPCWSTR FrameworkPrefix() const { return frameworkPrefix_.Text(); }
  LPCWSTR DevmodePrefix() const { return devmodePrefix_.Text(); }
  LPCWSTR SchemaInstancePrefix() const { return schemaInstancePrefix_.Text(); }
  LPCWSTR SchemaPrefix() const { return schemaPrefix_.Text(); }
  LPCWSTR PrivatePrefix() const { return privatePrefix_.Text(); }
  LPCWSTR KeywordsPrefix() const { return keywordsPrefix_.Text(); }
  LPCWSTR RootName() const { return rootName_.Text(); }
  IXMLDOMDocument2* Dom() const { return dom_.Get(); }

  // The prefix (with colon) of the first root attribute whose value is uri.
  // S_FALSE (prefix untouched) when none is; E_FAIL when that attribute is
  // not an "xmlns:" declaration.
  HRESULT FindNamespacePrefix(LPCWSTR uri, BSTR* prefix);
  // Adds xmlns:prefix="uri" to the root element; S_FALSE without a root.
  HRESULT DeclareRootNamespace(LPCWSTR prefix, LPCWSTR uri);
  // First node the expression selects; S_FALSE and null when none.
  HRESULT SelectSingle(LPCWSTR xpath, IXMLDOMNode** node);
  // Every framework element of that local name in the document.
  HRESULT SelectAll(LPCWSTR localName, IXMLDOMNodeList** list);
  // Text of the node's attribute of that name; S_FALSE and null when the
  // node has none.
  HRESULT GetAttributeText(IXMLDOMNode* node, LPCWSTR attrName, BSTR* text);

  // Keyword arguments are bare local names ("PageQXdmWatermark", "Ref");
  // the document qualifies them with its devmode prefix.
  //
  // The option selected for the feature, devmode prefix removed. The out
  // string is left untouched on failure.
  HRESULT GetFeatureOption(LPCWSTR feature, BSTR* name);
  // The option selected for subFeature nested at any depth in feature. Only
  // an option's name attribute counts. The out string is null on failure.
  HRESULT GetSubFeatureOption(LPCWSTR feature, LPCWSTR subFeature, BSTR* name);
  // The value of scored property property anywhere below feature, written
  // directly or through a parameter reference. An empty value is S_OK with a
  // null string. The out string is null on failure.
  HRESULT GetScoredPropertyValue(LPCWSTR feature, LPCWSTR property, BSTR* text);
  // The same value as a 32-bit integer (see decimal_long.h); a null value is
  // 0. The out value is untouched on failure.
  HRESULT GetScoredPropertyInt(LPCWSTR feature, LPCWSTR property, LONG* value);
  // The value under the node xpath selects: its Value child, or else the
  // ParameterInit its ParameterRef child names.
  HRESULT ResolveValue(LPCWSTR xpath, BSTR* text);

  // Replace *text with a new string (freeing the old one). E_INVALIDARG for
  // an empty text.
  //
  // Removes the first occurrence of the devmode prefix, wherever it stands.
  HRESULT StripDevmodePrefix(BSTR* text);
  // Removes everything up to and including the first colon.
  HRESULT StripQNamePrefix(BSTR* text);
  // Which namespace the prefix of qname belongs to: framework, keywords,
  // devmode and private prefixes are tried in this order (an empty prefix
  // matches every name); no match counts as keywords.
  HRESULT ClassifyQName(LPCWSTR qname, TicketNamespaceKind* kind);
  // Detaches node from its parent; S_FALSE for a node without one.
  HRESULT RemoveFromParent(IXMLDOMNode* node);

 private:
  void DiscoverPrefixes();
  void DeclareMissingPrivateNamespaces();
  void BindOwnFrameworkPrefix();
  HRESULT BindSelectionPrefix(LPCWSTR prefix);
  HRESULT SelectRoot(IXMLDOMNode** root);
  // The option of feature, or of subFeature nested in it when subFeature is
  // not null; the arguments are checked by the caller.
  HRESULT SelectFeatureOption(LPCWSTR feature, LPCWSTR subFeature, BSTR* name);
  HRESULT SelectOptionName(LPCWSTR expression, bool nameAttributeOnly, BSTR* name);
  HRESULT FindParameterInitValue(LPCWSTR parameterName, CSysString* value);

  CComPtr<IXMLDOMDocument2> dom_;
  CSysString rootName_;
  CSysString frameworkPrefix_;
  CSysString devmodePrefix_;
  CSysString schemaInstancePrefix_;
  CSysString schemaPrefix_;
  CSysString privatePrefix_;
  CSysString keywordsPrefix_;
  // The prefix (without colon) bound to the framework namespace for XPath:
  // "psf" while the ticket's own prefix is being discovered, then the
  // ticket's own, so that the root can be selected again after construction.
  CSysString selectionPrefix_;
};

// The prefix "p:" (with its colon) of a declaration's attribute name
// "xmlns:p", as a new string for the caller to free. E_FAIL for any other
// name, the default namespace declaration "xmlns" included.
HRESULT PrefixFromDeclarationName(LPCWSTR attributeName, BSTR* prefix);

// The ticket document the settings readers and the print-ticket stack use.
class CPrintTicketDocument : public CTicketDocument {
 public:
  explicit CPrintTicketDocument(IXMLDOMDocument2* dom) : CTicketDocument(u"PrintTicket", dom) {}
};
