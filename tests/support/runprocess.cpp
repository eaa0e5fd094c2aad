// SPDX-License-Identifier: GPL-3.0-or-later
#include "runprocess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace tarvik::test {

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

ProcessResult RunProcess(const std::vector<std::string>& argv) { return RunProcess(argv, ""); }

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& stdoutPath) {
  char outName[] = "/tmp/tarvik-out-XXXXXX";
  char errName[] = "/tmp/tarvik-err-XXXXXX";
  int outFd =
      stdoutPath.empty() ? mkstemp(outName) : open(stdoutPath.c_str(), O_WRONLY | O_CLOEXEC);
  int errFd = mkstemp(errName);
  ProcessResult result;
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(outFd, STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv must start with a usable path. The pointers borrow from
    // argv, which stays alive until the new program replaces the child.
    execv(args[0], args.data());
    // Reached only when execv fails; _exit skips the exit handlers inherited from the parent.
    _exit(127);
  }
  int status = 0;
  if (pid > 0) {
    while (waitpid(pid, &status, 0) < 0) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  close(outFd);
  close(errFd);
  if (stdoutPath.empty()) {
    result.out = ReadFileText(outName);
    unlink(outName);
  }
  result.err = ReadFileText(errName);
  unlink(errName);
  return result;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final line feed adds no empty line: "a\n\nb\n" gives "a", "" and "b".
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

uint64_t ProcessReadChars() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

std::string CliPath() { return TARVIK_BINARY_DIR "/src/cli/tarvik-cli"; }

double RunMs(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace tarvik::test
