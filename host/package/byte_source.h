#pragma once
// CByteSource: content that can be read from its start, as often as needed.
// Part content reaches the pipeline's read streams and the package writer
// through it, whether it comes from the input package or from memory.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/com/types.h"

class CByteSource {
 public:
  virtual ~CByteSource() = default;
  // The number of bytes the content holds.
  virtual std::uint64_t Size() const = 0;
  // Up to size bytes from the current position; 0 at the end. Throws
  // CHostError when the content cannot be read.
  virtual std::size_t Read(BYTE* buffer, std::size_t size) = 0;
  // Back to the start.
  virtual void Rewind() = 0;
};

// Content held in memory, shared with whoever else holds the bytes.
class CMemorySource final : public CByteSource {
 public:
  explicit CMemorySource(std::shared_ptr<const std::vector<BYTE>> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_->size(); }
  std::size_t Read(BYTE* buffer, std::size_t size) override;
  void Rewind() override { position_ = 0; }

 private:
  std::shared_ptr<const std::vector<BYTE>> bytes_;
  std::size_t position_ = 0;
};

// Reads the whole of source from its start. Throws CHostError.
std::vector<BYTE> ReadAllBytes(CByteSource& source);
