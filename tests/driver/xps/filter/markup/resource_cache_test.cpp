/*
 * Tests CResourceCache against a fake consumer and fake fixed pages. Each test gives the cache
 * CTestPartWriter resources whose key, name, content and failures it sets. It then checks the
 * parts the consumer recorded, the bytes written to their streams and how often those streams were
 * closed, the parts attached to each page, the writers' counters and what LookupUri answers.
 * Together the tests fix the order key, name, creation, write, attach, the rule of one part per
 * exact key, and what each failed step leaves behind.
 */
#include "driver/xps/filter/markup/resource_cache.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/xps/filter/markup/unique_part_name.h"
#include "tests/support/fake_consumer.h"
#include "tests/support/fake_parts.h"

namespace {

using Call = CFakeConsumer::Call;

// A resource whose key, name and content the test decides; counts what the
// cache asks of it and notes which part interfaces the part it writes into
// answers.
class CTestPartWriter final : public CResourcePartWriter {
 public:
  CTestPartWriter(std::u16string key, std::u16string uri, std::string content = "<ResourceDictionary/>")
      : key_(std::move(key)), uri_(std::move(uri)), content_(std::move(content)) {}

  // writes also counts calls with a null argument. The part's interfaces are noted before
  // writeFailure is returned, so a failed write still reports the kind of part it got, and no
  // bytes reach the stream.
  HRESULT Write(IUnknown* part, IPrintWriteStream* stream) override {
    ++writes;
    if (!part || !stream) return E_POINTER;
    wroteFont = Answers(part, IID_IPartFont);
    wroteDictionary = Answers(part, IID_IPartResourceDictionary);
    if (FAILED(writeFailure)) return writeFailure;
    ULONG written = 0;
    return stream->WriteBytes(content_.data(), static_cast<ULONG>(content_.size()), &written);
  }
  HRESULT GetKey(BSTR* key) override {
    ++keyRequests;
    return HandOut(key_, keyFailure, key);
  }
  HRESULT GetUri(BSTR* uri) override {
    ++uriRequests;
    return HandOut(uri_, uriFailure, uri);
  }

  HRESULT keyFailure = S_OK;
  HRESULT uriFailure = S_OK;
  HRESULT writeFailure = S_OK;
  int keyRequests = 0;
  int uriRequests = 0;
  int writes = 0;
  bool wroteFont = false;
  bool wroteDictionary = false;

 private:
  static bool Answers(IUnknown* part, REFIID iid) {
    CComPtr<IUnknown> answer;
    return SUCCEEDED(part->QueryInterface(iid, reinterpret_cast<void**>(&answer)));
  }
  // out is cleared first, so every path leaves it defined. Empty text answers S_OK with a null
  // string, which lets a test give the cache a missing key without a failure code.
  static HRESULT HandOut(const std::u16string& text, HRESULT failure, BSTR* out) {
    *out = nullptr;
    if (FAILED(failure)) return failure;
    if (text.empty()) return S_OK;
    *out = SysAllocString(text.c_str());
    return *out ? S_OK : E_OUTOFMEMORY;
  }

  std::u16string key_;
  std::u16string uri_;
  std::string content_;
};

// Compares COM identities: an object answers IUnknown with one canonical pointer, whatever
// interfaces the two pointers came through.
bool SameObject(IUnknown* left, IUnknown* right) {
  CComPtr<IUnknown> a;
  CComPtr<IUnknown> b;
  if (FAILED(left->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)))) return false;
  if (FAILED(right->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)))) return false;
  return a.Get() == b.Get();
}

// The name the cache holds for key, or the failure of the lookup as text.
std::u16string Lookup(const CResourceCache& cache, LPCWSTR key) {
  BSTR uri = nullptr;
  const HRESULT hr = cache.LookupUri(key, &uri);
  // The string is freed even on failure. A failure that still hands back a name is reported apart,
  // so a test can see an output left set.
  const std::unique_ptr<WCHAR, decltype(&SysFreeString)> owned(uri, &SysFreeString);
  if (FAILED(hr)) return uri ? u"<failed with a name>" : u"<failed>";
  return uri ? std::u16string(uri) : u"<null>";
}

// The real generator makes the names, so each call yields a different one; on failure the EXPECT
// reports it and the result is empty.
std::u16string NewDictionaryName() {
  BSTR name = nullptr;
  EXPECT_EQ(MakeUniquePartName(u"Watermark", kPartNameKindResourceDictionary, &name), S_OK);
  const std::u16string text = name ? name : u"";
  SysFreeString(name);
  return text;
}

