#include "cli/output_buffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/exceptions.h"

namespace varkelo::cli {

TOutputBuffer::TOutputBuffer(const TLanguage& language, int fd) : FLanguage(language), FFd(fd) {
  FText.reserve(kFlushSize + kFlushSize / 4);
}

void TOutputBuffer::Flush() {
  std::size_t done = 0;
  while (done < FText.size()) {
    const ssize_t n = ::write(FFd, FText.data() + done, FText.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Exception(FLanguage.Text(ctCannotWrite, {std::strerror(errno)}));
    }
    done += static_cast<std::size_t>(n);
  }
  FText.clear();
}

}  // namespace varkelo::cli
