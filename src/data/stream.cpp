/*
 * Implements the stream helpers, the in-memory stream and the blob stream reference. ReadAll and
 * WriteAll work only through the virtual Read, Write, Seek and SetSize, so they serve any stream.
 * TMemoryStream keeps its bytes in a string, with a position that may lie past the end until a
 * write fills the gap with zeros. TBlobStreamRef runs its hook at most once, then drops the
 * stream; a move hands the hook to the target and clears it in the source.
 */
#include "data/stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace varkelo {

std::string TStream::ReadAll() {
  const std::int64_t size = Size();
  // A negative size is taken as empty; the string is cut afterwards to what Read actually copied.
  std::string out(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)), '\0');
  Seek(0, soBeginning);
  out.resize(Read(out.data(), out.size()));
  return out;
}

void TStream::WriteAll(std::string_view bytes) {
  SetSize(0);
  Seek(0, soBeginning);
  Write(bytes.data(), bytes.size());
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  if (FPosition >= FData.size()) return 0;
  const std::size_t n = std::min(count, FData.size() - FPosition);
  std::memcpy(buffer, FData.data() + FPosition, n);
  FPosition += n;
  return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  // A write past the end pads the gap with zero bytes: writing 2 bytes at position 5 of a 3-byte
  // stream gives 7 bytes.
  if (FPosition + count > FData.size()) FData.resize(FPosition + count, '\0');
  std::memcpy(FData.data() + FPosition, buffer, count);
  FPosition += count;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == soCurrent) base = static_cast<std::int64_t>(FPosition);
  if (origin == soEnd) base = Size();
  // Only the lower end is clamped, so a position past the end stays there: Read then returns 0 and
  // the next Write pads.
  FPosition = static_cast<std::size_t>(std::max<std::int64_t>(base + offset, 0));
  return static_cast<std::int64_t>(FPosition);
}

void TMemoryStream::SetSize(std::int64_t size) {
  FData.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)), '\0');
  // A position beyond the new size is pulled back to the new end.
  FPosition = std::min(FPosition, FData.size());
}

void TMemoryStream::Clear() {
  FData.clear();
  FPosition = 0;
}

TBlobStreamRef::TBlobStreamRef(std::shared_ptr<TStream> stream, TReleaseHook onRelease)
    : FStream(std::move(stream)), FOnRelease(std::move(onRelease)) {}

TBlobStreamRef::TBlobStreamRef(TBlobStreamRef&& other) noexcept
    : FStream(std::move(other.FStream)), FOnRelease(std::move(other.FOnRelease)) {
  // The moved-from stream pointer is already null, so the source's own Release returns at once;
  // clearing its hook keeps it from holding one.
  other.FOnRelease = nullptr;
}

TBlobStreamRef& TBlobStreamRef::operator=(TBlobStreamRef&& other) noexcept {
  if (this != &other) {
    try {
      // Whatever this held is released first, and the hook's error is swallowed because the
      // operator is noexcept.
      Release();
    } catch (...) {
    }
    FStream = std::move(other.FStream);
    FOnRelease = std::move(other.FOnRelease);
    other.FOnRelease = nullptr;
  }
  return *this;
}

TBlobStreamRef::~TBlobStreamRef() {
  try {
    Release();
  } catch (...) {
  }
}

void TBlobStreamRef::Release() {
  if (!FStream) return;
  // The hook is taken out before it runs, so no later Release, including the destructor's after a
  // throw, runs it again.
  TReleaseHook hook = std::move(FOnRelease);
  FOnRelease = nullptr;
  // Drop the reference even when the hook fails.
  struct TDrop {
    std::shared_ptr<TStream>& Stream;
    ~TDrop() { Stream.reset(); }
  } drop{FStream};
  // FStream is still set while the hook runs, so the use count includes this reference; TDrop
  // resets it afterwards, even when the hook throws.
  if (hook) hook(FStream);
}

}  // namespace varkelo