// Reads a record's part as the fake font part, to see its reference count; meaningful only for a
// font part's record.
CFakeFontPart* FontPart(const CFakeConsumer::Record& record) {
  return static_cast<CFakeFontPart*>(static_cast<IPartFont*>(static_cast<IUnknown*>(record.part)));
}

// Each test gets a fresh consumer, two pages with distinct part names and an empty cache.
class ResourceCacheTest : public ::testing::Test {
 protected:
  CComPtr<CFakeConsumer> consumer = MakeFake<CFakeConsumer>();
  CComPtr<CFakeFixedPage> page1 = MakeFake<CFakeFixedPage>(u"/Documents/1/Pages/1.fpage");
  CComPtr<CFakeFixedPage> page2 = MakeFake<CFakeFixedPage>(u"/Documents/1/Pages/2.fpage");
  CResourceCache cache;
};

// Two pages with the same watermark: each resource is created and written
// once, and both pages reference both parts. The second page's writers name
// parts of their own, as real ones do, and are never asked for them.
TEST_F(ResourceCacheTest, TwoPagesShareOneFontPartAndOneDictionaryPart) {
  const std::u16string fontName = u"/0B7E4D3A-6C1F-4A8E-9D2B-5F3C8A1E7D40.odttf";
  const std::u16string dictionaryName = NewDictionaryName();
  CTestPartWriter font1(u"Arial_1_WATERMARK", fontName, "font bytes");
  CTestPartWriter dictionary1(u"1_WATERMARK_48_Arial_1", dictionaryName);
  CTestPartWriter font2(u"Arial_1_WATERMARK", u"/8C5B1E2F-0A3D-4B6C-9E7F-1D2A3B4C5D6E.odttf");
  CTestPartWriter dictionary2(u"1_WATERMARK_48_Arial_1", NewDictionaryName());

  // page2 brings the same two keys with names of their own, so its calls must be answered from the
  // cache.
  ASSERT_EQ(cache.AddFontPart(consumer, page1, &font1), S_OK);
  ASSERT_EQ(cache.AddDictionaryPart(consumer, page1, &dictionary1), S_OK);
  ASSERT_EQ(cache.AddFontPart(consumer, page2, &font2), S_OK);
  ASSERT_EQ(cache.AddDictionaryPart(consumer, page2, &dictionary2), S_OK);

  const auto& records = consumer->Records();
  // Two creations, not four, because page2's keys are already held.
  ASSERT_EQ(consumer->Count(Call::GetNewEmptyPart), 2u);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].uri, fontName);
  EXPECT_TRUE(IsEqualGUID(records[0].iid, IID_IPartFont));
  EXPECT_EQ(records[0].stream->Bytes(), "font bytes");
  EXPECT_EQ(records[1].uri, dictionaryName);
  EXPECT_TRUE(IsEqualGUID(records[1].iid, IID_IPartResourceDictionary));
  EXPECT_EQ(records[1].stream->Bytes(), "<ResourceDictionary/>");
  for (const auto& record : records) {
    EXPECT_EQ(record.stream->CloseCount(), 1);
    EXPECT_EQ(record.stream->WritesAfterClose(), 0);
  }
  for (CFakeFixedPage* page : {page1.Get(), page2.Get()}) {
    ASSERT_EQ(page->PageParts().size(), 2u);
    EXPECT_TRUE(SameObject(page->PageParts()[0], records[0].part));
    EXPECT_TRUE(SameObject(page->PageParts()[1], records[1].part));
  }
  EXPECT_EQ(font1.writes + dictionary1.writes, 2);
  // page2's writers are answered by key, so their names are never asked for, and each lookup keeps
  // the first name.
  EXPECT_EQ(font2.uriRequests + font2.writes + dictionary2.uriRequests + dictionary2.writes, 0);
  EXPECT_EQ(Lookup(cache, u"Arial_1_WATERMARK"), fontName);
  EXPECT_EQ(Lookup(cache, u"1_WATERMARK_48_Arial_1"), dictionaryName);
}

