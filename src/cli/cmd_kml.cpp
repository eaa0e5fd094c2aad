// tarvik-cli kml: the GPS track of each recording saved as a KML file, as the player's
// "Save KML" command writes it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "jsonout.h"
#include "options.h"
#include "library/videomountmgr.h"

int RunKml(const Args& args) {
  std::vector<std::string> files;
  std::string out;
  bool haveOut = false;
  const CliOption outOption{"--out", true, true, "--out needs a folder",
                            [&](const std::string& v) {
                              out = v;
                              haveOut = true;
                              return 0;
                            }};
  if (const int status = ParseArgs("kml", args, {outOption}, files)) return status;
  if (!haveOut || out.empty() || files.empty()) {
    std::fputs("tarvik-cli kml: give one or more recordings and --out FOLDER\n", stderr);
    return 2;
  }
  struct stat st {};
  if (::stat(out.c_str(), &st) != 0) {
    std::fprintf(stderr, "tarvik-cli kml: %s: %s\n", TerminalText(out).c_str(),
                 std::strerror(errno));
    return 2;
  }
  if (!S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "tarvik-cli kml: %s: not a folder\n", TerminalText(out).c_str());
    return 2;
  }
  if (::access(out.c_str(), W_OK) != 0) {
    std::fprintf(stderr, "tarvik-cli kml: %s: %s\n", TerminalText(out).c_str(),
                 std::strerror(errno));
    return 2;
  }

  int written = 0;
  CVideoMountMgr library;
  library.Init(nullptr, nullptr, nullptr, nullptr, nullptr);
  for (const std::string& file : files) {
    // Opened as the player opens a single file: its folder as given, and its name.
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : file.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    std::string problem;
    std::string path;
    if (name.empty() || !library.Open(folder, name))
      problem = "no such file";
    else if (library.GetFileCount() != 1)
      problem = "not a readable recording";
    else if (!library.LoadFileData(0))
      problem = "its telemetry cannot be read";
    else if (!library.SaveKml(out, path))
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
