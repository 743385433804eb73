#pragma once
// The parts of an XPS job as the pipeline passes them from filter to filter,
// and the provider and consumer that hand them over.

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/pipeline/streams.h"

enum EXpsCompressionOptions : DWORD {
  Compression_NotCompressed = 0,
  Compression_Normal = 1,
  Compression_Small = 2,
  Compression_Fast = 3,
};

enum EXpsFontOptions : DWORD {
  Font_Normal = 0,
  Font_Obfuscate = 1,
};

// Every part: its name in the package and its content.
class IPartBase : public IUnknown {
 public:
  // A new copy of the part name ("/Documents/1/Pages/1.fpage"); caller frees.
  virtual HRESULT GetUri(BSTR* uri) = 0;
  // The part's content from its start.
  virtual HRESULT GetStream(IPrintReadStream** stream) = 0;
  virtual HRESULT GetPartCompression(EXpsCompressionOptions* compression) = 0;
  virtual HRESULT SetPartCompression(EXpsCompressionOptions compression) = 0;
};

class IPartPrintTicket : public IPartBase {};
class IPartImage : public IPartBase {
 public:
  virtual HRESULT GetImageProperties(BSTR* contentType) = 0;
  virtual HRESULT SetImageContent(BSTR contentType) = 0;
};
class IPartColorProfile : public IPartBase {};
class IPartResourceDictionary : public IPartBase {};
class IPartThumbnail : public IPartBase {
 public:
  virtual HRESULT GetThumbnailProperties(BSTR* contentType) = 0;
  virtual HRESULT SetThumbnailContent(BSTR contentType) = 0;
};

class IPartFont : public IPartBase {
 public:
  virtual HRESULT GetFontProperties(BSTR* contentType, EXpsFontOptions* options) = 0;
  virtual HRESULT SetFontContent(BSTR contentType) = 0;
  // Font_Obfuscate: the package writer obfuscates the font's first bytes
  // with the key in its GUID part name.
  virtual HRESULT SetFontOptions(EXpsFontOptions options) = 0;
};

// Walks the names of the resource parts a page requires.
class IXpsPartIterator : public IUnknown {
 public:
  virtual void Reset() = 0;
  virtual BOOL IsDone() = 0;
  // The current part's name (caller frees) and the part itself.
  virtual HRESULT Current(BSTR* uri, IUnknown** part) = 0;
  virtual void Next() = 0;
};

// The package root (the part the fixed representation points at).
class IXpsDocument : public IUnknown {
 public:
  virtual HRESULT GetThumbnail(IPartThumbnail** thumbnail) = 0;
  virtual HRESULT SetThumbnail(IPartThumbnail* thumbnail) = 0;
};

// The parts that carry a print ticket answer GetPrintTicket with their own
// ticket, or HRESULT_FROM_WIN32(ERROR_NOT_FOUND) when they have none.
class IFixedDocumentSequence : public IPartBase {
 public:
  virtual HRESULT GetPrintTicket(IPartPrintTicket** ticket) = 0;
  virtual HRESULT SetPrintTicket(IPartPrintTicket* ticket) = 0;
};

class IFixedDocument : public IPartBase {
 public:
  virtual HRESULT GetPrintTicket(IPartPrintTicket** ticket) = 0;
  virtual HRESULT SetPrintTicket(IPartPrintTicket* ticket) = 0;
};

class IFixedPage : public IPartBase {
 public:
  virtual HRESULT GetPrintTicket(IPartPrintTicket** ticket) = 0;
  virtual HRESULT SetPrintTicket(IPartPrintTicket* ticket) = 0;
  // A resource the page requires, by part name.
  virtual HRESULT GetPagePart(LPCWSTR uri, IUnknown** part) = 0;
  // A stream whose content replaces the page's markup when the page is sent.
  virtual HRESULT GetWriteStream(IPrintWriteStream** stream) = 0;
  // Attaches a resource part (font, dictionary, image, profile) that the
  // page's markup then references.
  virtual HRESULT SetPagePart(IUnknown* part) = 0;
  virtual HRESULT DeleteResource(LPCWSTR uri) = 0;
  virtual HRESULT GetXpsPartIterator(IXpsPartIterator** iterator) = 0;
};

// Hands the filter the job's parts in package order: the XPS document, the
// sequence, then each document followed by its pages. A null part after the
// last; 0x8007003F once the job has been cancelled.
class IXpsDocumentProvider : public IUnknown {
 public:
  virtual HRESULT GetXpsPart(IUnknown** part) = 0;
};

