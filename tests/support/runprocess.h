// Runs a program of the build and collects what it printed and its exit status.
#pragma once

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

// The path of tarvik-cli in this build.
std::string CliPath();

}  // namespace tarvik::test
