// The session's text is UTF-8 bytes; Qt's is QString. The window converts at
// its edge, in both directions, with these.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

namespace varkelo {

inline QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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
