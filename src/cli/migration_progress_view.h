// A migration's progress on stderr when it is a terminal: one line per table
// in flight (its step and records) and a last line with the tables done out
// of all, the records per second and the time left, redrawn in place;
// nothing otherwise.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "cli/language.h"
#include "transfer/migration/migration.h"

namespace varkelo::cli {

class TMigrationProgressView {
 public:
  explicit TMigrationProgressView(const TLanguage& language);
  // Clears what it drew, so the report starts on a clean screen.
  ~TMigrationProgressView();
  TMigrationProgressView(const TMigrationProgressView&) = delete;
  TMigrationProgressView& operator=(const TMigrationProgressView&) = delete;

  void Show(const TMigrationProgress& progress);
  void Clear();

 private:
  // The cursor back at the start of the first line drawn.
  std::string BackToFirstLine() const;

  const TLanguage& FLanguage;
  const bool FTerminal;
  const std::chrono::steady_clock::time_point FStart;
  // The lines drawn last time.
  std::size_t FLines = 0;
};

}  // namespace varkelo::cli
