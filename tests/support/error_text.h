// The message of what an action raises, for tests that check error texts.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace varkelo::test {

// The message of the exception the action raises; empty when it raises none.
inline std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

}  // namespace varkelo::test
