// Where the pages of one tag's tree live (TIndexPageStore), as the index tree
// (TIndexTree) sees them: reading and writing a page by its number, the root
// page, and taking and giving back pages (a file's free list, or its end). A
// format provides one over its file: page numbers are the format's own (the
// numbers its interior pages store), the root is kept where the tag's header
// keeps it, and freed pages go where the format's free list says. The caller
// holds the file's lock for the whole change; the store does not lock.
#pragma once

#include <cstdint>
#include <span>

namespace varkelo {

class TIndexPageStore {
 public:
  virtual ~TIndexPageStore() = default;

  // 0 or kNoPage (as the format says) when the tree has no page yet.
  virtual bool HasRoot() const = 0;
  virtual std::uint32_t Root() const = 0;
  virtual void SetRoot(std::uint32_t page) = 0;
  // The tree has no page any more.
  virtual void ClearRoot() = 0;
  // Raises EIndexDamaged for a page that does not lie in the file.
  virtual void ReadPage(std::uint32_t page, std::span<std::uint8_t> bytes) = 0;
  virtual void WritePage(std::uint32_t page, std::span<const std::uint8_t> bytes) = 0;
  // A page no tree uses: from the free list, else at the end of the file.
  virtual std::uint32_t AllocatePage() = 0;
  virtual void FreePage(std::uint32_t page) = 0;
};

}  // namespace varkelo
