// `varkelo-cli profiles` run as a black box on files in a throwaway folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_cli.h"
#include "support/servers_file.h"
#include "support/temp_folder.h"

namespace varkelo {
namespace {

using test::ServersFile;
using test::TCliRun;
using test::TTempFolder;

TCliRun RunCli(const TTempFolder& folder, const std::vector<std::string>& arguments,
               const std::string& program = VARKELO_CLI_PATH) {
  return test::RunVarkeloCli(folder, arguments, {}, program);
}

// Columns in another order, two columns the program does not know, values
// that need quotes, blanks and an untouched line with a trailing delimiter.
const std::string kHeader = "dbtype,descr,extra,host,port,user,pass,database,more\r\n";
const std::string kFirst = "postgresql,Main, keep me ,db1,5432,u1,s3cret,sales,\"a,b\"\r\n";
const std::string kSecond = "mssql , Other,x,db2,0,u2,,stock,\r\n";

TEST(ProfilesCommand, SetChangesOnlyThatLineAndKeepsUnknownColumns) {
  TTempFolder folder;
  const std::string servers = folder.Write("servers.csv", kHeader + kFirst + kSecond);
  const TCliRun set = RunCli(folder, {"profiles", "set", "1", "host=x", "--servers", servers});
  ASSERT_EQ(set.ExitCode, 0) << set.Err;
  EXPECT_EQ(TTempFolder::Read(servers),
            kHeader + "postgresql,Main,keep me,x,5432,u1,s3cret,sales,\"a,b\"\r\n" + kSecond);

  const TCliRun list = RunCli(folder, {"profiles", "list", "--servers", servers});
  ASSERT_EQ(list.ExitCode, 0) << list.Err;
  EXPECT_EQ(list.Out,
            "[\n"
            "  {\"dbtype\": \"postgresql\", \"descr\": \"Main\", \"extra\": \"keep me\", "
            "\"host\": \"x\", \"port\": \"5432\", \"user\": \"u1\", \"pass\": \"***\", "
            "\"database\": \"sales\", \"more\": \"a,b\"},\n"
            "  {\"dbtype\": \"mssql\", \"descr\": \"Other\", \"extra\": \"x\", \"host\": \"db2\", "
            "\"port\": \"0\", \"user\": \"u2\", \"pass\": \"\", \"database\": \"stock\", "
            "\"more\": \"\"}\n"
            "]\n");
  EXPECT_EQ(list.Out.find("s3cret"), std::string::npos);
}

TEST(ProfilesCommand, AddAndDeleteOnAMissingList) {
  TTempFolder folder;
  const std::string servers = folder.File("servers.csv");
  ASSERT_EQ(RunCli(folder, {"profiles", "list", "--servers", servers}).Out, "[]\n");

  const TCliRun add = RunCli(folder, {"profiles", "--servers", servers, "add", "descr=Local PG",
                                      "host=127.0.0.1", "pass=p\"w,=1", "dbtype=postgresql"});
  ASSERT_EQ(add.ExitCode, 0) << add.Err;
  EXPECT_EQ(TTempFolder::Read(servers),
            ServersFile({"Local PG,127.0.0.1,0,,\"p\"\"w,=1\",,postgresql"}));
  struct stat info {};
  ::stat(servers.c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  ASSERT_EQ(RunCli(folder, {"profiles", "add", "descr=Second", "--servers", servers}).ExitCode, 0);
  ASSERT_EQ(RunCli(folder, {"profiles", "delete", "1", "--servers", servers}).ExitCode, 0);
  EXPECT_EQ(TTempFolder::Read(servers), ServersFile({"Second,,0"}));
  EXPECT_EQ(RunCli(folder, {"profiles", "list", "--servers", servers}).Out,
            "[\n  {\"descr\": \"Second\", \"host\": \"\", \"port\": \"0\", \"user\": \"\", "
            "\"pass\": \"\", \"database\": \"\", \"dbtype\": \"\"}\n]\n");
}

TEST(ProfilesCommand, RefusalsChangeNothing) {
  TTempFolder folder;
  const std::string original = kHeader + kFirst + kSecond;
  const std::string servers = folder.Write("servers.csv", original);
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Case cases[] = {
      {{"set", "3", "host=x"}, servers + ": there is no profile 3 (the list holds 2)"},
      {{"delete", "0"}, servers + ": there is no profile 0 (the list holds 2)"},
      {{"set", "1", "host=x", "colour=red"}, servers + ": there is no column \"colour\""},
      {{"add", "host"}, "\"host\" is not of the form KEY=VALUE"},
      {{"add", "=x"}, "\"=x\" is not of the form KEY=VALUE"},
      {{"set", "1", "host=" + std::string(200, 'h')},
       servers + ": the value for \"host\" has 200 characters; this file holds 56 at most in "
                 "that column"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"profiles", "--servers", servers};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const TCliRun run = RunCli(folder, arguments);
    EXPECT_EQ(run.ExitCode, 1) << c.error;
    EXPECT_EQ(run.Err, "varkelo-cli: " + c.error + "\n");
    EXPECT_EQ(TTempFolder::Read(servers), original) << c.error;
  }
}

// Values are bytes: valid UTF-8 passes through, a stray byte is read as Latin-1
// and control characters are escaped, so the output is always JSON.
TEST(ProfilesCommand, ListWritesEveryValueAsValidJson) {
  TTempFolder folder;
  const std::string servers = folder.Write(
      "servers.csv", "descr,host,pass,more,last\r\ncaf\xE9,caf\xC3\xA8,x,\"a\tb\\\"\"\",\x7F\r\n");
  const TCliRun list = RunCli(folder, {"profiles", "list", "--servers", servers});
  ASSERT_EQ(list.ExitCode, 0) << list.Err;
  EXPECT_EQ(list.Out,
            "[\n  {\"descr\": \"caf\xC3\xA9\", \"host\": \"caf\xC3\xA8\", \"pass\": \"***\", "
            "\"more\": \"a\\tb\\\\\\\"\", \"last\": \"\\u007f\"}\n]\n");
}

// Without --servers the list is servers.csv beside the program itself.
TEST(ProfilesCommand, DefaultListLivesBesideTheProgram) {
  TTempFolder folder;
  const std::string program = folder.File("varkelo-cli");
  std::filesystem::copy_file(VARKELO_CLI_PATH, program);
  folder.Write("servers.csv", "descr,host\r\nBeside,here\r\n");
  const TCliRun list = RunCli(folder, {"profiles", "list"}, program);
  ASSERT_EQ(list.ExitCode, 0) << list.Err;
  EXPECT_EQ(list.Out, "[\n  {\"descr\": \"Beside\", \"host\": \"here\"}\n]\n");
}

}  // namespace
}  // namespace varkelo
