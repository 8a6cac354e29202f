// A message of the engine: an identifier with its arguments, which each face
// renders in its own language (message_catalogue.h). An argument is data shown
// as it is (a name, a number, a server's or the reader's own text) or another
// message, rendered in the same language.
#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "transfer/messages/message_id.h"

namespace varkelo {

class TMessage;

class TMessageArg {
 public:
  TMessageArg(std::string text) : FText(std::move(text)) {}
  TMessageArg(std::string_view text) : FText(text) {}
  TMessageArg(const char* text) : FText(text) {}
  template <std::integral TNumber>
  requires(!std::same_as<TNumber, bool> && !std::same_as<TNumber, char>) TMessageArg(TNumber number)
      : FText(std::to_string(number)) {}
  TMessageArg(TMessage message);

  // The data; empty for a message.
  const std::string& Text() const { return FText; }
  // The message; null for data.
  const TMessage* Message() const { return FMessage.get(); }

 private:
  std::string FText;
  std::shared_ptr<const TMessage> FMessage;
};

class TMessage {
 public:
  TMessage(TMessageId id, std::vector<TMessageArg> args = {}) : FId(id), FArgs(std::move(args)) {}

  // Text that is data rather than the engine's: shown as it is in every language.
  static TMessage Verbatim(std::string text) { return {miVerbatim, {std::move(text)}}; }

  TMessageId Id() const { return FId; }
  const std::vector<TMessageArg>& Args() const { return FArgs; }

 private:
  TMessageId FId;
  std::vector<TMessageArg> FArgs;
};

inline TMessageArg::TMessageArg(TMessage message)
    : FMessage(std::make_shared<const TMessage>(std::move(message))) {}

}  // namespace varkelo
