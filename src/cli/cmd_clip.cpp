// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-cli clip: a clip around a position or an incident, as one MP4 per channel of the
// moment (stream copy, with the camera's sound) plus its GPS track (GPX) and G-sensor samples
// (CSV).
#include <charconv>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/commands.h"
#include "cli/incidentinput.h"
#include "cli/jsonout.h"
#include "cli/options.h"
#include "cli/pathargs.h"
#include "clip/cliploader.h"
#include "core/clips/clipsaver.h"

namespace {

// Clips longer than this report their progress on standard error.
constexpr int64_t kProgressMinMs = 60000;

// The signal that asked the clip to stop (SIGTERM, SIGINT, SIGHUP), 0 while none did. The clip
// is then cancelled as the window's Cancel does, and its part files are removed.
volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void OnStopSignal(int signal) {
  g_stopSignal = signal;
  std::signal(signal, SIG_DFL);  // a second one ends the program at once
}

const int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

struct Options {
  std::string atFile;
  double atSeconds = -1;
  int event = 0;
  double before = 10, after = 10;
  ClipChannels channels = ClipChannels::All;
  std::string out;
  std::string path;
};

// The number has to use up the whole text: for "12.5s" from_chars stops at the "s", ptr differs
// from end and the text is refused. The upper bound keeps the later conversion to milliseconds
// small, below 1e10. value may already be overwritten when this returns false, so callers must
// stop on failure.
bool ParseSeconds(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value) && value >= 0 && value < 1e7;
}

int Usage(const char* why) {
  std::fprintf(stderr, "tarvik-cli clip: %s\n", why);
  std::fputs(
      "usage: tarvik-cli clip --at FILE@SECONDS | --event N [--before S] [--after S] "
      "[--channel front|rear|interior|all] --out DIR [PATH]\n",
      stderr);
  return 2;
}

// 0 when usable; otherwise the exit status after the message.
int ParseOptions(const Args& args, Options& o) {
  std::vector<std::string> paths;
  const std::vector<CliOption> options{
      {"--at", true, false, nullptr,
       [&](const std::string& v) {
         const size_t at = v.rfind('@');
         if (at == std::string::npos || at == 0 || !ParseSeconds(v.substr(at + 1), o.atSeconds))
           return Usage("--at takes FILE@SECONDS, e.g. DCIM/100MEDIA/FILE0003.MP4@42.5");
         o.atFile = v.substr(0, at);
         return 0;
       }},
      {"--event", true, false, nullptr,
       [&](const std::string& v) {
         const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), o.event);
         if (ec != std::errc() || ptr != v.data() + v.size() || o.event < 1)
           return Usage("--event takes an incident number as `tarvik-cli events` shows it");
         return 0;
       }},
      {"--before", true, false, nullptr,
       [&](const std::string& v) {
         return ParseSeconds(v, o.before) ? 0 : Usage("--before and --after take seconds");
       }},
      {"--after", true, false, nullptr,
       [&](const std::string& v) {
         return ParseSeconds(v, o.after) ? 0 : Usage("--before and --after take seconds");
       }},
      {"--channel", true, false, nullptr,
       [&](const std::string& v) {
         if (v == "all")
           o.channels = ClipChannels::All;
         else if (v == "front")
           o.channels = ClipChannels::Front;
         else if (v == "rear")
           o.channels = ClipChannels::Rear;
         else if (v == "interior")
           o.channels = ClipChannels::Interior;
         else
           return Usage("--channel takes front, rear, interior or all");
         return 0;
       }},
      {"--out", true, false, nullptr,
       [&](const std::string& v) {
         o.out = v;
         return 0;
       }},
  };
  if (const int status = ParseArgs("clip", args, options, paths)) return status;
  if (o.atFile.empty() == (o.event == 0)) return Usage("give either --at or --event");
  if (o.out.empty()) return Usage("give --out FOLDER");
  if (paths.size() > 1) return Usage("give one recording, folder or card");
  if (paths.empty() && o.event) return Usage("--event needs the PATH the incidents were found in");
  // With --at alone the recording's own folder is opened, so the clip can reach into the
  // recordings before and after it.
  if (paths.empty()) {
    const size_t slash = o.atFile.rfind('/');
    paths.push_back(slash == std::string::npos ? "." : o.atFile.substr(0, slash + 1));
  }
  o.path = paths[0];
  if (const std::string why = OutputFolderProblem(o.out); !why.empty()) {
    std::fprintf(stderr, "tarvik-cli clip: %s: %s\n", TerminalText(o.out).c_str(),
                 TerminalText(why).c_str());
    return 2;
  }
  return 0;
}

