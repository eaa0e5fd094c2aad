// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-cli events: the incidents of recordings, folders or cards, one row per incident,
// numbered per PATH as `tarvik-cli clip --event N` takes them.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/incidentinput.h"
#include "cli/jsonout.h"
#include "cli/options.h"
#include "cli/pathargs.h"
#include "core/library/trackformat.h"
#include "core/recording/timeutil.h"

namespace {

// Text is printed PATH by PATH as the results come in. Json and Csv wait until the last PATH is
// done, so that the output is one array or one table with a single header.
enum class Output { Text, Json, Csv };

struct Row {
  std::string input;
  int n = 0;
  int trip = 0;           // 1-based, as the trip list numbers them
  std::string recording;  // below the opened root
  std::string path;       // the file
  int64_t ms = 0;
  int64_t tripMs = 0;
  std::string clock;  // local wall-clock time of the incident, when the recording has one
  const char* kind = "";
  bool locked = false;  // the camera locked the recording at this moment too
  double peak = 0;
  const char* unit = "";
  double strength = 0;
};

// The kind as text and CSV write it: "impact+locked" for a detected incident the camera locked
// the recording for (JSON says so in a field of its own).
std::string KindText(const Row& r) { return r.locked ? std::string(r.kind) + "+locked" : r.kind; }

// A begin time of 0 means the recording has no known start, and the result is then empty. The
// division drops the fraction: an incident at 42999 ms is shown 42 seconds after the start.
std::string ClockText(const CVideoMountMgr& library, const Incident& incident) {
  const int64_t begin = library.GetFiles()[incident.iRecording].info.tmBegin;
  if (begin == 0) return {};
  return FormatLocalTime(begin + incident.llMs / 1000, "%Y-%m-%d %H:%M:%S");
}

void PrintText(const std::string& input, const std::vector<Row>& rows) {
  std::printf("%zu incident%s in %s\n", rows.size(), rows.size() == 1 ? "" : "s",
              TerminalText(input).c_str());
  if (rows.empty()) return;
  std::vector<std::vector<std::string>> cells = {
      {"#", "Trip", "Recording", "Time", "Clock", "Kind", "Peak", "Strength"}};
  for (const Row& r : rows) {
    std::string peak = FormatFixed(r.peak, r.unit[0] == 'g' ? 2 : 0);
    if (r.unit[0]) peak += std::string(" ") + r.unit;
    cells.push_back({std::to_string(r.n), std::to_string(r.trip), TerminalText(r.recording),
                     FormatPosition(r.ms), r.clock.empty() ? "-" : r.clock, KindText(r),
                     r.unit[0] ? peak : "-", FormatFixed(r.strength, 2)});
  }
  for (const std::string& line : AlignedColumns(cells)) std::printf("%s\n", line.c_str());
}

void PrintJson(const std::vector<Row>& rows) {
  std::printf("[");
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    std::printf(
        "%s{\"input\":%s,\"n\":%d,\"trip\":%d,\"recording\":%s,\"path\":%s%s,\"ms\":%lld,"
        "\"tripMs\":%lld,\"clock\":%s,\"kind\":\"%s\",\"peak\":%s,\"unit\":\"%s\","
        "\"strength\":%s%s}",
        i ? ",\n " : "", JsonString(r.input).c_str(), r.n, r.trip, JsonString(r.recording).c_str(),
        JsonString(r.path).c_str(), JsonPathBytes(r.path).c_str(), static_cast<long long>(r.ms),
        static_cast<long long>(r.tripMs), r.clock.empty() ? "null" : JsonString(r.clock).c_str(),
        r.kind, FormatFixed(r.peak, 3).c_str(), r.unit, FormatFixed(r.strength, 3).c_str(),
        r.locked ? ",\"locked\":true" : "");
  }
  std::printf("]\n");
}

void PrintCsv(const std::vector<Row>& rows) {
  std::printf("input,n,trip,recording,path,ms,trip_ms,clock,kind,peak,unit,strength\r\n");
  for (const Row& r : rows)
    std::printf("%s,%d,%d,%s,%s,%lld,%lld,%s,%s,%s,%s,%s\r\n", CsvField(r.input).c_str(), r.n,
                r.trip, CsvField(r.recording).c_str(), CsvField(r.path).c_str(),
                static_cast<long long>(r.ms), static_cast<long long>(r.tripMs), r.clock.c_str(),
                KindText(r).c_str(), FormatFixed(r.peak, 3).c_str(), r.unit,
                FormatFixed(r.strength, 3).c_str());
}

}  // namespace

int RunEvents(const Args& args) {
  Output output = Output::Text;
  std::vector<std::string> paths;
  if (const int status = ParseArgs(
          "events", args,
          {SetFlag("--json", output, Output::Json), SetFlag("--csv", output, Output::Csv)}, paths))
    return status;
  if (paths.empty()) {
    std::fputs("tarvik-cli events: give one or more recordings, folders or cards\n", stderr);
    return 2;
  }
  std::vector<std::string> problems;
  const IncidentThresholds thresholds = UserIncidentThresholds(&problems);
  for (const std::string& problem : problems)
    std::fprintf(stderr, "tarvik-cli events: warning: settings file: %s\n",
                 TerminalText(problem).c_str());
  std::vector<Row> all;
  int failures = 0, successes = 0;
  for (const std::string& input : paths) {
    CVideoMountMgr library;
    library.Init(nullptr, nullptr, nullptr);
    if (const std::string problem = OpenLibraryPath(library, input); !problem.empty()) {
      std::fprintf(stderr, "tarvik-cli events: %s: %s\n", TerminalText(input).c_str(),
                   TerminalText(problem).c_str());
      ++failures;
      continue;
    }
    const TripIncidents found = FindAllIncidents(library, thresholds);
    for (const std::string& error : found.errors)
      std::fprintf(stderr, "tarvik-cli events: %s\n", TerminalText(error).c_str());
    ++successes;
    if (!found.errors.empty()) ++failures;  // some recordings of it could not be read
    std::vector<Row> rows;
    for (const Incident& i : found.incidents) {
      Row r;
      r.input = input;
      r.n = static_cast<int>(rows.size()) + 1;
      r.trip = i.iGroup + 1;
      r.recording = RecordingDisplayName(library, i.iRecording);
      r.path = library.GetFilePath(i.iRecording);
      r.ms = i.llMs;
      r.tripMs = i.llTripMs;
      r.clock = ClockText(library, i);
      r.kind = IncidentKindName(i.kind);
      r.locked = i.bLocked;
      r.peak = i.dblPeak;
      r.unit = IncidentUnitName(i.unit);
      r.strength = i.dblStrength;
      rows.push_back(std::move(r));
    }
    if (output == Output::Text) {
      if (successes + failures > 1) std::printf("\n");
      PrintText(input, rows);
      std::fflush(stdout);
    }
    all.insert(all.end(), rows.begin(), rows.end());
  }
  if (output == Output::Json) PrintJson(all);
  if (output == Output::Csv) PrintCsv(all);
  if (failures == 0) return 0;
  return successes > 0 ? 1 : 2;
}