TEST_F(ResourceCacheTest, DifferentKeysGetPartsOfTheirOwn) {
  // Keys compare exactly: a difference in case or a missing last character makes a different key.
  const struct {
    const char* name;
    std::u16string first;
    std::u16string second;
  } cases[] = {
      {"different watermarks", u"1_DRAFT_48_Arial_0", u"1_COPY_48_Arial_0"},
      {"keys differing in case only", u"1_Draft_48_Arial_0", u"1_DRAFT_48_Arial_0"},
      {"one key a prefix of the other", u"1_DRAFT_48_Arial_0", u"1_DRAFT_48_Arial_"},
  };
  // Each case runs on its own cache, consumer and page, so records index from zero.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CResourceCache jobCache;
    CComPtr<CFakeConsumer> jobConsumer = MakeFake<CFakeConsumer>();
    CComPtr<CFakeFixedPage> page = MakeFake<CFakeFixedPage>();
    CTestPartWriter first(c.first, NewDictionaryName(), "first");
    CTestPartWriter second(c.second, NewDictionaryName(), "second");
    ASSERT_EQ(jobCache.AddDictionaryPart(jobConsumer, page, &first), S_OK);
    ASSERT_EQ(jobCache.AddDictionaryPart(jobConsumer, page, &second), S_OK);
    const auto& records = jobConsumer->Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_NE(records[0].uri, records[1].uri);
    EXPECT_EQ(records[0].stream->Bytes(), "first");
    EXPECT_EQ(records[1].stream->Bytes(), "second");
    EXPECT_EQ(page->PageParts().size(), 2u);
    EXPECT_EQ(Lookup(jobCache, c.first.c_str()), records[0].uri);
    EXPECT_EQ(Lookup(jobCache, c.second.c_str()), records[1].uri);
  }
}

