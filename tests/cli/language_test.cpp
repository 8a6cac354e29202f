// The language varkelo-cli speaks, from LANG alone: under C.UTF-8 no Italian
// word in anything it prints, under it_IT.UTF-8 (installed or not) its help,
// messages and results in Italian; each command is a case. Texts of the table
// reader and of the server are the same in both and kept out of the cases.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "run_cli.h"
#include "support/dbf_builder.h"
#include "support/pg_rows.h"
#include "support/pg_server.h"
#include "support/sample_database.h"
#include "support/servers_file.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::TCliRun;
using test::TTempFolder;

const std::vector<std::string> kInC = {"LC_ALL=", "LC_MESSAGES=", "LANG=C.UTF-8"};
const std::vector<std::string> kInItalian = {"LC_ALL=", "LC_MESSAGES=", "LANG=it_IT.UTF-8"};

// Words of one language that the other never prints.
constexpr std::string_view kItalianWords[] = {
    " il ",    " la ",        " le ",         " del ",    " della ",   " non ",
    " è ",     " di ",        " dei ",        "tabella",  "Uso:",      "Opzioni",
    "Comandi", "predefinito", "obbligatorio", "Nessuna",  "aggiunto",  "esiste",
    "avviso",  "verifica:",   "Importati",    "terminat", "interrott", "record da"};
constexpr std::string_view kEnglishWords[] = {
    " the ",    " is ",    " of ",     " was ",    "Usage:",   "Options", "Subcommands",
    "required", "warning", "appended", "does not", "finished", "stopped", "Records"};

template <std::size_t N>
std::vector<std::string> Found(const std::string& text, const std::string_view (&words)[N]) {
  std::vector<std::string> found;
  for (const std::string_view word : words)
    if (text.find(word) != std::string::npos) found.emplace_back(word);
  return found;
}

struct TLanguageCase {
  std::vector<std::string> Arguments;
  // What each language says there.
  std::string English;
  std::string Italian;
};

void ExpectBothLanguages(const TTempFolder& folder, const TLanguageCase& c) {
  std::string command;
  for (const std::string& argument : c.Arguments) command += argument + " ";
  SCOPED_TRACE(command);
  const TCliRun english = test::RunVarkeloCli(folder, c.Arguments, kInC);
  const std::string inEnglish = english.Out + english.Err;
  EXPECT_NE(inEnglish.find(c.English), std::string::npos) << inEnglish;
  EXPECT_EQ(Found(inEnglish, kItalianWords), std::vector<std::string>{}) << inEnglish;
  const TCliRun italian = test::RunVarkeloCli(folder, c.Arguments, kInItalian);
  const std::string inItalian = italian.Out + italian.Err;
  EXPECT_NE(inItalian.find(c.Italian), std::string::npos) << inItalian;
  EXPECT_EQ(Found(inItalian, kEnglishWords), std::vector<std::string>{}) << inItalian;
  EXPECT_EQ(italian.ExitCode, english.ExitCode);
}

TEST(Language, EveryCommandSpeaksTheLanguageOfLang) {
  TTempFolder folder;
  const std::string table = test::TDbfBuilder(0x03)
                                .Field("NAME", 'C', 8)
                                .Record({"Anna"})
                                .WriteTo(folder.Path() / "names.dbf");
  const std::string dbc = test::WriteSampleDatabase(folder.Path() / "db");
  const std::string servers =
      folder.Write("servers.csv", test::ServersFile({"Prova,127.0.0.1,1,u,p,nothing,postgresql"}));
  const std::string mssql =
      folder.Write("mssql.csv", test::ServersFile({"Prova,127.0.0.1,1,u,p,nothing,mssql"}));
  const std::string none = folder.Write("none.csv", test::ServersFile());

  std::vector<TLanguageCase> cases = {
      {{"--help"}, "Subcommands:", "Comandi:"},
      {{"import"}, "is required", "è obbligatorio"},
      {{"import", table, "--table", "t", "--mode", "fast"}, "is not one of", "non è tra"},
      {{"migrate", dbc, "--jobs", "0"}, "is not a whole number", "non è un numero intero"},
      {{"script", table, "--table", "t", "--dbtype", "nope"},
       "Unknown server kind",
       "Tipo di server sconosciuto"},
      {{"import", table, "--table", "t", "--servers", none},
       "No database connection.",
       "Nessuna connessione a database."},
      {{"migrate", dbc, "--dry-run", "--servers", servers},
       "-- verification: the rows read back",
       "-- verifica: le righe rilette"},
      {{"migrate", dbc, "--dry-run", "--servers", mssql},
       "Migration is not available",
       "La migrazione non è disponibile"},
      {{"profiles", "add", "--servers", servers, "nonsense"},
       "is not of the form KEY=VALUE",
       "non è nella forma CHIAVE=VALORE"},
      {{"append", table, "NAME=Bruno"}, "appended.", "aggiunto."},
      {{"update", table, "9", "NAME=Carla"}, "is not in the table", "non è nella tabella"},
      {{"eval", table, "NAME", "--recno", "9"}, "does not exist", "non esiste"},
  };
  for (const char* command : {"profiles", "info", "dump", "script", "import", "migrate", "append",
                              "update", "delete", "eval"})
    cases.push_back({{command, "--help"}, "Usage:", "Uso:"});
  for (const TLanguageCase& c : cases) ExpectBothLanguages(folder, c);
}

TEST(Language, ImportAndMigrateReportInTheLanguageOfLang) {
  VARKELO_REQUIRE_PG(server);
  TTempFolder folder;
  const std::string table = test::TDbfBuilder(0x03)
                                .Field("NAME", 'C', 8)
                                .Record({"Anna"})
                                .WriteTo(folder.Path() / "names.dbf");
  const std::string servers = folder.Write(
      "servers.csv", test::ServersFile({test::ProfileLine("Prova", server, server.Password)}));
  const std::vector<std::string> import = {"import",  table,          "--servers", servers,
                                           "--table", "cli_language", "--empty"};
  const std::vector<std::string> migrate = {"migrate", table, "--servers", servers, "--empty"};
  test::ExecuteOn(server, "drop table if exists cli_language; drop table if exists names");
  for (const TLanguageCase& c : std::vector<TLanguageCase>{
           {import, "Copying records from file", "Copia records dal file"},
           {import, "Import finished.", "Import terminato."},
           {migrate, "Migration finished: every table matches.",
            "Migrazione terminata: ogni tabella corrisponde."},
       })
    ExpectBothLanguages(folder, c);
}

}  // namespace
}  // namespace varkelo
