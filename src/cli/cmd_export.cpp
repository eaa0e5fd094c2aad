// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-cli export: GPS tracks as GPX, CSV or KML files, one per recording or, with --trip,
// one per trip of each folder or card.
#include <cstdio>
#include <set>
#include <string>

#include "cli/commands.h"
#include "cli/jsonout.h"
#include "cli/options.h"
#include "cli/pathargs.h"
#include "core/library/trackexport.h"

namespace {

// Runs of at least this many recordings report their progress on standard error.
constexpr int kProgressMinRecordings = 50;

struct Options {
  TrackFormat format = TrackFormat::Gpx;
  bool haveFormat = false;
  bool trip = false;
  std::string out;
  bool haveOut = false;
  std::vector<std::string> paths;
};

// 0 when the options are usable; otherwise the exit status after the message.
int ParseOptions(const Args& args, Options& o) {
  std::string format;
  const std::vector<CliOption> options{
      {"--format", true, true, nullptr,
       [&](const std::string& v) {
         format = v;
         o.haveFormat = true;
         return 0;
       }},
      {"--out", true, true, nullptr,
       [&](const std::string& v) {
         o.out = v;
         o.haveOut = true;
         return 0;
       }},
      SetFlag("--trip", o.trip, true),
  };
  if (const int status = ParseArgs("export", args, options, o.paths)) return status;
  if (!o.haveFormat || !TrackFormatFromName(format, o.format)) {
    std::fputs("tarvik-cli export: --format must be gpx, csv or kml\n", stderr);
    return 2;
  }
  if (!o.haveOut || o.out.empty() || o.paths.empty()) {
    std::fputs("tarvik-cli export: give --out FOLDER and one or more recordings or folders\n",
               stderr);
    return 2;
  }
  if (const std::string why = OutputFolderProblem(o.out); !why.empty()) {
    std::fprintf(stderr, "tarvik-cli export: %s: %s\n", TerminalText(o.out).c_str(), why.c_str());
    return 2;
  }
  return 0;
}

// Lines at every tenth of a long run, so a script's log shows it is moving.
class Progress {
 public:
  Progress(const std::string& path, int total) : m_path(path), m_total(total) {}
  void Advance() {
    ++m_done;
    if (m_total < kProgressMinRecordings) return;
    const int tenth = m_done * 10 / m_total;
    if (tenth == m_lastTenth) return;
    m_lastTenth = tenth;
    std::fprintf(stderr, "tarvik-cli export: %s: %d/%d recordings\n", TerminalText(m_path).c_str(),
                 m_done, m_total);
  }

 private:
  std::string m_path;
  int m_total;
  int m_done = 0;
  int m_lastTenth = 0;
};

}  // namespace

int RunExport(const Args& args) {
  Options o;
  if (int status = ParseOptions(args, o)) return status;

  CVideoMountMgr library;
  library.Init(nullptr, nullptr, nullptr);
  std::set<std::string> written;  // names taken in this run
  int failures = 0;
  int successes = 0;
  for (const std::string& path : o.paths) {
    if (const std::string problem = OpenLibraryPath(library, path); !problem.empty()) {
      std::fprintf(stderr, "tarvik-cli export: %s: %s\n", TerminalText(path).c_str(),
                   TerminalText(problem).c_str());
      ++failures;
      continue;
    }
    Progress progress(path, library.GetFileCount());
    const int units =
        o.trip ? static_cast<int>(library.GetGroups().size()) : library.GetFileCount();
    for (int u = 0; u < units; ++u) {
      // Two recordings of one run can share a name (the same card given twice, or equal names
      // and times in two folders); the later one gets a number rather than replacing the other.
      const auto nameFor = [&](int n) {
        return o.trip ? TripExportFileName(library, u, o.format, n)
                      : RecordingExportFileName(library, u, o.format, n);
      };
      std::string name = nameFor(0);
      for (int n = 2; written.count(name); ++n) name = nameFor(n);
      written.insert(name);
      const std::string target = JoinPath(o.out, name);
      int done = 0;
      auto step = [&](int now, int) {
        for (; done < now; ++done) progress.Advance();
      };
      const TrackExportResult r = o.trip ? ExportTrip(library, u, o.format, target, step)
                                         : ExportRecordings(library, u, 1, o.format, target, step);
      if (!r.ok) {
        std::fprintf(stderr, "tarvik-cli export: %s: %s\n", TerminalText(path).c_str(),
                     TerminalText(r.error).c_str());
        ++failures;
        continue;
      }
      std::printf("%s\n", TerminalText(target).c_str());
      std::fflush(stdout);
      ++successes;
    }
  }
  if (failures == 0) return 0;
  return successes > 0 ? 1 : 2;
}
