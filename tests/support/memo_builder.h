// Memo file images built byte by byte for tests: a 512-byte header in the
// dBase or FoxPro byte order, then bytes placed at chosen blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varkelo::test {

class TMemoBuilder {
 public:
  // dBase: next free block little-endian at 0, version at 16, block length little-endian at 20.
  static TMemoBuilder Dbase(std::uint32_t nextFree, std::uint16_t blockLength,
                            std::uint8_t version = 0) {
    TMemoBuilder b(blockLength == 0 ? 512 : blockLength);
    b.PutLe32(0, nextFree);
    b.FBytes[16] = static_cast<char>(version);
    b.FBytes[20] = static_cast<char>(blockLength & 0xFF);
    b.FBytes[21] = static_cast<char>(blockLength >> 8);
    return b;
  }
  // FoxPro: next free block big-endian at 0, block length big-endian at 6.
  static TMemoBuilder FoxPro(std::uint32_t nextFree, std::uint16_t blockLength) {
    TMemoBuilder b(blockLength == 0 ? 64 : blockLength);
    b.PutBe32(0, nextFree);
    b.FBytes[6] = static_cast<char>(blockLength >> 8);
    b.FBytes[7] = static_cast<char>(blockLength & 0xFF);
    return b;
  }

  // Raw bytes from the start of a block (the block length the offsets use).
  TMemoBuilder& Raw(std::int64_t block, std::string_view bytes) {
    const auto at = static_cast<std::size_t>(block * FBlockLength);
    if (FBytes.size() < at + bytes.size()) FBytes.resize(at + bytes.size(), '\0');
    FBytes.replace(at, bytes.size(), bytes);
    return *this;
  }
  // dBase IV/7 block: FF FF 08 00, stored length (contents + 8 unless given), contents.
  TMemoBuilder& DbaseIv(std::int64_t block, std::string_view contents,
                        std::int64_t storedLength = -1) {
    std::string image("\xFF\xFF\x08\x00", 4);
    AppendLe32(image,
               static_cast<std::uint32_t>(storedLength < 0 ? contents.size() + 8 : storedLength));
    return Raw(block, image.append(contents));
  }
  // FoxPro block: record type 1, stored length (that of the contents unless given), contents.
  TMemoBuilder& Fox(std::int64_t block, std::string_view contents, std::int64_t storedLength = -1) {
    std::string image;
    AppendBe32(image, 1);
    AppendBe32(image,
               static_cast<std::uint32_t>(storedLength < 0 ? contents.size() : storedLength));
    return Raw(block, image.append(contents));
  }
  // Cuts or pads the image to this many bytes.
  TMemoBuilder& Size(std::size_t size) {
    FBytes.resize(size, '\0');
    return *this;
  }

  const std::string& Bytes() const { return FBytes; }

 private:
  explicit TMemoBuilder(std::int64_t blockLength) : FBytes(512, '\0'), FBlockLength(blockLength) {}
  void PutLe32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) FBytes[at + i] = static_cast<char>(v >> (8 * i));
  }
  void PutBe32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) FBytes[at + 3 - i] = static_cast<char>(v >> (8 * i));
  }
  static void AppendLe32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  }
  static void AppendBe32(std::string& s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>(v >> (8 * i)));
  }

  std::string FBytes;
  std::int64_t FBlockLength;
};

}  // namespace varkelo::test
