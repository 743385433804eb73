// The in-memory stream: writing, seeking, reading back, Stat and Clone.

#include <gtest/gtest.h>

#include <string>

#include "platform/com/comptr.h"
#include "platform/com/stream.h"

namespace {

// Creates a growable stream with no initial memory, and TRUE asks the stream to free its memory on
// release. EXPECT is used rather than ASSERT because this helper returns a value.
CComPtr<IStream> MakeStream() {
  CComPtr<IStream> stream;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  return stream;
}

ULONGLONG SeekTo(IStream* stream, LONGLONG offset, DWORD origin) {
  LARGE_INTEGER move;
  move.QuadPart = offset;
  ULARGE_INTEGER position;
  // Preset to all ones, so a Seek that forgot to report its position shows as a mismatch rather
  // than a lucky zero.
  position.QuadPart = ~0ull;
  EXPECT_EQ(stream->Seek(move, origin, &position), S_OK);
  return position.QuadPart;
}

std::string ReadRest(IStream* stream) {
  char buffer[64];
  ULONG read = 0;
  // Reads at most 64 bytes from the current position and ignores the status. Only the count read
  // decides the string, so a short read at the end yields exactly the bytes left.
  stream->Read(buffer, sizeof(buffer), &read);
  return std::string(buffer, read);
}

TEST(MemoryStream, WrittenBytesReadBackFromAnyPosition) {
  CComPtr<IStream> stream = MakeStream();
  ULONG written = 0;
  ASSERT_EQ(stream->Write("hello world", 11, &written), S_OK);
  EXPECT_EQ(written, 11u);

  EXPECT_EQ(SeekTo(stream, 0, STREAM_SEEK_SET), 0u);
  EXPECT_EQ(ReadRest(stream), "hello world");
  // Five back from the end of the 11 bytes is position 6, where "world" starts.
  EXPECT_EQ(SeekTo(stream, -5, STREAM_SEEK_END), 6u);
  EXPECT_EQ(ReadRest(stream), "world");
  EXPECT_EQ(SeekTo(stream, 2, STREAM_SEEK_SET), 2u);
  // A seek from the current position adds to 2 and gives 3, so the read starts at "lo world".
  EXPECT_EQ(SeekTo(stream, 1, STREAM_SEEK_CUR), 3u);
  EXPECT_EQ(ReadRest(stream), "lo world");

  // Overwriting in the middle keeps the rest.
  SeekTo(stream, 0, STREAM_SEEK_SET);
  ASSERT_EQ(stream->Write("J", 1, nullptr), S_OK);
  SeekTo(stream, 0, STREAM_SEEK_SET);
  EXPECT_EQ(ReadRest(stream), "Jello world");
}

TEST(MemoryStream, ShortReadAtTheEndIsSFalse) {
  CComPtr<IStream> stream = MakeStream();
  stream->Write("abc", 3, nullptr);
  SeekTo(stream, 1, STREAM_SEEK_SET);
  char buffer[8];
  ULONG read = 0;
  // From position 1 of 3 bytes only 2 remain. A request for 8 gives S_FALSE with 2 read, then
  // S_FALSE with 0 read at the end, while a zero-byte request is S_OK.
  EXPECT_EQ(stream->Read(buffer, 8, &read), S_FALSE);
  EXPECT_EQ(read, 2u);
  EXPECT_EQ(stream->Read(buffer, 8, &read), S_FALSE);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(stream->Read(buffer, 0, &read), S_OK);
}

TEST(MemoryStream, SeekBeforeTheStartOrWithAnUnknownOriginFails) {
  CComPtr<IStream> stream = MakeStream();
  LARGE_INTEGER move;
  move.QuadPart = -1;
  EXPECT_EQ(stream->Seek(move, STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
  move.QuadPart = 0;
  // 7 is not one of the three STREAM_SEEK origins.
  EXPECT_EQ(stream->Seek(move, 7, nullptr), STG_E_INVALIDFUNCTION);
}

TEST(MemoryStream, StatReportsSizeAndType) {
  CComPtr<IStream> stream = MakeStream();
  stream->Write("12345", 5, nullptr);
  STATSTG stat;
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.type, STGTY_STREAM);
  EXPECT_EQ(stat.cbSize.QuadPart, 5u);
  EXPECT_EQ(stat.pwcsName, nullptr);
}

TEST(MemoryStream, CloneIsIndependent) {
  CComPtr<IStream> stream = MakeStream();
  stream->Write("abcdef", 6, nullptr);
  SeekTo(stream, 2, STREAM_SEEK_SET);
  CComPtr<IStream> clone;
  ASSERT_EQ(stream->Clone(&clone), S_OK);
  EXPECT_EQ(ReadRest(clone), "cdef") << "the clone starts at the original's position";
  SeekTo(clone, 0, STREAM_SEEK_SET);
  clone->Write("X", 1, nullptr);
  EXPECT_EQ(ReadRest(stream), "cdef") << "the original is untouched";
}

TEST(MemoryStream, AnswersBothStreamInterfaces) {
  CComPtr<IStream> stream = MakeStream();
  CComPtr<ISequentialStream> sequential;
  EXPECT_EQ(stream.QueryInterface(&sequential), S_OK);
  // Both pointers are converted to IUnknown and must match, so the ISequentialStream answer is the
  // same object, not a second one.
  EXPECT_EQ(static_cast<IUnknown*>(sequential.Get()), static_cast<IUnknown*>(stream.Get()));
}

TEST(MemoryStream, OnlyStreamsOwningTheirMemory) {
  // Starts as a non-null pointer to itself, so the check below shows that the refused call cleared
  // it.
  IStream* stream = reinterpret_cast<IStream*>(&stream);
  int memory = 0;
  // A non-null initial memory block is refused with E_INVALIDARG, so only streams that allocate
  // their own memory are made.
  EXPECT_EQ(CreateStreamOnHGlobal(&memory, TRUE, &stream), E_INVALIDARG);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_INVALIDARG);
}

}  // namespace
