// Runs the built varkelo-cli (or a copy of it elsewhere) as a black box,
// stdout and stderr captured into files of a throwaway folder (so neither is
// a terminal), with extra environment variables when given; to completion, or
// started and waited for later (to signal it meanwhile). It speaks English
// unless those variables ask for Italian (kItalian), whatever the caller's
// locale.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

extern char** environ;

namespace varkelo::test {

// Before the caller's environment: an empty LC_ALL leaves the language of
// messages to LC_MESSAGES.
inline const std::vector<std::string> kEnglish = {"LC_ALL=", "LC_MESSAGES=C.UTF-8"};
inline const std::vector<std::string> kItalian = {"LC_MESSAGES=it_IT.UTF-8"};

struct TCliRun {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

// A started varkelo-cli; Wait collects its exit code and its output.
class TCliProcess {
 public:
  TCliProcess(const TTempFolder& folder, const std::vector<std::string>& arguments,
              const std::vector<std::string>& extraEnvironment = {},
              const std::string& program = VARKELO_CLI_PATH)
      : FOutPath(folder.File("cli-stdout.txt")), FErrPath(folder.File("cli-stderr.txt")) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, FOutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, FErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> all = {program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = extraEnvironment;
    environment.insert(environment.end(), kEnglish.begin(), kEnglish.end());
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    if (posix_spawn(&FPid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
      FPid = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  TCliProcess(const TCliProcess&) = delete;
  TCliProcess& operator=(const TCliProcess&) = delete;
  ~TCliProcess() {
    if (FPid != 0) Wait();
  }

  pid_t Pid() const { return FPid; }

  TCliRun Wait() {
    TCliRun run;
    if (FPid != 0) {
      int status = 0;
      waitpid(FPid, &status, 0);
      run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      FPid = 0;
    }
    run.Out = TTempFolder::Read(FOutPath);
    run.Err = TTempFolder::Read(FErrPath);
    return run;
  }

 private:
  std::string FOutPath;
  std::string FErrPath;
  pid_t FPid = 0;
};

inline TCliRun RunVarkeloCli(const TTempFolder& folder, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& extraEnvironment = {},
                             const std::string& program = VARKELO_CLI_PATH) {
  return TCliProcess(folder, arguments, extraEnvironment, program).Wait();
}

// Runs the program in the C locale, so that text forms take the ISO forms.
inline TCliRun RunVarkeloCliInCLocale(const TTempFolder& folder,
                                      const std::vector<std::string>& arguments) {
  return RunVarkeloCli(folder, arguments, {"LC_ALL=C"});
}

}  // namespace varkelo::test