// Takes the parts on to the next filter. CloseSender ends the job's output.
class IXpsDocumentConsumer : public IUnknown {
 public:
  virtual HRESULT SendXpsUnknown(IUnknown* part) = 0;
  virtual HRESULT SendXpsDocument(IXpsDocument* document) = 0;
  virtual HRESULT SendFixedDocumentSequence(IFixedDocumentSequence* sequence) = 0;
  virtual HRESULT SendFixedDocument(IFixedDocument* document) = 0;
  virtual HRESULT SendFixedPage(IFixedPage* page) = 0;
  virtual HRESULT CloseSender() = 0;
  // Creates a new resource part named uri answering riid (IID_IPartFont or
  // IID_IPartResourceDictionary, ...) and the stream its content goes into.
  virtual HRESULT GetNewEmptyPart(LPCWSTR uri, REFIID riid, void** part,
                                  IPrintWriteStream** stream) = 0;
};

inline constexpr IID IID_IPartBase = {0xeb9ba66f, 0x92de, 0x46ac, {0x92, 0xac, 0x59, 0x92, 0x84, 0xd0, 0x72, 0xaf}};
inline constexpr IID IID_IPartPrintTicket = {0xb1c49cb1, 0x0a2a, 0x435b, {0x96, 0xa4, 0x46, 0x9c, 0xec, 0xc8, 0x76, 0x87}};
inline constexpr IID IID_IPartImage = {0x88a9216e, 0x511a, 0x4655, {0xbe, 0x43, 0x4c, 0x05, 0x54, 0xea, 0x20, 0x35}};
inline constexpr IID IID_IPartColorProfile = {0x682496f8, 0xa2ce, 0x44b6, {0xab, 0x8f, 0xc5, 0xb7, 0xfb, 0xa9, 0xcd, 0x9f}};
inline constexpr IID IID_IPartResourceDictionary = {0x681ae020, 0x083f, 0x4f4d, {0xbd, 0xae, 0x0f, 0xd5, 0xbd, 0xf2, 0xf4, 0x13}};
inline constexpr IID IID_IPartThumbnail = {0xc0a4a5bb, 0x9d8b, 0x4df6, {0x87, 0x7e, 0x13, 0x2d, 0x6b, 0xd7, 0x62, 0x6b}};
inline constexpr IID IID_IPartFont = {0x4d7265df, 0x7b2f, 0x4533, {0x86, 0x68, 0x26, 0x4d, 0xa2, 0xb4, 0x3c, 0xa7}};
inline constexpr IID IID_IXpsPartIterator = {0xb0c2f7b3, 0xb7cb, 0x416b, {0xbf, 0x60, 0x8d, 0xa0, 0x54, 0x6d, 0x65, 0x66}};
inline constexpr IID IID_IXpsDocument = {0xf5a69afa, 0x20a9, 0x4fae, {0xb3, 0x3c, 0x03, 0xf1, 0xbb, 0xa4, 0x60, 0x79}};
inline constexpr IID IID_IFixedDocumentSequence = {0xbe7868e5, 0x3ef5, 0x44a9, {0x80, 0x4b, 0x89, 0x2f, 0x33, 0x18, 0x1f, 0xe1}};
inline constexpr IID IID_IFixedDocument = {0xc76b85e0, 0xce15, 0x4155, {0xb5, 0x0a, 0x29, 0xb8, 0xe2, 0xbe, 0xb6, 0xab}};
inline constexpr IID IID_IFixedPage = {0xd92ccef6, 0x21ea, 0x4add, {0xa0, 0xd5, 0x25, 0xf8, 0x73, 0xfa, 0x76, 0xdf}};
inline constexpr IID IID_IXpsDocumentProvider = {0x44467404, 0xd52a, 0x4654, {0xa5, 0xc8, 0xcc, 0x15, 0x23, 0x3a, 0xc4, 0xf6}};
inline constexpr IID IID_IXpsDocumentConsumer = {0x60acb608, 0xdc6b, 0x4b8a, {0x9f, 0x94, 0xb2, 0xc2, 0x81, 0x86, 0xb7, 0xfc}};
XPSWM_DECLARE_IID(IPartBase, IID_IPartBase);
XPSWM_DECLARE_IID(IPartPrintTicket, IID_IPartPrintTicket);
XPSWM_DECLARE_IID(IPartImage, IID_IPartImage);
XPSWM_DECLARE_IID(IPartColorProfile, IID_IPartColorProfile);
XPSWM_DECLARE_IID(IPartResourceDictionary, IID_IPartResourceDictionary);
XPSWM_DECLARE_IID(IPartThumbnail, IID_IPartThumbnail);
XPSWM_DECLARE_IID(IPartFont, IID_IPartFont);
XPSWM_DECLARE_IID(IXpsPartIterator, IID_IXpsPartIterator);
XPSWM_DECLARE_IID(IXpsDocument, IID_IXpsDocument);
XPSWM_DECLARE_IID(IFixedDocumentSequence, IID_IFixedDocumentSequence);
XPSWM_DECLARE_IID(IFixedDocument, IID_IFixedDocument);
XPSWM_DECLARE_IID(IFixedPage, IID_IFixedPage);
XPSWM_DECLARE_IID(IXpsDocumentProvider, IID_IXpsDocumentProvider);
XPSWM_DECLARE_IID(IXpsDocumentConsumer, IID_IXpsDocumentConsumer);
