// Byte streams as the framework hands out blob and memo contents: a small
// positioned stream interface, a growable in-memory stream, and the counted
// reference a dataset returns from CreateBlobStream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace varkelo {

enum TSeekOrigin : std::uint8_t { soBeginning, soCurrent, soEnd };

enum TBlobStreamMode : std::uint8_t { bmRead, bmWrite, bmReadWrite };

class TStream {
 public:
  virtual ~TStream() = default;

  // Copies up to count bytes from the position on; returns how many were copied.
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  // Writes count bytes at the position, growing the stream as needed.
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  // Returns the new position; positions below 0 are clamped to 0.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  virtual std::int64_t Size() const = 0;
  virtual void SetSize(std::int64_t size) = 0;

  std::int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(std::int64_t position) { Seek(position, soBeginning); }

  // The whole contents, whatever the position; the position is left at the end.
  std::string ReadAll();
  // Replaces the whole contents.
  void WriteAll(std::string_view bytes);
};

class TMemoryStream : public TStream {
 public:
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() const override { return static_cast<std::int64_t>(FData.size()); }
  void SetSize(std::int64_t size) override;

  void Clear();
  const std::string& Data() const { return FData; }
  std::string& Data() { return FData; }

 private:
  std::string FData;
  std::size_t FPosition = 0;
};

// One reference to a blob stream. Releasing it (explicitly or by destruction)
// runs the dataset's release hook once, while this reference is still held, so
// the hook sees the stream's use count including the one being released; then
// the reference is dropped. Move-only: each CreateBlobStream call is one reference.
class TBlobStreamRef {
 public:
  using TReleaseHook = std::function<void(const std::shared_ptr<TStream>&)>;

  TBlobStreamRef() = default;
  explicit TBlobStreamRef(std::shared_ptr<TStream> stream, TReleaseHook onRelease = {});
  TBlobStreamRef(TBlobStreamRef&& other) noexcept;
  TBlobStreamRef& operator=(TBlobStreamRef&& other) noexcept;
  TBlobStreamRef(const TBlobStreamRef&) = delete;
  TBlobStreamRef& operator=(const TBlobStreamRef&) = delete;
  // A hook that fails during destruction is ignored; call Release() to see its error.
  ~TBlobStreamRef();

  void Release();

  explicit operator bool() const { return FStream != nullptr; }
  TStream* Get() const { return FStream.get(); }
  TStream* operator->() const { return FStream.get(); }
  TStream& operator*() const { return *FStream; }

 private:
  std::shared_ptr<TStream> FStream;
  TReleaseHook FOnRelease;
};

}  // namespace varkelo
