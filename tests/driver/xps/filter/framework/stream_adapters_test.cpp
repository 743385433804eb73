// The two views of a pipeline read stream: forward reading for the XML
// reader, and reading, seeking and Stat for the DOM loader.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "driver/xps/filter/common/xd_exception.h"
#include "driver/xps/filter/framework/print_read_istream.h"
#include "driver/xps/filter/framework/print_read_sequential_stream.h"
#include "platform/com/runtime.h"
#include "tests/support/fake_streams.h"

namespace {

using Kind = CFakeReadStream::Call::Kind;

// The ticket text is 18 characters long, and sizeof(kTicket) is 19 because it counts the
// terminator. That is why every size check below subtracts one.
constexpr char kTicket[] = "<psf:PrintTicket/>";

// Joins the high and low 32-bit halves of a FILETIME into one 64-bit count, so two timestamps can
// be compared with plain < and >.
ULONGLONG Ticks(const FILETIME& time) {
  return static_cast<ULONGLONG>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

// Reads everything through an ISequentialStream in small steps.
std::string ReadAll(ISequentialStream* stream, ULONG step) {
  // Only a failed Read or a zero-byte Read ends the loop, so short reads keep it going and
  // whatever was gathered so far is returned. The step must not exceed the 16-byte buffer.
  std::string text;
  char buffer[16];
  for (;;) {
    ULONG read = 0;
    if (FAILED(stream->Read(buffer, step, &read)) || read == 0) return text;
    text.append(buffer, read);
  }
}

// ---------------------------------------------------------------------------
// CPrintReadSequentialStream

CComPtr<ISequentialStream> MakeSequential(IPrintReadStream* stream) {
  CComPtr<ISequentialStream> adapter;
  // This uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions that
  // return void. On failure the caller gets a null adapter and the test crashes on it instead of
  // stopping cleanly.
  EXPECT_EQ(CPrintReadSequentialStream::Create(stream, &adapter), S_OK);
  return adapter;
}

TEST(PrintReadSequentialStream, ReadsTheWrappedStreamToItsEnd) {
  CComPtr<CFakeReadStream> source = MakeFake<CFakeReadStream>(kTicket);
  source->LimitReadsTo(5);
  CComPtr<ISequentialStream> adapter = MakeSequential(source);

  // With step 8, ReadAll keeps asking until the adapter reports zero bytes. The whole 18-byte
  // ticket must come back intact even though the source is limited by LimitReadsTo(5).
  EXPECT_EQ(ReadAll(adapter, 8), kTicket);
  // Each Read was one ReadBytes with an end flag of the adapter's own.
  for (const CFakeReadStream::Call& call : source->Calls()) {
    // Every recorded source call must be a ReadBytes for exactly the 8 bytes the caller asked for.
    // It must pass a read count and an end flag even when the caller passed neither.
    EXPECT_EQ(call.kind, Kind::ReadBytes);
    EXPECT_EQ(call.count, 8u);
    EXPECT_TRUE(call.readGiven);
    EXPECT_TRUE(call.endGiven);
  }
}

TEST(PrintReadSequentialStream, PassesANullReadCountAndTheResultThrough) {
  CComPtr<CFakeReadStream> source = MakeFake<CFakeReadStream>(kTicket);
  CComPtr<ISequentialStream> adapter = MakeSequential(source);
  char buffer[4];

  // Passing a null count to the adapter still succeeds and fills the buffer. readGiven being false
  // below shows the null was passed on to the source as it is.
  EXPECT_EQ(adapter->Read(buffer, 4, nullptr), S_OK);
  EXPECT_EQ(std::string(buffer, 4), "<psf");
  ASSERT_EQ(source->Calls().size(), 1u);
  EXPECT_FALSE(source->Calls()[0].readGiven);

  // Once the source fails, the adapter's Read must return the source's failure code unchanged.
  source->FailReadsWith(E_ACCESSDENIED);
  ULONG read = 99;
  EXPECT_EQ(adapter->Read(buffer, 4, &read), E_ACCESSDENIED);
}

TEST(PrintReadSequentialStream, WritingIsNotSupported) {
  CComPtr<ISequentialStream> adapter = MakeSequential(MakeFake<CFakeReadStream>(kTicket));
  ULONG written = 0;
  // The adapter is read-only, so Write answers E_NOTIMPL.
  EXPECT_EQ(adapter->Write("x", 1, &written), E_NOTIMPL);
}

TEST(PrintReadSequentialStream, AnswersOnlyItsOwnInterfaces) {
  CComPtr<ISequentialStream> adapter = MakeSequential(MakeFake<CFakeReadStream>(kTicket));
  // Both IUnknown and ISequentialStream must return the same pointer. Each successful query adds a
  // reference, which the loop gives back straight away.
  for (const IID& iid : {IID_IUnknown, IID_ISequentialStream}) {
    void* answer = nullptr;
    EXPECT_EQ(adapter->QueryInterface(iid, &answer), S_OK);
    EXPECT_EQ(answer, static_cast<ISequentialStream*>(adapter));
    static_cast<IUnknown*>(answer)->Release();
  }
  // The out pointer starts out pointing at itself, so the nullptr check proves that a refused
  // query clears it.
  void* answer = &answer;
  EXPECT_EQ(adapter->QueryInterface(IID_IStream, &answer), E_NOINTERFACE);
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(adapter->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST(PrintReadSequentialStream, HoldsTheWrappedStreamUntilTheLastRelease) {
  CComPtr<CFakeReadStream> source = MakeFake<CFakeReadStream>(kTicket);
  ISequentialStream* adapter = nullptr;
  ASSERT_EQ(CPrintReadSequentialStream::Create(source, &adapter), S_OK);
  // The source now has two references: one held by the `source` CComPtr and one taken by the
  // adapter in Create.
  EXPECT_EQ(source->References(), 2u);
  // The adapter starts at 1 after Create, so AddRef gives 2 and the next Release gives 1. Only the
  // final Release to 0 lets go of the source, dropping it back to 1.
  EXPECT_EQ(adapter->AddRef(), 2u);
  EXPECT_EQ(adapter->Release(), 1u);
  EXPECT_EQ(source->References(), 2u);
  EXPECT_EQ(adapter->Release(), 0u);
  EXPECT_EQ(source->References(), 1u);
}

TEST(PrintReadSequentialStream, CreationRefusesNullArguments) {
  // The output starts out non-null, so the check below proves that a refused Create writes
  // nullptr.
  ISequentialStream* adapter = reinterpret_cast<ISequentialStream*>(&adapter);
  EXPECT_EQ(CPrintReadSequentialStream::Create(nullptr, &adapter), E_POINTER);
  EXPECT_EQ(adapter, nullptr);
  // A null output pointer is refused even when the wrapped stream is valid.
  EXPECT_EQ(CPrintReadSequentialStream::Create(MakeFake<CFakeReadStream>(""), nullptr), E_POINTER);
}

// ---------------------------------------------------------------------------
// CPrintReadIStream

CComPtr<IStream> MakeStream(IPrintReadStream* stream) {
  CComPtr<IStream> adapter;
  // As with MakeSequential, EXPECT is used because the function returns a value, and a failed
  // Create yields a null adapter.
  EXPECT_EQ(CPrintReadIStream::Create(stream, &adapter), S_OK);
  return adapter;
}

// The STATSTG is zeroed first so unset fields compare predictably. STATFLAG_NONAME means no name
// string is allocated, so the caller has nothing to free.
STATSTG StatOf(IStream* stream, HRESULT expected = S_OK) {
  STATSTG stat;
  std::memset(&stat, 0, sizeof(stat));
  EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), expected);
  return stat;
}

TEST(PrintReadIStream, ConstructionRefusesANullStream) {
  try {
    // The constructor reports a null stream by throwing CXDException. If it ever returned, the
    // object is released and the test fails.
    IStream* adapter = new CPrintReadIStream(nullptr);
    adapter->Release();
    ADD_FAILURE() << "constructed over nothing";
  } catch (const CXDException& failure) {
    EXPECT_EQ(failure.GetHResult(), E_POINTER);
  }
  // Create turns the same null stream into an E_POINTER return and writes nullptr to the output
  // that was preset to a non-null value.
  IStream* adapter = reinterpret_cast<IStream*>(&adapter);
  EXPECT_EQ(CPrintReadIStream::Create(nullptr, &adapter), E_POINTER);
  EXPECT_EQ(adapter, nullptr);
}

TEST(PrintReadIStream, AnswersIStreamAndIUnknownOnly) {
  CComPtr<IStream> adapter = MakeStream(MakeFake<CFakeReadStream>(kTicket));
  for (const IID& iid : {IID_IUnknown, IID_IStream}) {
    void* answer = nullptr;
    EXPECT_EQ(adapter->QueryInterface(iid, &answer), S_OK);
    EXPECT_EQ(answer, static_cast<IStream*>(adapter));
    static_cast<IUnknown*>(answer)->Release();
  }
  void* answer = &answer;
  // IStream derives from ISequentialStream, but this adapter still refuses the base interface's
  // IID and clears the out pointer.
  EXPECT_EQ(adapter->QueryInterface(IID_ISequentialStream, &answer), E_NOINTERFACE);
  EXPECT_EQ(answer, nullptr);
}

TEST(PrintReadIStream, ReadsAndSeeksThroughTheWrappedStream) {
  CComPtr<CFakeReadStream> source = MakeFake<CFakeReadStream>(kTicket);
  CComPtr<IStream> adapter = MakeStream(source);
  char buffer[32];
  ULONG read = 0;

  // The 32-byte buffer is larger than the 18-byte ticket, so one Read returns all of it.
  ASSERT_EQ(adapter->Read(buffer, sizeof(buffer), &read), S_OK);
  EXPECT_EQ(std::string(buffer, read), kTicket);

  LARGE_INTEGER move;
  move.QuadPart = 5;
  ULARGE_INTEGER position;
  position.QuadPart = 0;
  // STREAM_SEEK_SET to 5 reports the new position 5 through the out value.
  ASSERT_EQ(adapter->Seek(move, STREAM_SEEK_SET, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 5u);
  move.QuadPart = -3;
  // Seeking -3 from the end lands at 18 - 3 = 15, so the next Read returns the last three
  // characters, "t/>".
  ASSERT_EQ(adapter->Seek(move, STREAM_SEEK_END, nullptr), S_OK);
  ASSERT_EQ(adapter->Read(buffer, sizeof(buffer), &read), S_OK);
  EXPECT_EQ(std::string(buffer, read), "t/>");
  // The source saw the calls in order: the Read at index 0, then the SET seek with offset 5 at
  // index 1, then the END seek at index 2. This shows the offset and origin were passed through
  // unchanged.
  EXPECT_EQ(source->Calls()[1].offset, 5);
  EXPECT_EQ(source->Calls()[2].origin, STREAM_SEEK_END);
}

TEST(PrintReadIStream, FailedSeekLeavesThePositionOutValueAlone) {
  CComPtr<CFakeReadStream> source = MakeFake<CFakeReadStream>(kTicket);
  CComPtr<IStream> adapter = MakeStream(source);
  LARGE_INTEGER move;
  // Moving to -1 from the start would land before byte 0. The seek fails with
  // STG_E_INVALIDFUNCTION, and the caller's preset 77 must survive.
  move.QuadPart = -1;
  ULARGE_INTEGER position;
  position.QuadPart = 77;
  EXPECT_EQ(adapter->Seek(move, STREAM_SEEK_SET, &position), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(position.QuadPart, 77u);
}

TEST(PrintReadIStream, ReadRequiresBufferAndCount) {
  CComPtr<CFakeReadStream> source = MakeFake<CFakeReadStream>(kTicket);
  CComPtr<IStream> adapter = MakeStream(source);
  char buffer[4];
  ULONG read = 0;
  // A null buffer or a null count is refused with E_POINTER, even for a zero-byte request. Nothing
  // reaches the source.
  EXPECT_EQ(adapter->Read(nullptr, 4, &read), E_POINTER);
  EXPECT_EQ(adapter->Read(buffer, 4, nullptr), E_POINTER);
  EXPECT_EQ(adapter->Read(nullptr, 0, &read), E_POINTER);
  EXPECT_TRUE(source->Calls().empty());
}

TEST(PrintReadIStream, ZeroByteReadSucceedsWithoutReadingAndStillTouchesTheAccessTime) {
  CComPtr<CFakeReadStream> source = MakeFake<CFakeReadStream>(kTicket);
  CComPtr<IStream> adapter = MakeStream(source);
  // This first Stat can itself seek the source to measure the size, which is why the call count is
  // taken after it.
  const STATSTG before = StatOf(adapter);
  // Taken in the order modification, creation, access.
  EXPECT_LE(Ticks(before.mtime), Ticks(before.ctime));
  EXPECT_LE(Ticks(before.ctime), Ticks(before.atime));
  // The 2 ms pause is many FILETIME ticks of 100 ns each, so a touched access time is strictly
  // later than the one taken before.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const std::size_t seeks = source->Calls().size();

  char buffer[1];
  ULONG read = 5;
  EXPECT_EQ(adapter->Read(buffer, 0, &read), S_OK);

  // A zero-byte Read adds no source call, yet the access time below moves forward while the
  // modification and creation times stay the same.
  EXPECT_EQ(source->Calls().size(), seeks) << "nothing reached the wrapped stream";
  const STATSTG after = StatOf(adapter);
  EXPECT_GT(Ticks(after.atime), Ticks(before.atime));
  EXPECT_EQ(Ticks(after.mtime), Ticks(before.mtime));
  EXPECT_EQ(Ticks(after.ctime), Ticks(before.ctime));
}

TEST(PrintReadIStream, StatDescribesAReadOnlyStreamAndLeavesTheReservedFieldAlone) {
  CComPtr<IStream> adapter = MakeStream(MakeFake<CFakeReadStream>(kTicket));
  STATSTG stat;
  // Every byte is filled with 0xAB so a field that Stat leaves alone keeps a recognisable value.
  // The reserved field is copied now to check it later.
  std::memset(&stat, 0xAB, sizeof(stat));
  const DWORD reserved = stat.reserved;

  ASSERT_EQ(adapter->Stat(&stat, STATFLAG_DEFAULT), S_OK);

  // With STATFLAG_DEFAULT the name is allocated for the caller, who frees it with CoTaskMemFree as
  // the STATSTG convention requires.
  ASSERT_NE(stat.pwcsName, nullptr);
  EXPECT_EQ(std::u16string(stat.pwcsName), u"PrintReadStream");
  CoTaskMemFree(stat.pwcsName);
  EXPECT_EQ(stat.type, STGTY_STREAM);
  // The size reported is the 18 ticket bytes, without the terminator.
  EXPECT_EQ(stat.cbSize.QuadPart, sizeof(kTicket) - 1);
  EXPECT_EQ(stat.grfMode, STGM_SHARE_DENY_WRITE);
  EXPECT_EQ(stat.grfLocksSupported, LOCK_WRITE);
  EXPECT_TRUE(IsEqualGUID(stat.clsid, GUID_NULL));
  EXPECT_EQ(stat.grfStateBits, 0u);
  EXPECT_EQ(stat.reserved, reserved);
}

TEST(PrintReadIStream, StatGivesANameOnlyForTheDefaultFlag) {
  CComPtr<IStream> adapter = MakeStream(MakeFake<CFakeReadStream>(kTicket));
  // Only STATFLAG_DEFAULT (0) yields a name. STATFLAG_NONAME (1), 2 and all-ones each leave
  // pwcsName null.
  for (DWORD flags : {STATFLAG_NONAME, DWORD{2}, DWORD{0xFFFFFFFF}}) {
    STATSTG stat;
    // pwcsName starts out non-null so each check proves that Stat wrote nullptr.
    stat.pwcsName = reinterpret_cast<LPWSTR>(&stat);
    EXPECT_EQ(adapter->Stat(&stat, flags), S_OK);
    EXPECT_EQ(stat.pwcsName, nullptr) << flags;
  }
  EXPECT_EQ(adapter->Stat(nullptr, STATFLAG_NONAME), E_POINTER);
}

TEST(PrintReadIStream, StatMeasuresOnceAndPutsThePositionBack) {
  CComPtr<CFakeReadStream> source = MakeFake<CFakeReadStream>(kTicket);
  CComPtr<IStream> adapter = MakeStream(source);
  char buffer[3];
  ULONG read = 0;
  // After reading 3 bytes the stream position is 3, and this Read is source call 0.
  ASSERT_EQ(adapter->Read(buffer, 3, &read), S_OK);

  // Stat measures the size with three seeks. It seeks CUR to learn the position 3, seeks END to
  // learn the size 18, then seeks SET back to offset 3, so the reader's position is unchanged.
  EXPECT_EQ(StatOf(adapter).cbSize.QuadPart, sizeof(kTicket) - 1);
  EXPECT_EQ(source->Position(), 3u);
  const std::vector<CFakeReadStream::Call>& calls = source->Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1].origin, STREAM_SEEK_CUR);
  EXPECT_EQ(calls[2].origin, STREAM_SEEK_END);
  EXPECT_EQ(calls[3].origin, STREAM_SEEK_SET);
  EXPECT_EQ(calls[3].offset, 3);

  EXPECT_EQ(StatOf(adapter).cbSize.QuadPart, sizeof(kTicket) - 1);
  // The second Stat adds no source call, because the 18 bytes measured earlier are kept.
  EXPECT_EQ(source->Calls().size(), 4u) << "a known size is not measured again";
}

TEST(PrintReadIStream, StatMeasuresAnEmptyStreamEveryTime) {
  CComPtr<CFakeReadStream> source = MakeFake<CFakeReadStream>("");
  CComPtr<IStream> adapter = MakeStream(source);
  // A measured size of zero is not kept. Each Stat seeks three times again, so two Stats make 2 ×
  // 3 = 6 calls and leave the position at 0.
  EXPECT_EQ(StatOf(adapter).cbSize.QuadPart, 0u);
  EXPECT_EQ(StatOf(adapter).cbSize.QuadPart, 0u);
  EXPECT_EQ(source->Calls().size(), 6u);
  EXPECT_EQ(source->Position(), 0u);
}

class PrintReadIStreamStatFailure : public ::testing::TestWithParam<std::size_t> {};

// The parameter is the index of the seek that fails: 0 is the CUR seek, 1 the END seek and 2 the
// SET seek that restores the position.
TEST_P(PrintReadIStreamStatFailure, ReturnsTheFirstSeekFailureAndDoesNotKeepASize) {
  CComPtr<CFakeReadStream> source = MakeFake<CFakeReadStream>(kTicket);
  source->FailSeekAt(GetParam(), E_ACCESSDENIED);
  CComPtr<IStream> adapter = MakeStream(source);
  STATSTG stat;
  // The output is filled with 0x5A and a copy is taken, so the memcmp below can prove that a
  // failed Stat wrote nothing.
  std::memset(&stat, 0x5A, sizeof(stat));
  const STATSTG untouched = stat;

  EXPECT_EQ(adapter->Stat(&stat, STATFLAG_DEFAULT), E_ACCESSDENIED);

  EXPECT_EQ(std::memcmp(&stat, &untouched, sizeof(stat)), 0) << "nothing is filled in";
  // The call count is param + 1, so measuring stops at the failing seek. For example, a failure at
  // index 1 records the CUR and END seeks only.
  EXPECT_EQ(source->Calls().size(), GetParam() + 1) << "no seek after the failing one";
  // The next Stat measures again and succeeds.
  EXPECT_EQ(StatOf(adapter).cbSize.QuadPart, sizeof(kTicket) - 1);
}

// The three instances are 0, 1 and 2, one for each seek Stat makes.
INSTANTIATE_TEST_SUITE_P(Seeks, PrintReadIStreamStatFailure, ::testing::Values(0u, 1u, 2u));

TEST(PrintReadIStream, EverythingButReadingSeekingAndStatIsNotImplemented) {
  CComPtr<IStream> adapter = MakeStream(MakeFake<CFakeReadStream>(kTicket));
  ULARGE_INTEGER n;
  n.QuadPart = 1;
  ULONG written = 0;
  IStream* clone = nullptr;
  // Each entry pairs an IStream method with a call to it, so a failure message names the operation
  // that did not answer E_NOTIMPL.
  const std::vector<std::pair<const char*, std::function<HRESULT()>>> operations = {
      {"Write", [&] { return adapter->Write("x", 1, &written); }},
      {"SetSize", [&] { return adapter->SetSize(n); }},
      {"CopyTo", [&] { return adapter->CopyTo(nullptr, n, nullptr, nullptr); }},
      {"Commit", [&] { return adapter->Commit(0); }},
      {"Revert", [&] { return adapter->Revert(); }},
      {"LockRegion", [&] { return adapter->LockRegion(n, n, LOCK_WRITE); }},
      {"UnlockRegion", [&] { return adapter->UnlockRegion(n, n, LOCK_WRITE); }},
      {"Clone", [&] { return adapter->Clone(&clone); }},
  };
  for (const auto& [name, operation] : operations) EXPECT_EQ(operation(), E_NOTIMPL) << name;
}

TEST(PrintReadIStream, HoldsTheWrappedStreamUntilTheLastRelease) {
  CComPtr<CFakeReadStream> source = MakeFake<CFakeReadStream>(kTicket);
  IStream* adapter = nullptr;
  ASSERT_EQ(CPrintReadIStream::Create(source, &adapter), S_OK);
  // Create gives the adapter its own reference on the source, on top of the test's one. Releasing
  // the adapter's only reference destroys it and gives that reference back.
  EXPECT_EQ(source->References(), 2u);
  EXPECT_EQ(adapter->Release(), 0u);
  EXPECT_EQ(source->References(), 1u);
}

}  // namespace
