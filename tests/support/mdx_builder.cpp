/*
 * Builds index images in memory; the setters only record state, and nothing is laid out until
 * Build. Build writes a 2048-byte header holding the tag table from offset 512, then for each tag
 * a 1024-byte header and a one-entry root leaf at fixed blocks of 512 bytes. Pages given to Page()
 * are written last, over whatever Build placed there.
 */
#include "support/mdx_builder.h"

#include <algorithm>

#include "support/index_file_bytes.h"

namespace varkelo::test {

namespace {

// A 1024-byte page spans two 512-byte blocks, which is why a root lies two blocks past its header.
constexpr std::size_t kBlock = 512;
constexpr std::size_t kPage = 1024;

std::uint16_t EntryLengthOf(std::uint16_t keyLength) {
  return static_cast<std::uint16_t>((keyLength + 4 + 3) / 4 * 4);
}

}  // namespace

TMdxBuilder& TMdxBuilder::LanguageId(std::uint8_t id) {
  FLanguageId = id;
  return *this;
}
TMdxBuilder& TMdxBuilder::Tag(const TMdxTag& tag) {
  FTags.push_back(tag);
  return *this;
}
TMdxBuilder& TMdxBuilder::StoredTagCount(std::uint16_t count) {
  FStoredTagCount = count;
  return *this;
}
TMdxBuilder& TMdxBuilder::TagEntrySize(std::uint8_t size) {
  FTagEntrySize = size;
  return *this;
}
TMdxBuilder& TMdxBuilder::Page(std::uint32_t block, const std::string& bytes) {
  FPages[block] = bytes;
  return *this;
}

std::string TMdxBuilder::PageWith(std::uint16_t count, std::uint16_t entryLength,
                                  const std::vector<std::uint32_t>& blocks) {
  std::string page(kPage, '\0');
  Put16(page, 0, count);
  // Entries start after an 8-byte page header, each beginning with its block number; with
  // entryLength 16 and blocks {1, 9}, the values go at offsets 8 and 24.
  for (std::size_t i = 0; i < blocks.size(); ++i) Put32(page, 8 + i * entryLength, blocks[i]);
  return page;
}

std::string TMdxBuilder::Build() const {
  std::string file(2048, '\0');
  file[0] = static_cast<char>(FDBase7 ? 3 : 2);
  const std::uint8_t entrySize = FTagEntrySize.value_or(FDBase7 ? 48 : 32);
  file[26] = static_cast<char>(entrySize);
  Put16(file, 28, FStoredTagCount.value_or(static_cast<std::uint16_t>(FTags.size())));
  file[31] = static_cast<char>(FLanguageId);
  const std::size_t nameSize = FDBase7 ? 33 : 11;
  const std::size_t keyFormatAt = FDBase7 ? 37 : 15;
  for (std::size_t i = 0; i < FTags.size(); ++i) {
    const TMdxTag& tag = FTags[i];
    const int index = static_cast<int>(i);
    const std::uint32_t headerBlock = tag.HeaderBlock.value_or(HeaderBlockOf(index));
    // The first slot after 512 is left empty; with 32-byte entries, tag 0 lands at 544 and tag 1
    // at 576.
    const std::size_t entryAt = 512 + entrySize * (i + 1);
    // A tag whose entry would run past the 2048-byte header gets no tag-table entry, but its
    // header and root page are still written.
    if (entryAt + keyFormatAt + 6 <= file.size()) {
      Put32(file, entryAt, headerBlock);
      file.replace(entryAt + 4, std::min(nameSize, tag.Name.size()), tag.Name.substr(0, nameSize));
      file[entryAt + keyFormatAt] = 0x10;
      file[entryAt + keyFormatAt + 5] = tag.KeyType;
    }
    const std::uint16_t entryLength = tag.EntryLength.value_or(EntryLengthOf(tag.KeyLength));
    std::string header(kPage, '\0');
    Put32(header, 0, tag.RootBlock.value_or(RootBlockOf(index)));
    header[8] = static_cast<char>(tag.Flags);
    header[9] = tag.KeyType;
    Put16(header, 12, tag.KeyLength);
    // The default maximum fills the page after its 8-byte header: 1016 / 16 = 63 keys for 16-byte
    // entries.
    Put16(header, 14, tag.MaxKeys.value_or(static_cast<std::uint16_t>((kPage - 8) / entryLength)));
    Put16(header, 18, entryLength);
    header.replace(24, tag.Expression.size(), tag.Expression);
    // The header always lands at HeaderBlockOf(index); a HeaderBlock override only changes where
    // the tag table points, and RootBlock likewise only changes the header's pointer.
    PutAt(file, HeaderBlockOf(index) * kBlock, header);
    // The root: a leaf holding the key of record 1.
    PutAt(file, RootBlockOf(index) * kBlock, PageWith(1, entryLength, {1}));
  }
  // The map iterates by ascending block, so where pages overlap, the one at the higher block wins.
  for (const auto& [block, bytes] : FPages) PutAt(file, block * kBlock, bytes);
  return file;
}

std::string TMdxBuilder::WriteTo(const std::string& path) const {
  return WriteIndexFile(path, Build());
}

std::string NdxFile(const std::string& expression, std::uint16_t keyLength) {
  std::string file(1024, '\0');
  Put32(file, 0, 1);
  Put32(file, 4, 2);
  Put16(file, 12, keyLength);
  // Key plus 8 bytes, rounded up to 4: a 10-byte key gives 20, and (512 - 4) / 20 = 25 keys.
  const auto entryLength = static_cast<std::uint16_t>((keyLength + 8 + 3) / 4 * 4);
  Put16(file, 14, static_cast<std::uint16_t>((512 - 4) / entryLength));
  Put16(file, 18, entryLength);
  file.replace(24, expression.size(), expression);
  return file;
}

}  // namespace varkelo::test
