// SPDX-License-Identifier: GPL-3.0-or-later
#include "ffmpegclip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

namespace tarvik::test {
namespace fs = std::filesystem;

std::string ClipCacheDir() {
  const char* env = std::getenv("TARVIK_MEDIA_CACHE");
  // A variable that is set but empty counts as unset.
  std::string dir = env && *env ? env : TARVIK_FFMPEG_CACHE;
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir;
}

namespace {

// Runs argv without a shell so no argument is ever interpreted.
int RunQuiet(const std::vector<std::string>& args) {
  std::fflush(nullptr);  // nothing buffered may be written twice
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails; the non-zero status makes MakeClip report failure, and _exit
    // skips the exit handlers inherited from the parent.
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string MakeClip(const ClipSpec& s) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  char name[160];
  const std::string source = s.source == "testsrc2" ? std::string() : "_" + s.source;
  std::snprintf(name, sizeof name, "clip_%dx%d_%dfps_%.2fs_%s%s%s.%s", s.width, s.height, s.fps,
                s.seconds, s.codec.c_str(), s.audio ? "_a" : "", source.c_str(),
                s.container.c_str());
  fs::path out = fs::path(ClipCacheDir()) / name;
  std::error_code ec;
  if (fs::exists(out, ec) && fs::file_size(out, ec) > 0) return out.string();

  // Written under a temporary name so a killed run never leaves a half clip in the cache.
  fs::path tmp = out;
  tmp += ".part." + std::to_string(getpid()) + "." + s.container;
  char size[32], rate[16], dur[32];
  std::snprintf(size, sizeof size, "%dx%d", s.width, s.height);
  std::snprintf(rate, sizeof rate, "%d", s.fps);
  std::snprintf(dur, sizeof dur, "%.3f", s.seconds);
  std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                   "-f", "lavfi", "-i",
                                   s.source + "=size=" + size + ":rate=" + rate};
  if (s.audio) {
    args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100"});
  }
  args.insert(args.end(), {"-t", dur, "-c:v", s.codec, "-pix_fmt", "yuv420p", "-g",
                           std::to_string(s.fps)});
  if (s.codec == "libx264") args.insert(args.end(), {"-preset", "ultrafast"});
  if (s.codec == "libx265") args.insert(args.end(), {"-preset", "ultrafast", "-tag:v", "hvc1", "-x265-params", "log-level=error"});
  if (s.audio) args.insert(args.end(), {"-c:a", s.container == "avi" ? "mp3" : "aac", "-shortest"});
  args.push_back(tmp.string());
  if (RunQuiet(args) != 0) {
    std::fprintf(stderr, "ffmpeg failed to make %s\n", out.c_str());
    fs::remove(tmp, ec);
    return {};
  }
  fs::rename(tmp, out, ec);
  if (ec) return {};
  return out.string();
}

}  // namespace tarvik::test
