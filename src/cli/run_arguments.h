// The options several commands share, registered once: the connection list
// and its profile, and the run options, each told with the default the
// command starts from (transfer/run/run_options.h).
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "cli/language.h"
#include "transfer/run/run_options.h"

namespace varkelo::cli {

// Which server a command talks to: a profile of a connection list.
struct TServerChoice {
  std::string Servers;
  std::optional<std::string> Profile;
};

// " (default: on)" or " (default: off)".
std::string OnOff(bool on, const TLanguage& language);

// --servers alone.
void AddServersOption(CLI::App& command, std::string& servers, const TLanguage& language);
// --servers and --profile.
void AddServerOptions(CLI::App& command, TServerChoice& choice, const TLanguage& language);
// --typed and --plain.
void AddColumnOptions(CLI::App& command, TColumnTyping& columns, const TLanguage& language);
// --missing-memo error|null.
void AddMissingMemoOption(CLI::App& command, TMissingMemo& missing, const TLanguage& language);
// --mode, --typed and --plain, --empty, --resume, --indexes and --no-indexes,
// --missing-memo.
void AddRunOptions(CLI::App& command, TRunOptions& options, const TLanguage& language);

}  // namespace varkelo::cli
