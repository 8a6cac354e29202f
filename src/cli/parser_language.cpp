#include "cli/parser_language.h"

#include <charconv>
#include <string_view>

namespace varkelo::cli {

namespace {

// The parser's refusals as it words them, and ours for each.
struct TParserRefusal {
  std::string_view Prefix;
  std::string_view Suffix;
  TCliText Text;
};

constexpr TParserRefusal kRefusals[] = {
    {"The following argument was not expected: ", "", ctUnexpectedArgument},
    {"The following arguments were not expected: ", "", ctUnexpectedArguments},
    {"Could not convert: ", "", ctCannotConvert},
    {"A subcommand", " is required", ctCommandMissing},
    {"", " is required", ctRequired},
};

constexpr std::string_view kExcludes = " excludes ";

std::string RefusalText(const std::string& said, const TLanguage& language) {
  const std::string_view text = said;
  for (const TParserRefusal& refusal : kRefusals) {
    if (!text.starts_with(refusal.Prefix) || !text.ends_with(refusal.Suffix)) continue;
    const std::string_view rest = text.substr(
        refusal.Prefix.size(), text.size() - refusal.Prefix.size() - refusal.Suffix.size());
    return language.Text(refusal.Text, {std::string(rest)});
  }
  if (const std::size_t excludes = text.find(kExcludes); excludes != std::string_view::npos)
    return language.Text(ctExcludes, {std::string(text.substr(0, excludes)),
                                      std::string(text.substr(excludes + kExcludes.size()))});
  return language.Text(ctBadArguments, {said});
}

void LabelTypes(CLI::App& command, CLI::FormatterBase& formatter, const TLanguage& language) {
  constexpr struct {
    std::string_view Name;
    TCliText Text;
  } kTypes[] = {{"TEXT", ctTextType}, {"INT", ctIntType}, {"UINT", ctUintType}};
  for (const CLI::Option* option : command.get_options()) {
    const std::string name = option->get_type_name();
    for (const auto& type : kTypes) {
      if (!name.starts_with(type.Name)) continue;
      const std::string_view rest = std::string_view(name).substr(type.Name.size());
      if (rest.empty() || rest.front() == ':')
        formatter.label(name, language.Text(type.Text) + std::string(rest));
    }
  }
}

void UseLanguage(CLI::App& command, CLI::FormatterBase& formatter, const TLanguage& language) {
  const std::string options = language.Text(ctOptionsGroup);
  for (CLI::Option* option : command.get_options())
    if (option->get_group() == "Options") option->group(options);
  if (CLI::Option* help = command.get_help_ptr()) help->description(language.Text(ctHelpFlag));
  LabelTypes(command, formatter, language);
  for (CLI::App* sub : command.get_subcommands([](CLI::App*) { return true; })) {
    sub->group(language.Text(ctCommandsGroup));
    UseLanguage(*sub, formatter, language);
  }
}

}  // namespace

void UseLanguage(CLI::App& app, const TLanguage& language) {
  CLI::FormatterBase& formatter = *app.get_formatter();
  constexpr struct {
    const char* Key;
    TCliText Text;
  } kLabels[] = {{"Usage", ctUsageLabel},
                 {"OPTIONS", ctOptionsLabel},
                 {"SUBCOMMAND", ctCommandLabel},
                 {"SUBCOMMANDS", ctCommandsLabel},
                 {"Positionals", ctPositionalsLabel},
                 {"REQUIRED", ctRequiredLabel},
                 {"Excludes", ctExcludesLabel},
                 {"Needs", ctNeedsLabel}};
  for (const auto& label : kLabels) formatter.label(label.Key, language.Text(label.Text));
  UseLanguage(app, formatter, language);
  app.failure_message([&language](const CLI::App*, const CLI::Error& error) {
    return RefusalText(error.what(), language) + "\n" + language.Text(ctRunWithHelp) + "\n";
  });
}

CLI::Validator OneOf(const std::vector<std::string>& names, const TLanguage& language) {
  std::string list = "{";
  for (const std::string& name : names) list += (list.size() > 1 ? "," : "") + name;
  list += '}';
  return CLI::Validator(
      [names, list, &language](std::string& value) {
        for (const std::string& name : names)
          if (value == name) return std::string();
        return language.Text(ctNotOneOf, {value, list});
      },
      list);
}

CLI::Validator Positive(const TLanguage& language) {
  return CLI::Validator(
      [&language](std::string& value) {
        long long number = 0;
        const auto [end, failure] =
            std::from_chars(value.data(), value.data() + value.size(), number);
        if (failure == std::errc() && end == value.data() + value.size() && number > 0)
          return std::string();
        return language.Text(ctNotPositive, {value});
      },
      "");
}

}  // namespace varkelo::cli