TEST_F(ResourceCacheTest, LookupUriAnswersOnlyForKeysItHolds) {
  CTestPartWriter writer(u"held", u"/held.xml");
  ASSERT_EQ(cache.AddDictionaryPart(consumer, page1, &writer), S_OK);
  const struct {
    const char* name;
    LPCWSTR key;
    HRESULT expected;
  } cases[] = {
      {"key never added", u"never added", E_FAIL},
      {"held key in another case", u"HELD", E_FAIL},
      {"empty key", u"", E_INVALIDARG},
      {"null key", nullptr, E_INVALIDARG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A stale string in the out parameter shows that every failure sets it to null; stale keeps
    // the pointer so it can be freed.
    BSTR uri = SysAllocString(u"stale");
    BSTR stale = uri;
    EXPECT_EQ(cache.LookupUri(c.key, &uri), c.expected);
    EXPECT_EQ(uri, nullptr);
    SysFreeString(stale);
  }
  // A null out parameter is refused even for a held key.
  EXPECT_EQ(cache.LookupUri(u"held", nullptr), E_POINTER);
  EXPECT_EQ(Lookup(cache, u"held"), u"/held.xml");
  EXPECT_EQ(consumer->Records().size(), 1u) << "a lookup never changes the cache";
}

// Until the consumer has created a part, a failure leaves no trace: nothing
// created, nothing attached, nothing cached.
TEST_F(ResourceCacheTest, FailuresBeforeThePartExistsLeaveNoTrace) {
  // uriRequests shows how far the cache got. A failing or empty key stops it before the name is
  // asked for. A refused name and a refused part each come after one name request.
  const struct {
    const char* name;
    std::u16string key;
    std::function<void(CTestPartWriter&, CFakeConsumer&)> arrange;
    HRESULT expected;
    int uriRequests;
  } cases[] = {
      {"key unavailable", u"key", [](CTestPartWriter& w, CFakeConsumer&) { w.keyFailure = E_PENDING; }, E_PENDING, 0},
      {"empty key", u"", [](CTestPartWriter&, CFakeConsumer&) {}, E_INVALIDARG, 0},
      {"name unavailable", u"key", [](CTestPartWriter& w, CFakeConsumer&) { w.uriFailure = E_OUTOFMEMORY; },
       E_OUTOFMEMORY, 1},
      {"consumer refuses the part", u"key",
       [](CTestPartWriter&, CFakeConsumer& c) { c.FailAt(Call::GetNewEmptyPart, 0, E_ACCESSDENIED); },
       E_ACCESSDENIED, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CResourceCache jobCache;
    CComPtr<CFakeConsumer> jobConsumer = MakeFake<CFakeConsumer>();
    CComPtr<CFakeFixedPage> page = MakeFake<CFakeFixedPage>();
    CTestPartWriter writer(c.key, u"/key.xml");
    c.arrange(writer, *jobConsumer);
    EXPECT_EQ(jobCache.AddFontPart(jobConsumer, page, &writer), c.expected);
    EXPECT_EQ(writer.uriRequests, c.uriRequests);
    EXPECT_EQ(writer.writes, 0);
    EXPECT_TRUE(page->PageParts().empty());
    // A refused creation may leave a record, but never one that holds a part.
    for (const auto& record : jobConsumer->Records()) EXPECT_FALSE(record.part);
    EXPECT_EQ(Lookup(jobCache, u"key"), u"<failed>");
  }
  CTestPartWriter writer(u"key", u"/key.xml");
  // A null consumer, page or writer is refused before the key is asked for, as keyRequests staying
  // zero shows.
  EXPECT_EQ(cache.AddFontPart(nullptr, page1, &writer), E_POINTER);
  EXPECT_EQ(cache.AddDictionaryPart(consumer, nullptr, &writer), E_POINTER);
  EXPECT_EQ(cache.AddDictionaryPart(consumer, page1, nullptr), E_POINTER);
  EXPECT_EQ(writer.keyRequests, 0);
}

TEST_F(ResourceCacheTest, ANameTheConsumerRefusedMayBeUsedAgain) {
  // Only the consumer's GetNewEmptyPart is scripted to fail. The second Add creates a part under
  // the same name, so a refusal does not block that name.
  consumer->FailAt(Call::GetNewEmptyPart, 0, E_OUTOFMEMORY);
  CTestPartWriter writer(u"key", u"/key.xml");
  ASSERT_EQ(cache.AddDictionaryPart(consumer, page1, &writer), E_OUTOFMEMORY);
  ASSERT_EQ(cache.AddDictionaryPart(consumer, page1, &writer), S_OK);
  // The refused call is recorded as well, without a part.
  ASSERT_EQ(consumer->Records().size(), 2u);
  EXPECT_EQ(consumer->Records()[1].uri, u"/key.xml");
  EXPECT_EQ(Lookup(cache, u"key"), u"/key.xml");
}

// A part whose writing failed is in the package under its name. The cache
// keeps no entry for it, never creates that name again, and lets a later page
// write the resource afresh under a new name.
TEST_F(ResourceCacheTest, AFailedWriteBlocksItsNameButNotItsKey) {
  const HRESULT fileNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  CTestPartWriter failing(u"Arial_0", u"/A.odttf");
  failing.writeFailure = fileNotFound;
  // Write fails, but the stream is still closed, nothing is attached and the key keeps no entry.
  EXPECT_EQ(cache.AddFontPart(consumer, page1, &failing), fileNotFound);
  ASSERT_EQ(consumer->Records().size(), 1u);
  EXPECT_EQ(consumer->Records()[0].stream->CloseCount(), 1) << "closed whatever Write returned";
  EXPECT_EQ(FontPart(consumer->Records()[0])->References(), 1u) << "the cache kept a reference";
  EXPECT_TRUE(page1->PageParts().empty());
  EXPECT_EQ(Lookup(cache, u"Arial_0"), u"<failed>");

  CTestPartWriter sameName(u"Arial_0", u"/A.odttf");
  // The same name brings back the remembered failure without asking the consumer or calling Write.
  EXPECT_EQ(cache.AddFontPart(consumer, page2, &sameName), fileNotFound);
  EXPECT_EQ(sameName.writes, 0);
  EXPECT_EQ(consumer->Records().size(), 1u) << "a second part of the same name was created";
  EXPECT_TRUE(page2->PageParts().empty());

  CTestPartWriter newName(u"Arial_0", u"/B.odttf", "font");
  // Only the name is blocked: the same key under a new name is created, written and attached, and
  // it becomes the key's entry.
  EXPECT_EQ(cache.AddFontPart(consumer, page2, &newName), S_OK);
  ASSERT_EQ(consumer->Records().size(), 2u);
  EXPECT_EQ(consumer->Records()[1].uri, u"/B.odttf");
  EXPECT_EQ(consumer->Records()[1].stream->Bytes(), "font");
  ASSERT_EQ(page2->PageParts().size(), 1u);
  EXPECT_TRUE(SameObject(page2->PageParts()[0], consumer->Records()[1].part));
  EXPECT_EQ(Lookup(cache, u"Arial_0"), u"/B.odttf");
}

TEST_F(ResourceCacheTest, ANameWrittenForOneKeyIsNotCreatedForAnother) {
  CTestPartWriter first(u"first", u"/shared.xml");
  CTestPartWriter second(u"second", u"/shared.xml");
  ASSERT_EQ(cache.AddDictionaryPart(consumer, page1, &first), S_OK);
  // The name belongs to the first key's part. The cache answers with this code without asking the
  // consumer, and the second writer never writes.
  EXPECT_EQ(cache.AddDictionaryPart(consumer, page2, &second), HRESULT_FROM_WIN32(183));  // already exists
  EXPECT_EQ(second.writes, 0);
  EXPECT_EQ(consumer->Records().size(), 1u);
  EXPECT_TRUE(page2->PageParts().empty());
  EXPECT_EQ(Lookup(cache, u"second"), u"<failed>");
  EXPECT_EQ(Lookup(cache, u"first"), u"/shared.xml");
}

// The part was written; only attaching it to this page failed. It stays
// cached, and the next page gets it without a second write.
TEST_F(ResourceCacheTest, AFailedAttachKeepsTheWrittenPart) {
  // Only attaching to page1 fails; by then the part has been created and written.
  page1->FailSetPagePartWith(E_HANDLE);
  CTestPartWriter writer(u"key", u"/key.xml");
  EXPECT_EQ(cache.AddDictionaryPart(consumer, page1, &writer), E_HANDLE);
  EXPECT_EQ(Lookup(cache, u"key"), u"/key.xml");
  CTestPartWriter again(u"key", u"/other.xml");
  // again's name is never used: page2 gets the part cached under key, and there is still one
  // record.
  EXPECT_EQ(cache.AddDictionaryPart(consumer, page2, &again), S_OK);
  EXPECT_EQ(consumer->Records().size(), 1u);
  EXPECT_EQ(page2->PageParts().size(), 1u);
}

// A part made sure of before it is attached: written once, attached only
// by the Add operation that follows, and never written again.
TEST_F(ResourceCacheTest, AnEnsuredPartIsWrittenButNotAttached) {
  CTestPartWriter font(u"font", u"/F.odttf", "font bytes");
  ASSERT_EQ(cache.EnsureFontPart(consumer, &font), S_OK);
  // The second Ensure finds the key, so nothing is created or written.
  ASSERT_EQ(cache.EnsureFontPart(consumer, &font), S_OK);
  EXPECT_TRUE(page1->PageParts().empty());
  EXPECT_EQ(font.writes, 1);
  EXPECT_TRUE(font.wroteFont);
  EXPECT_EQ(Lookup(cache, u"font"), u"/F.odttf");

  // An Add after Ensure only attaches: still one record and one write.
  ASSERT_EQ(cache.AddFontPart(consumer, page1, &font), S_OK);
  ASSERT_EQ(consumer->Records().size(), 1u);
  ASSERT_EQ(page1->PageParts().size(), 1u);
  EXPECT_TRUE(SameObject(page1->PageParts()[0], consumer->Records()[0].part));
  EXPECT_EQ(font.writes, 1);
  EXPECT_EQ(cache.EnsureFontPart(nullptr, &font), E_POINTER);
  EXPECT_EQ(cache.EnsureFontPart(consumer, nullptr), E_POINTER);

  CTestPartWriter dictionary(u"dictionary", u"/D.xml");
  // An ensured dictionary leaves page1 with only the font part attached earlier.
  ASSERT_EQ(cache.EnsureDictionaryPart(consumer, &dictionary), S_OK);
  EXPECT_TRUE(dictionary.wroteDictionary);
  EXPECT_EQ(page1->PageParts().size(), 1u);
  EXPECT_EQ(Lookup(cache, u"dictionary"), u"/D.xml");
}

TEST_F(ResourceCacheTest, WritersGetThePartOfTheKindAskedFor) {
  CTestPartWriter font(u"font", u"/F.odttf");
  CTestPartWriter dictionary(u"dictionary", u"/D.xml");
  ASSERT_EQ(cache.AddFontPart(consumer, page1, &font), S_OK);
  ASSERT_EQ(cache.AddDictionaryPart(consumer, page1, &dictionary), S_OK);
  // The kind is read through QueryInterface on the part handed to Write.
  EXPECT_TRUE(font.wroteFont);
  EXPECT_FALSE(font.wroteDictionary);
  EXPECT_TRUE(dictionary.wroteDictionary);
  EXPECT_FALSE(dictionary.wroteFont);
}

TEST_F(ResourceCacheTest, DestroyingTheCacheReleasesItsParts) {
  auto jobCache = std::make_unique<CResourceCache>();
  CTestPartWriter font(u"font", u"/F.odttf");
  ASSERT_EQ(jobCache->AddFontPart(consumer, page1, &font), S_OK);
  CFakeFontPart* part = FontPart(consumer->Records()[0]);
  const ULONG held = part->References();  // the consumer's record, the page, the cache
  EXPECT_EQ(held, 3u);
  jobCache.reset();
  // Only the cache's reference goes; the record and the page keep theirs.
  EXPECT_EQ(part->References(), held - 1);
}

}  // namespace
