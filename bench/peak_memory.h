// The process's peak resident memory, for benchmarks that show whether it
// grows with the data.
#pragma once

#include <sys/resource.h>

namespace varkelo {

inline long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

inline double MiB(long kib) {
  return static_cast<double>(kib) / 1024.0;
}

}  // namespace varkelo
