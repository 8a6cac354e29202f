// The session's text is UTF-8 bytes; Qt's is QString. The window converts at
// its edge, in both directions, with these, and shows the engine's messages
// in their built-in Italian texts whatever the locale.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/messages/message_catalogue.h"

namespace varkelo {

inline QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString Text(const TMessage& message) {
  return Text(ItalianMessages().Render(message));
}

inline std::string Bytes(const QString& text) {
  return text.toUtf8().toStdString();
}

// The lines joined with line breaks, as a text box shows them.
inline QString Lines(const std::vector<std::string>& lines) {
  QStringList all;
  for (const std::string& line : lines) all.push_back(Text(line));
  return all.join('\n');
}

}  // namespace varkelo
