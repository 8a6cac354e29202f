// A line of text made of many small pieces (a record's keys, values,
// quotes and commas) gathered in a fixed buffer and handed to the output in
// large parts: each piece costs a copy, not a call on the output string.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace varkelo {

class TLineText {
 public:
  // The line goes to the end of `out`; End hands over what is left.
  void Begin(std::string& out) {
    FOut = &out;
    FLength = 0;
  }
  void End() { Spill(); }

  void Put(char c) {
    if (FLength == kRoom) Spill();
    FBytes[FLength++] = c;
  }
  // Room for `count` bytes to be written in place, then Advance past what
  // was; nullptr when the buffer could never hold that many.
  char* Room(std::size_t count) {
    if (count > kRoom) return nullptr;
    if (FLength + count > kRoom) Spill();
    return FBytes + FLength;
  }
  void Advance(const char* end) { FLength = static_cast<std::size_t>(end - FBytes); }

  void Put(std::string_view text) {
    const std::size_t count = text.size();
    if (FLength + count > kRoom) {
      PutLarge(text);
      return;
    }
    char* to = FBytes + FLength;
    // Most pieces are short values and keys: copied by two overlapping
    // words rather than a call.
    if (count >= 8 && count <= 16) {
      std::memcpy(to, text.data(), 8);
      std::memcpy(to + count - 8, text.data() + count - 8, 8);
    } else if (count >= 4 && count < 8) {
      std::memcpy(to, text.data(), 4);
      std::memcpy(to + count - 4, text.data() + count - 4, 4);
    } else {
      std::memcpy(to, text.data(), count);
    }
    FLength += count;
  }

 private:
  static constexpr std::size_t kRoom = 4096;

  // The rare ways out of the buffer stay out of the pieces' way.
  [[gnu::noinline]] void Spill() {
    FOut->append(FBytes, FLength);
    FLength = 0;
  }
  [[gnu::noinline]] void PutLarge(std::string_view text) {
    Spill();
    if (text.size() > kRoom) {
      FOut->append(text);
      return;
    }
    std::memcpy(FBytes, text.data(), text.size());
    FLength = text.size();
  }

  std::string* FOut = nullptr;
  std::size_t FLength = 0;
  char FBytes[kRoom];
};

}  // namespace varkelo
