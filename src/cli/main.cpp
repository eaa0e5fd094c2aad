// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-cli: the recording readers and the recording library from the command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/commands.h"
#include "cli/jsonout.h"

namespace {
void Usage(FILE* out) {
  std::fputs(
      "usage: tarvik-cli COMMAND [OPTIONS] ARGS | --help | --version\n"
      "  info  [--json] FILE...          start time, duration, picture size and telemetry blocks\n"
      "  track [--json|--csv] FILE       GPS fixes and G-sensor samples of one recording\n"
      "  scan  [--json] FOLDER           the recordings of a folder or memory card, grouped into "
      "trips\n"
      "  kml   FILE... --out DIR         save the GPS track of each recording as KML into DIR\n"
      "  export --format gpx|csv|kml [--trip] --out DIR PATH...  tracks of recordings or trips\n"
      "  events [--json|--csv] PATH...   incidents (impacts, hard braking, swerves, locked files)\n"
      "  clip  --at FILE@SECONDS | --event N [--before S] [--after S] "
      "[--channel front|rear|interior|all] --out DIR PATH\n"
      "                                  save a clip (MP4 by stream copy, one per channel, GPX, "
      "G-sensor CSV)\n",
      out);
}

// What a command printed is its result: a full disk or a closed pipe must not end in status 0.
int CheckOutput(int status) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !std::ferror(stdout)) return status;
  const int error = errno;
  if (error != 0)
    std::fprintf(stderr, "tarvik-cli: cannot write the output: %s\n", std::strerror(error));
  else
    std::fputs("tarvik-cli: cannot write the output\n", stderr);
  return 2;
}

int RunCommandLine(int argc, char** argv) {
  if (argc < 2) {
    Usage(stderr);
    return 2;
  }
  const std::string command = argv[1];
  if (command == "-h" || command == "--help" || command == "help") {
    Usage(stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("tarvik-cli %s\n", TARVIK_VERSION);
    return 0;
  }
  Args args(argv + 2, argv + argc);
  // Unbuffered stderr lines and a flushed stdout keep the output of many files in order.
  if (command == "info") return RunInfo(args);
  if (command == "track") return RunTrack(args);
  if (command == "scan") return RunScan(args);
  if (command == "kml") return RunKml(args);
  if (command == "export") return RunExport(args);
  if (command == "events") return RunEvents(args);
  if (command == "clip") return RunClip(args);
  std::fprintf(stderr, "tarvik-cli: unknown command '%s'\n", TerminalText(command).c_str());
  Usage(stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Recordings carry local times. With no zone named, the C library looks at the system's zone
  // file again for every conversion (a file-system call for each recording read); named, it
  // reads it once. The zone is the same one.
  if (!std::getenv("TZ")) ::setenv("TZ", ":/etc/localtime", 0);
  return CheckOutput(RunCommandLine(argc, argv));
}
