#include "transfer/messages/message_catalogue.h"

namespace varkelo {

std::string FillArguments(std::string_view text, std::span<const std::string> args) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool placeholder = text[i] == '{' && i + 2 < text.size() && text[i + 1] >= '1' &&
                             text[i + 1] <= '9' && text[i + 2] == '}';
    if (!placeholder) {
      out += text[i];
      continue;
    }
    const auto index = static_cast<std::size_t>(text[i + 1] - '1');
    if (index < args.size()) out += args[index];
    i += 2;
  }
  return out;
}

std::string TMessageCatalogue::Render(const TMessage& message) const {
  std::vector<std::string> args;
  args.reserve(message.Args().size());
  for (const TMessageArg& arg : message.Args())
    args.push_back(arg.Message() != nullptr ? Render(*arg.Message()) : arg.Text());
  return FillArguments(Text(message.Id()), args);
}

std::vector<std::string> TMessageCatalogue::Render(const std::vector<TMessage>& messages) const {
  std::vector<std::string> texts;
  texts.reserve(messages.size());
  for (const TMessage& message : messages) texts.push_back(Render(message));
  return texts;
}

}  // namespace varkelo
