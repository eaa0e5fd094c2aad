// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a program of the build and collects what it printed and its exit status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvik::test {

struct ProcessResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// No shell is involved: the arguments reach the program as they are.
ProcessResult RunProcess(const std::vector<std::string>& argv);
// The same with the standard output sent to stdoutPath (e.g. "/dev/full"); out stays empty.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& stdoutPath);

// Wall time in milliseconds of one run of argv (argv[0] a path), its output thrown away;
// negative when it could not run or did not exit with 0.
double RunMs(const std::vector<std::string>& argv);

// The whole content of a file; empty when it cannot be read.
std::string ReadFileText(const std::string& path);

// The lines of a program's output, without their line feeds.
std::vector<std::string> SplitLines(const std::string& text);

// Bytes this process has read so far through read system calls (rchar of /proc/self/io).
uint64_t ProcessReadChars();

// The path of tarvik-cli in this build.
std::string CliPath();

}  // namespace tarvik::test
