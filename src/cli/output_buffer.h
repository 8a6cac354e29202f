// Output to a file descriptor through one large buffer, so that a dump of
// millions of records makes a few big writes instead of one per value.
#pragma once

#include <string>

#include "cli/language.h"

namespace varkelo::cli {

class TOutputBuffer {
 public:
  explicit TOutputBuffer(const TLanguage& language, int fd = 1);
  TOutputBuffer(const TOutputBuffer&) = delete;
  TOutputBuffer& operator=(const TOutputBuffer&) = delete;

  // The text not written yet; append to it, then call Commit.
  std::string& Text() { return FText; }
  // Writes the text once enough of it has gathered.
  void Commit() {
    if (FText.size() >= kFlushSize) Flush();
  }
  // Writes everything; raises Exception when the output refuses it.
  void Flush();

 private:
  static constexpr std::size_t kFlushSize = 256 * 1024;
  const TLanguage& FLanguage;
  int FFd;
  std::string FText;
};

}  // namespace varkelo::cli
