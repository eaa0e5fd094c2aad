// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-cli kml: the GPS track of each recording saved as a KML file, as the player's
// "Save KML" command writes it.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/jsonout.h"
#include "cli/options.h"
#include "cli/pathargs.h"
#include "core/library/videomountmgr.h"

int RunKml(const Args& args) {
  std::vector<std::string> files;
  std::string out;
  bool haveOut = false;
  const CliOption outOption{"--out", true, true, "--out needs a folder", [&](const std::string& v) {
                              out = v;
                              haveOut = true;
                              return 0;
                            }};
  if (const int status = ParseArgs("kml", args, {outOption}, files)) return status;
  if (!haveOut || out.empty() || files.empty()) {
    std::fputs("tarvik-cli kml: give one or more recordings and --out FOLDER\n", stderr);
    return 2;
  }
  if (const std::string why = OutputFolderProblem(out); !why.empty()) {
    std::fprintf(stderr, "tarvik-cli kml: %s: %s\n", TerminalText(out).c_str(), why.c_str());
    return 2;
  }

  int written = 0;
  CVideoMountMgr library;
  library.Init(nullptr, nullptr, nullptr);
  for (const std::string& file : files) {
    std::string problem = OpenLibraryFile(library, file);
    std::string path;
    if (problem.empty() && !library.LoadFileData(0)) problem = "its telemetry cannot be read";
    if (problem.empty() && !library.SaveKml(out, path))
      problem = "cannot write its KML file into " + out;
    if (!problem.empty()) {
      std::fprintf(stderr, "tarvik-cli kml: %s: %s\n", TerminalText(file).c_str(),
                   TerminalText(problem).c_str());
      continue;
    }
    std::printf("%s\n", TerminalText(path).c_str());
    std::fflush(stdout);
    ++written;
  }
  if (written == static_cast<int>(files.size())) return 0;
  return written > 0 ? 1 : 2;
}