std::string RealPath(const std::string& path) {
  // With a null buffer realpath allocates the result, which has to be released with free once it
  // is copied. It fails for a path that does not exist, and the caller then gets an empty string.
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string text = real;
  std::free(real);
  return text;
}

// The recording FILE names: the same file, or else the one recording whose path below the
// opened root, or whose name, it is. -1 when none matches; when several do, -1 and their
// number in *matches.
int FindRecording(const CVideoMountMgr& library, const std::string& file, int* matches) {
  const std::string real = RealPath(file);
  for (int i = 0; i < library.GetFileCount(); ++i)
    if (!real.empty() && RealPath(library.GetFilePath(i)) == real) return i;
  int found = -1;
  *matches = 0;
  for (int i = 0; i < library.GetFileCount(); ++i) {
    if (RecordingDisplayName(library, i) == file || library.GetFiles()[i].strFileName == file) {
      ++*matches;
      found = i;
    }
  }
  return *matches == 1 ? found : -1;
}

}  // namespace

int RunClip(const Args& args) {
  Options o;
  if (int status = ParseOptions(args, o)) return status;

  CVideoMountMgr library;
  library.Init(nullptr, nullptr, nullptr);
  if (const std::string problem = OpenLibraryPath(library, o.path); !problem.empty()) {
    std::fprintf(stderr, "tarvik-cli clip: %s: %s\n", TerminalText(o.path).c_str(),
                 TerminalText(problem).c_str());
    return 2;
  }
  ClipRequest request;
  request.channels = o.channels;
  request.llBeforeMs = std::llround(o.before * 1000);
  request.llAfterMs = std::llround(o.after * 1000);
  if (o.event) {
    const TripIncidents found = FindAllIncidents(library, UserIncidentThresholds());
    for (const std::string& error : found.errors)
      std::fprintf(stderr, "tarvik-cli clip: %s\n", TerminalText(error).c_str());
    if (o.event > static_cast<int>(found.incidents.size())) {
      std::fprintf(stderr, "tarvik-cli clip: %s has %zu incidents, no number %d\n",
                   TerminalText(o.path).c_str(), found.incidents.size(), o.event);
      return 2;
    }
    const Incident& incident = found.incidents[o.event - 1];
    request.iRecording = incident.iRecording;
    request.llMs = incident.llMs;
  } else {
    int matches = 0;
    request.iRecording = FindRecording(library, o.atFile, &matches);
    if (matches > 1) {
      std::fprintf(stderr,
                   "tarvik-cli clip: %s: %d recordings of %s have that name; give its path\n",
                   TerminalText(o.atFile).c_str(), matches, TerminalText(o.path).c_str());
      return 2;
    }
    if (request.iRecording < 0) {
      std::fprintf(stderr, "tarvik-cli clip: %s: not one of the recordings of %s\n",
                   TerminalText(o.atFile).c_str(), TerminalText(o.path).c_str());
      return 2;
    }
    request.llMs = std::llround(o.atSeconds * 1000);
    const int64_t length = library.GetFiles()[request.iRecording].info.uiDurationMs;
    if (request.llMs > length) {
      std::fprintf(stderr, "tarvik-cli clip: %s is only %.1f s long\n",
                   TerminalText(o.atFile).c_str(), length / 1000.0);
      return 2;
    }
  }

  const int64_t span = request.llBeforeMs + request.llAfterMs;
  int lastTenth = 0;
  auto progress = [&](double done) {
    const int tenth = static_cast<int>(done * 10);
    if (span >= kProgressMinMs && tenth > lastTenth) {
      lastTenth = tenth;
      std::fprintf(stderr, "tarvik-cli clip: %d%%\n", tenth * 10);
    }
    return g_stopSignal == 0;
  };
  std::string error;
  const std::unique_ptr<IClipRemuxer> remuxer = LoadClipRemuxer(error);
  if (!remuxer) {
    std::fprintf(stderr, "tarvik-cli clip: %s\n", TerminalText(error).c_str());
    return 2;
  }
  CatchStopSignals();
  const ClipResult result = SaveClip(library, request, o.out, *remuxer, progress);
  if (const int signal = g_stopSignal; signal && !result.ok) {
    // Nothing of the clip is left; end as the signal would have ended the program.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
  if (!result.ok) {
    std::fprintf(stderr, "tarvik-cli clip: %s\n", TerminalText(DescribeClipResult(result)).c_str());
    return 2;
  }
  for (const ClipVideo& video : result.channels)
    std::printf("%s\n", TerminalText(video.strVideoPath).c_str());
  std::printf("%s\n%s\n", TerminalText(result.strGpxPath).c_str(),
              TerminalText(result.strCsvPath).c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "tarvik-cli clip: %s\n", TerminalText(DescribeClipResult(result)).c_str());
  return 0;
}
