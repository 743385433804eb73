#pragma once
// Pipeline streams over bytes in memory: a read stream, a write stream that
// captures what is written, and a read-stream factory.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/pipeline/streams.h"
#include "tests/support/fake_unknown.h"

// Reads bytes from memory. Seek takes origins 0 (start), 1 (current) and 2
// (end) and may move past the end (reads there give 0 bytes); an unknown
// origin or a negative target gives STG_E_INVALIDFUNCTION. ReadBytes copies up
// to count bytes (fewer when LimitReadsTo is set), always answers S_OK, and
// sets the end flag once the position has reached the end. Every call is
// recorded, so a test can see exactly what an adapter passed on.
class CFakeReadStream final : public CFakeUnknown<IPrintReadStream> {
 public:
  struct Call {
    enum Kind { Seek, ReadBytes } kind;
    LONGLONG offset = 0;        // Seek
    DWORD origin = 0;           // Seek
    bool positionGiven = false; // Seek: newPosition was not null
    ULONG count = 0;            // ReadBytes
    bool readGiven = false;     // ReadBytes: read was not null
    bool endGiven = false;      // ReadBytes: endOfFile was not null
  };

  explicit CFakeReadStream(std::string bytes);

  HRESULT Seek(LONGLONG offset, DWORD origin, ULONGLONG* newPosition) override;
  HRESULT ReadBytes(void* buffer, ULONG count, ULONG* read, BOOL* endOfFile) override;

  // The Seek call with this index (from 0) fails with failure.
  void FailSeekAt(std::size_t call, HRESULT failure);
  // Every ReadBytes call fails with failure (nothing is read).
  void FailReadsWith(HRESULT failure);
  // Each ReadBytes hands out at most chunk bytes, as a pipe would.
  void LimitReadsTo(ULONG chunk);

  const std::vector<Call>& Calls() const { return calls_; }
  std::size_t Position() const { return position_; }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
  std::vector<Call> calls_;
  std::size_t seeks_ = 0;
  std::optional<std::pair<std::size_t, HRESULT>> seekFailure_;
  HRESULT readFailure_ = S_OK;
  ULONG chunk_ = 0;  // 0: no limit
};

// Captures the bytes written. WriteBytes after Close is a fault of the
// writer: it is refused with E_UNEXPECTED and counted.
class CFakeWriteStream final : public CFakeUnknown<IPrintWriteStream> {
 public:
  HRESULT WriteBytes(const void* buffer, ULONG count, ULONG* written) override;
  void Close() override { ++closes_; }

  // WriteBytes calls from this index (from 0) on fail with failure and write
  // nothing.
  void FailWritesFrom(std::size_t call, HRESULT failure);

  const std::string& Bytes() const { return bytes_; }
  int CloseCount() const { return closes_; }
  int WritesAfterClose() const { return writesAfterClose_; }

 private:
  std::string bytes_;
  int closes_ = 0;
  int writesAfterClose_ = 0;
  std::size_t writes_ = 0;
  std::optional<std::pair<std::size_t, HRESULT>> writeFailure_;
};

// Hands out a fresh CFakeReadStream over the same bytes at every GetStream
// (as the pipeline's per-user ticket does), or a failure when told to.
class CFakeReadStreamFactory final : public CFakeUnknown<IPrintReadStreamFactory> {
 public:
  explicit CFakeReadStreamFactory(std::string bytes);

  HRESULT GetStream(IPrintReadStream** stream) override;

  void FailWith(HRESULT failure) { failure_ = failure; }
  // Every stream handed out, in order.
  const std::vector<CComPtr<CFakeReadStream>>& Streams() const { return streams_; }

 private:
  std::string bytes_;
  HRESULT failure_ = S_OK;
  std::vector<CComPtr<CFakeReadStream>> streams_;
};
